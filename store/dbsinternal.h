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
// Class nibble of a sector's first header; 15 (erased) when it cannot be read.
int dbsSectorClass(int area, int sector);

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
        // The class first: most sectors of an area are erased.
        if (!dbsClassHasSlots(dbsSectorClass(area, s)) || !dbsReadSector(area, s, buffer))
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

// Free slots for records placed one after the other before any of their headers is written
// (a batch of moves): hands out the slots that FindFreeRecordAddress would give if each
// record were written before the next search.
struct DbsSlotRun {
    int area;
    int type;
    int sector;       // sector of the slot handed out last; -1 before the first
    int next;         // the slot after it
    unsigned taken;   // erased sectors this run has started (a bit per sector)
};
void dbsSlotRunStart(DbsSlotRun *run, int area, int type);
// Address of the next free slot, or DBS_NOT_FOUND (with the freeSector line).
int dbsSlotRunTake(DbsSlotRun *run);

// ---- Writes in ordered steps (dbsbatch.cpp) ----------------------------------------------
// A change that touches several records is gathered in the image's RAM copy and written one
// step at a time, each step one write per sector it touches, so that a write cut off at any
// byte leaves the image as the record-by-record writes would: a record's body is in before
// its header, and a record is retired only once its replacement is valid.

// Deletes the records at the given addresses (any order; repeats and negative addresses are
// ignored; the array is sorted in place): first the key's high byte of each, so that a
// delete cut off leaves a key below 256, which no table holds, instead of a valid record;
// then the whole deleted header (the record's class nibble, zeros). false when a write failed.
bool dbsRetireRecords(int *addresses, int count);

// A record copy to be placed: its composed slot (header and body) and where it goes.
struct DbsCopy {
    int source;
    int destination;
    int size;               // slot size of the copy
    const uint8_t *slot;
    bool placed;            // set by dbsPlaceCopies: written and found valid
};
// Writes the copies: all bodies, then all headers; then checks each copy, deleting one that
// fails (with the "copy is invalid" line). Returns false when a write failed; the copies
// that are placed have placed set.
bool dbsPlaceCopies(DbsCopy *copies, int count);


// Reads the stored data length of a binary record at address (prefix: 1 or 2 bytes).
bool dbsReadStoredLength(int address, int prefix, uint32_t *length);

// 1 when a slot held in RAM (header and body, slotSize bytes) matches its CRC.
bool dbsSlotCrcMatches(const uint8_t *slot, int slotSize);

// 1 when the record's CRC over the image matches its header, computed over the body of the
// header's class; no side effects.
bool dbsRecordCrcMatches(int address, const uint8_t *header);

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
