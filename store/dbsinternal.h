// Helpers shared by the store's own source files; not for callers of the store.
#ifndef TARN_STORE_DBSINTERNAL_H
#define TARN_STORE_DBSINTERNAL_H

#include <stdint.h>

#include "store/dbschema.h"
#include "store/dbstore.h"

inline int dbsAreaBase(int area)
{
    return area * int(DBS_AREA_SIZE);
}

inline int dbsSectorAddress(int area, int sector)
{
    return dbsAreaBase(area) + sector * int(DBS_SECTOR_SIZE);
}

// The slot class of a type: the type itself up to 20, the type - 20 above.
inline int dbsClassOfType(int type)
{
    return type > 20 ? type - 20 : type;
}

inline int dbsHeaderClass(const uint8_t *header)
{
    return header[0] >> DBS_HDR_CLASS_SHIFT;
}

inline uint16_t dbsHeaderKey(const uint8_t *header)
{
    return uint16_t(header[2] | (header[3] << 8));
}

inline bool dbsHeaderWritten(const uint8_t *header)
{
    return !(header[0] & DBS_HDR_FREE);
}

inline bool dbsHeaderIsNew(const uint8_t *header)
{
    return (header[0] & DBS_HDR_NEW) != 0;
}

inline bool dbsIsTextType(int type)
{
    return type >= STR_12 && type <= STR_1020;
}

inline bool dbsIsBinType(int type)
{
    return type >= BIN_12 && type <= BIN_1020;
}

// Bytes of stored data length ahead of a binary value (0 for other types).
inline int dbsLengthPrefixSize(int type)
{
    if (type >= BIN_12 && type <= BIN_252)
        return 1;
    if (type == BIN_508 || type == BIN_1020)
        return 2;
    return 0;
}

// Classes 1 to 9: the ones whose slots the store addresses.
inline bool dbsClassHasSlots(int cls)
{
    return cls >= 1 && cls <= 9;
}

// Reads the 4 header bytes; a failed read leaves zeros (a deleted record) and gives false.
bool dbsReadHeader(int address, uint8_t *header);
// Reads a whole sector; a failed read leaves zeros (deleted records) and gives false.
bool dbsReadSector(int area, int sector, uint8_t *buffer);

// The row of key in the area's table (status table for area 14, active settings table
// otherwise), or null.
const SchemaEntry *dbsRowOf(int area, uint16_t key, uint16_t *rowNumber);

// Index entry maintenance (which: 1 old, 0 new).
void dbsIndexPoint(int area, uint16_t row, int which, int address);
void dbsIndexForget(int area, uint16_t row, int which);

// A written slot with a key, as seen while walking an area's sectors.
struct DbsLiveSlot {
    const uint8_t *header;   // the slot inside the sector buffer
    int sector;
    int slot;
    int slotSize;            // that of the sector's class
    int sectorClass;
    int address;
};

// Calls visit(const DbsLiveSlot &) for every written slot with a key in the area's sectors
// of classes 1 to 9, reading one sector at a time into buffer (DBS_SECTOR_SIZE bytes).
template <typename Visit>
void dbsForEachLiveSlot(int area, uint8_t *buffer, Visit visit)
{
    for (int s = 0; s < DBS_SECTORS_PER_AREA; ++s) {
        if (!dbsReadSector(area, s, buffer))
            continue;
        int cls = buffer[0] >> DBS_HDR_CLASS_SHIFT;
        if (!dbsClassHasSlots(cls))
            continue;
        int slotSize = SlotSizeOfType(cls);
        for (int j = 0; j < int(DBS_SECTOR_SIZE) / slotSize; ++j) {
            const uint8_t *header = buffer + j * slotSize;
            if (!dbsHeaderWritten(header) || dbsHeaderKey(header) == 0)
                continue;
            int address = dbsSectorAddress(area, s) + j * slotSize;
            visit(DbsLiveSlot{header, s, j, slotSize, cls, address});
        }
    }
}

// Turns a new record into an old one (clears the new bit, one byte).
bool dbsMarkOld(int address);

// Writes a composed slot (header and body) body first and header last, so that a write cut
// off at any byte leaves either a free-looking slot or a record whose key no table holds.
bool dbsWriteSlot(int address, const uint8_t *slot, int slotSize);

// Reads the stored data length of a binary record at address (prefix: 1 or 2 bytes).
bool dbsReadStoredLength(int address, int prefix, uint32_t *length);

// 1 when a slot held in RAM (header and body, slotSize bytes) matches its CRC.
bool dbsSlotCrcMatches(const uint8_t *slot, int slotSize);

// 1 when the record's CRC over the image matches its header, computed over the body of the
// header's class; no side effects.
bool dbsRecordCrcMatches(int address, const uint8_t *header);

// Commit-time repairs: deletes every live record of the area that fails its CRC, and keeps
// only the last of several live records of one key, class and kind.
void dbsDeleteDamagedRecords(int area);
void dbsDropDuplicateRecords(int area);

// Moves a text record into a slot of another text class, rewriting it as a record of that
// class (new bit set); deletes the source. 0 moved, -1 failed.
int dbsMoveRecordAs(int area, int source, int destination, int type);

// A sector that reads as erased (class 15) but is not blank: its erase was cut off.
bool dbsSectorNeedsErase(int area, int sector);

// Test resets of the modules' state.
void dbsResetValueState(void);
void dbsResetIndexes(void);
void dbsResetMaintenanceState(void);

#endif
