// DBS, the unit's key/value store of settings and status on the flash image
// (store/boardflash.h). A log-structured store: each write appends a record into the next
// free fixed-size slot of a sector; a key has at most an old record (the value before the
// pending change) and a new record (the pending value); DbStoreInit promotes new values and
// compacts sectors. Plain module shared with the unit firmware: module-level state,
// functions on caller buffers, int results (negative = error), GUI thread only.
//
// Addresses are image offsets; -2 always means "not found".
#ifndef TARN_STORE_DBSTORE_H
#define TARN_STORE_DBSTORE_H

#include <stdint.h>

#include "store/dbschema.h"
#include "store/keyaccess.h"

// ---- Areas, sectors and record headers -------------------------------------------------

#define DBS_AREA_STATUS 14          // block 14: status values, rtsetKeyTable
#define DBS_AREA_SETTINGS 15        // block 15: settings, active schema table
#define DBS_AREA_SIZE 0x10000u
#define DBS_SECTORS_PER_AREA 16
#define DBS_SECTOR_SIZE 4096u
#define DBS_HEADER_SIZE 4u
#define DBS_MAX_SLOT_SIZE 1024u

// Header byte 0.
#define DBS_HDR_CLASS_SHIFT 4
#define DBS_HDR_ATTR 0x08u          // bit 0 of the key's schema attribute
#define DBS_HDR_LENPREFIX 0x04u     // types 23 to 29
#define DBS_HDR_NEW 0x02u           // 1 = new record, 0 = old record
#define DBS_HDR_FREE 0x01u          // 1 = slot not written

#define DBS_NOT_FOUND (-2)

// Result codes of the record operations (besides DBS_NOT_FOUND).
#define DBS_ERR_TOO_LONG (-3)       // value does not fit its slot
#define DBS_ERR_NO_ROW (-4)         // the area's table has no row for the key
#define DBS_ERR_LENGTH (-5)         // text length differs from the length given
#define DBS_ERR_BUFFER (-6)         // caller's buffer too small / stored text without NUL
#define DBS_ERR_CRC (-7)            // written record failed its check
#define DBS_ERR_OTHER_KEY (-8)      // the slot found holds another key
#define DBS_ERR_FLASH (-9)          // the flash layer failed to read or write

// The sector cursor of FindSectorOfClass / FindNextSectorOfClass.
struct DbsSectorCursor {
    uint8_t type;
    uint8_t area;
    uint8_t sector;
};

// ---- Records, CRC and finds ------------------------------------------------------------

// CRC-8, polynomial 0x4D reflected (0xB2), init 0xFF, final XOR 0xFF; continues prev.
int Crc8(int prev, const void *bytes, uint32_t length);
// Slot size of a value type, or -1 when the type cannot be stored.
int SlotSizeOfType(int type);
const char *DbsTypeName(int type);
int SameSlotClass(int typeA, int typeB);

// Clears the settings index (area 15) or the status index (any other area).
void ClearIndex(int area);
// Rebuilds the area's index from the image.
void BuildIndex(int area);
// 1 while the area's index is valid.
int IndexIsValid(int area);
void CountSectorRecords(int area, int sector, int cls, uint16_t *m, uint16_t *f, uint16_t *u,
                        uint16_t *o, uint16_t *n, uint16_t *d);
void ListSectorsInfo(int area);
// which: 1 old record, 0 new record.
int FindKeyParamIndex(int area, uint16_t key, int type, int which);
int ScanForRecord(int area, uint16_t key, int type, int oldFlag);
int FindOldRecord(int area, uint16_t key, int type);
int FindNewRecord(int area, uint16_t key, int type);
int FindSectorOfClass(int area, int type, DbsSectorCursor *cursor);
int FindNextSectorOfClass(DbsSectorCursor *cursor);
int FindErasedSector(int area);
int FindFreeSlotInSector(int area, int sector, int type);
int FindFreeRecordAddress(int area, int type);
int RecordCrc(int crc, int type, const void *value, uint32_t length);
int FlashCrc(int crc, int address, uint32_t length);
int RecordCompare(int address, int type, uint16_t key, const void *value, uint32_t length);
void DbsLock(void);
void DbsUnlock(void);

// ---- Reading and writing values --------------------------------------------------------

// Results: 1 for an integer record, the bytes read for a text, the stored data length for
// types 23 to 29; DBS_NOT_FOUND, DBS_ERR_BUFFER, DBS_ERR_OTHER_KEY or DBS_ERR_FLASH.
int ReadValue(int area, int type, uint16_t key, void *buffer, uint32_t length, int newestOnly);
// Results: 0 written, 1 unchanged (the new record holds this value already), DBS_NOT_FOUND
// (no free slot or a type that cannot be stored), DBS_ERR_TOO_LONG, DBS_ERR_NO_ROW,
// DBS_ERR_LENGTH, DBS_ERR_CRC.
int WriteValue(int area, int type, uint16_t key, uint8_t attribute, const void *data,
               uint32_t length);
// 1 when the slot holds a record with a matching CRC; else 0, and a record there is deleted.
int RecordHasValidCRC(int address);
// 1 once a settings value has really changed in this run.
int DbsSettingsChanged(void);

int ReadValue_SINT(int area, uint16_t key, void *buffer4, int newestOnly);
int ReadValue_UINT(int area, uint16_t key, void *buffer4, int newestOnly);
int ReadValue_STR_12(int area, uint16_t key, char *buffer, uint32_t length, int newestOnly);
int ReadValue_STR_28(int area, uint16_t key, char *buffer, uint32_t length, int newestOnly);
int ReadValue_STR_60(int area, uint16_t key, char *buffer, uint32_t length, int newestOnly);
int ReadValue_STR_124(int area, uint16_t key, char *buffer, uint32_t length, int newestOnly);
int ReadValue_STR_252(int area, uint16_t key, char *buffer, uint32_t length, int newestOnly);
int ReadValue_STR_508(int area, uint16_t key, char *buffer, uint32_t length, int newestOnly);
int ReadValue_STR_1020(int area, uint16_t key, char *buffer, uint32_t length, int newestOnly);
int ReadValue_BIN_12(int area, uint16_t key, void *buffer, uint32_t length, int newestOnly);
int ReadValue_BIN_28(int area, uint16_t key, void *buffer, uint32_t length, int newestOnly);
int ReadValue_BIN_60(int area, uint16_t key, void *buffer, uint32_t length, int newestOnly);
int ReadValue_BIN_124(int area, uint16_t key, void *buffer, uint32_t length, int newestOnly);
int ReadValue_BIN_252(int area, uint16_t key, void *buffer, uint32_t length, int newestOnly);
int ReadValue_BIN_508(int area, uint16_t key, void *buffer, uint32_t length, int newestOnly);
int ReadValue_BIN_1020(int area, uint16_t key, void *buffer, uint32_t length, int newestOnly);

int WriteValue_SINT(int area, uint16_t key, uint8_t attribute, int32_t value);
int WriteValue_UINT(int area, uint16_t key, uint8_t attribute, uint32_t value);
int WriteValue_STR_12(int area, uint16_t key, uint8_t attribute, const char *text);
int WriteValue_STR_28(int area, uint16_t key, uint8_t attribute, const char *text);
int WriteValue_STR_60(int area, uint16_t key, uint8_t attribute, const char *text);
int WriteValue_STR_124(int area, uint16_t key, uint8_t attribute, const char *text);
int WriteValue_STR_252(int area, uint16_t key, uint8_t attribute, const char *text);
int WriteValue_STR_508(int area, uint16_t key, uint8_t attribute, const char *text);
int WriteValue_STR_1020(int area, uint16_t key, uint8_t attribute, const char *text);
int WriteValue_BIN_12(int area, uint16_t key, uint8_t attribute, const void *data, uint32_t length);
int WriteValue_BIN_28(int area, uint16_t key, uint8_t attribute, const void *data, uint32_t length);
int WriteValue_BIN_60(int area, uint16_t key, uint8_t attribute, const void *data, uint32_t length);
int WriteValue_BIN_124(int area, uint16_t key, uint8_t attribute, const void *data, uint32_t length);
int WriteValue_BIN_252(int area, uint16_t key, uint8_t attribute, const void *data, uint32_t length);
int WriteValue_BIN_508(int area, uint16_t key, uint8_t attribute, const void *data, uint32_t length);
int WriteValue_BIN_1020(int area, uint16_t key, uint8_t attribute, const void *data, uint32_t length);

// ---- Opening and maintenance -----------------------------------------------------------

typedef uint8_t DbStatus;
#define DBS_STATUS_FIXED_EMPTY 0x01u
#define DBS_STATUS_SETTINGS_EMPTY 0x02u
#define DBS_STATUS_FLASH_CORRUPT 0x04u
#define DBS_STATUS_HAS_DATA 0x08u

// readOnly (low 8 bits) set: builds both indexes, writes nothing, returns 0. Else the full
// open and commit (promotion, garbage collection, status defaults); returns the DbStatus.
int DbStoreInit(int readOnly);
// 3 when all 16 sectors are blank, else 2 (index rebuilt).
int PromoteNewValues(int area);
int DeleteNewValues(int area);
int GarbageCollection(int area);
int InitStatusArea(void);
// 0 moved, -1 failed.
int MoveRecord(int area, int source, int destination);
int MoveSector(int area, int sector);
int PromoteSector(int area, int sector);
int DeleteNewInSector(int area, int sector);
int HasValidNewRecord(int area, uint16_t key, int type);
// The written records of area 14 or 15 that fail their CRC; reads only, deletes nothing.
int CountDamagedRecords(int area);
void CloseFreeSlots(int area, int sector);
// 0 deleted (or a negative address ignored), DBS_ERR_FLASH when the header could not be
// read or written.
int DeleteRecordAt(int address);
int DeleteOldRecord(int area, uint16_t key, int type);
int RandomBase62Text(char *buffer, int length);
DbStatus GetDbStatus(void);
void SetDbStatusBits(DbStatus bits);

// ---- Settings version updates ----------------------------------------------------------

uint32_t GetSchemaVersion(void);
uint32_t SetSchemaVersion(uint32_t version);
void SchemaUpdate(void);
int SchemaUpdate_1_to_2(void);
int SchemaUpdate_2_to_3(void);
int SchemaUpdate_3_to_4(void);
int DeleteKeyOldRecords(int area, uint16_t key, int type);

// Tests only: closes the image and restores the whole store to its start state (indexes,
// DbStatus, flags, system error table, schema table and type).
void DbStoreResetForTest(void);

#endif
