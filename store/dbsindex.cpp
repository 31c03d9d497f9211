// The two RAM indexes (settings and status) and the searches over sectors and slots.
#include <string.h>

#include "store/boardflash.h"
#include "store/dbsinternal.h"
#include "store/dbsprint.h"
#include "store/dbstore.h"

namespace {

// Entry i belongs to row i of the area's table. Half 0 locates the new record, half 1 the
// old one: bit 2 present, bits 3-6 sector, bits 7-15 slot.
const uint16_t halfPresent = 0x0004;

uint16_t settingsIndex[DBS_SETTINGS_INDEX_ROWS][2];
uint16_t statusIndex[DBS_RTSET_TABLE_ROWS][2];
bool settingsIndexValid = false;
bool statusIndexValid = false;

// Where the next free slot of each slot class lies (SINT and UINT share one), kept with each
// index and valid while it is. The class's sectors before the cursor's sector have no free
// slot and neither have the slots before it in its sector, since slots are filled in
// ascending order and only an erase (which clears the index) frees them again; so the
// search for a free slot can start there instead of at the first sector.
const int cursorExhausted = DBS_SECTORS_PER_AREA;   // no sector of the class has a free slot

struct FreeSlotCursor {
    int area;                     // the area the index was built for
    int8_t sector[10];            // by class 1 to 9; cursorExhausted when full
    int16_t slot[10];
};

FreeSlotCursor settingsCursor;
FreeSlotCursor statusCursor;

// Row numbers found by the table searches, by key: an index build and every find look up
// the same few hundred keys again and again, and the search costs more than the rest of a
// build. Kept for one table at a time; only rows found are kept, so a search that fails
// goes on reporting it.
const int rowMemoSize = 1024;

struct RowMemo {
    const SchemaEntry *table;
    uint16_t count;
    uint16_t key[rowMemoSize];
    uint16_t row[rowMemoSize];   // DBS_ROW_NOT_FOUND: empty
};

RowMemo settingsRows;
RowMemo statusRows;

void forgetRows(RowMemo &memo)
{
    memo.table = nullptr;
    memo.count = 0;
    for (uint16_t &row : memo.row)
        row = DBS_ROW_NOT_FOUND;
}

int rowMemoSlot(uint16_t key)
{
    return int((key * 40503u) >> 6) & (rowMemoSize - 1);
}

uint16_t indexHalf(int sector, int slot)
{
    return uint16_t(halfPresent | (sector << 3) | (slot << 7));
}

uint16_t *indexEntry(int area, uint16_t row)
{
    if (area == DBS_AREA_SETTINGS)
        return row < DBS_SETTINGS_INDEX_ROWS ? settingsIndex[row] : nullptr;
    return row < DBS_RTSET_TABLE_ROWS ? statusIndex[row] : nullptr;
}

bool validArea(int area)
{
    return area >= 0 && area < int(BOARD_FLASH_SIZE / DBS_AREA_SIZE);
}

int cursorClass(int type)
{
    int cls = dbsClassOfType(type);
    return cls == SINT ? UINT : cls;
}

// The area's cursor, or null while its index is not valid.
FreeSlotCursor *cursorOf(int area)
{
    FreeSlotCursor *c = area == DBS_AREA_SETTINGS ? &settingsCursor : &statusCursor;
    return IndexIsValid(area) && c->area == area ? c : nullptr;
}

// Moves the area's cursor (while valid) to the slot at address.
void pointCursorAt(int area, int type, int address)
{
    FreeSlotCursor *cursor = cursorOf(area);
    int slotSize = SlotSizeOfType(type);
    if (!cursor || slotSize <= 0)
        return;
    int offset = address - dbsAreaBase(area);
    cursor->sector[cursorClass(type)] = int8_t(offset / int(DBS_SECTOR_SIZE));
    cursor->slot[cursorClass(type)] = int16_t((offset % int(DBS_SECTOR_SIZE)) / slotSize);
}

// Class nibble of a sector's first header; 15 (erased) when it cannot be read.
int sectorClass(int area, int sector)
{
    uint8_t first;
    if (!Board_Flash_ReadData(uint32_t(dbsSectorAddress(area, sector)), &first, 1))
        return FREE;
    return first >> DBS_HDR_CLASS_SHIFT;
}

// First byte of each slot from slot `from` on: the class nibble tells a free slot.
int firstFreeSlot(int area, int sector, int slotSize, int from)
{
    int slots = int(DBS_SECTOR_SIZE) / slotSize;
    if (from >= slots)
        return -1;
    uint32_t base = uint32_t(dbsSectorAddress(area, sector));
    uint8_t first;
    // Mostly the slot asked for is the free one: check it before reading the rest.
    if (!Board_Flash_ReadData(base + uint32_t(from * slotSize), &first, 1))
        return -1;
    if ((first >> DBS_HDR_CLASS_SHIFT) == FREE)
        return from;
    static uint8_t buffer[DBS_SECTOR_SIZE];
    uint32_t offset = uint32_t(from * slotSize);
    if (!Board_Flash_ReadData(base + offset, buffer, DBS_SECTOR_SIZE - offset))
        return -1;
    for (int j = from + 1; j < slots; ++j)
        if ((buffer[uint32_t(j * slotSize) - offset] >> DBS_HDR_CLASS_SHIFT) == FREE)
            return j;
    return -1;
}

// The first free slot of the type's class sectors from slot `slot` of sector `sector` on, in
// ascending order; DBS_NOT_FOUND when none of them has one.
int freeSlotFrom(int area, int type, int sector, int slot)
{
    int slotSize = SlotSizeOfType(type);
    if (slotSize <= 0 || !validArea(area))
        return DBS_NOT_FOUND;
    for (int s = sector; s < DBS_SECTORS_PER_AREA; ++s) {
        int cls = sectorClass(area, s);
        if (!dbsClassHasSlots(cls) || !SameSlotClass(cls, type))
            continue;
        int j = firstFreeSlot(area, s, slotSize, s == sector ? slot : 0);
        if (j >= 0)
            return dbsSectorAddress(area, s) + j * slotSize;
    }
    return DBS_NOT_FOUND;
}

bool sectorIsBlank(int area, int sector)
{
    static uint8_t erased[DBS_SECTOR_SIZE];
    if (erased[0] != BOARD_FLASH_ERASED)
        memset(erased, BOARD_FLASH_ERASED, sizeof erased);
    uint8_t buffer[DBS_SECTOR_SIZE];
    return dbsReadSector(area, sector, buffer) && memcmp(buffer, erased, sizeof buffer) == 0;
}

// The first erased sector that is not in `taken` (a bit per sector), made blank when an
// erase cut off part-way left old bytes behind its erased start; -1 when there is none.
int takeErasedSector(int area, unsigned taken)
{
    for (int s = 0; s < DBS_SECTORS_PER_AREA; ++s) {
        if ((taken & (1u << s)) || sectorClass(area, s) != FREE)
            continue;
        if (!sectorIsBlank(area, s) && !Board_Flash_BlockEraseSector(area, s))
            return -1;
        return s;
    }
    return -1;
}

} // namespace

int dbsSectorClass(int area, int sector)
{
    return sectorClass(area, sector);
}

bool dbsReadSector(int area, int sector, uint8_t *buffer)
{
    if (Board_Flash_ReadData(uint32_t(dbsSectorAddress(area, sector)), buffer, DBS_SECTOR_SIZE))
        return true;
    memset(buffer, 0, DBS_SECTOR_SIZE);
    return false;
}

const SchemaEntry *dbsRowOf(int area, uint16_t key, uint16_t *rowNumber)
{
    bool status = area == DBS_AREA_STATUS;
    RowMemo &memo = status ? statusRows : settingsRows;
    const SchemaEntry *table = status ? &rtsetKeyTable[0] : altSettingsGetSchemaTable();
    uint16_t count = status ? uint16_t(DBS_RTSET_TABLE_ROWS) : altSettingsGetSchemaCount();
    if (memo.table != table || memo.count != count) {
        forgetRows(memo);
        memo.table = table;
        memo.count = count;
    }
    int slot = rowMemoSlot(key);
    uint16_t row = memo.row[slot];
    const SchemaEntry *entry = nullptr;
    if (table && row != DBS_ROW_NOT_FOUND && memo.key[slot] == key) {
        entry = &table[row];
    } else if (status) {
        row = rtsetGetIndexInTable(key);
        if (row < DBS_RTSET_TABLE_ROWS)
            entry = &rtsetKeyTable[row];
    } else {
        row = altSettingsGetIndex(key);
        if (table && row < count && row < DBS_SETTINGS_INDEX_ROWS)
            entry = &table[row];
    }
    if (entry) {
        memo.key[slot] = key;
        memo.row[slot] = row;
    }
    if (rowNumber)
        *rowNumber = entry ? row : uint16_t(DBS_ROW_NOT_FOUND);
    return entry;
}

void dbsIndexPoint(int area, uint16_t row, int which, int address)
{
    uint16_t *entry = indexEntry(area, row);
    int offset = address - dbsAreaBase(area);
    if (!entry || offset < 0 || offset >= int(DBS_AREA_SIZE))
        return;
    uint8_t header[DBS_HEADER_SIZE];
    dbsReadHeader(address, header);
    int slotSize = SlotSizeOfType(dbsHeaderClass(header));
    if (slotSize <= 0)
        return;
    int sector = offset / int(DBS_SECTOR_SIZE);
    int slot = (offset % int(DBS_SECTOR_SIZE)) / slotSize;
    entry[which ? 1 : 0] = indexHalf(sector, slot);
}

void dbsIndexForget(int area, uint16_t row, int which)
{
    uint16_t *entry = indexEntry(area, row);
    if (entry)
        entry[which ? 1 : 0] = 0;
}

void dbsClearSettingsIndex(void)
{
    ClearIndex(DBS_AREA_SETTINGS);
    forgetRows(settingsRows);
}

void dbsResetIndexes(void)
{
    ClearIndex(DBS_AREA_SETTINGS);
    ClearIndex(DBS_AREA_STATUS);
    // The searches start over as well (their probe limit is fixed anew).
    forgetRows(settingsRows);
    forgetRows(statusRows);
}

void ClearIndex(int area)
{
    if (area == DBS_AREA_SETTINGS) {
        memset(settingsIndex, 0, sizeof settingsIndex);
        settingsIndexValid = false;
    } else {
        memset(statusIndex, 0, sizeof statusIndex);
        statusIndexValid = false;
    }
}

int IndexIsValid(int area)
{
    return (area == DBS_AREA_SETTINGS ? settingsIndexValid : statusIndexValid) ? 1 : 0;
}

void BuildIndex(int area)
{
    DBS_TRACE("Build index - Block [~m0x%08X~0] :\r\n", unsigned(dbsAreaBase(area)));
    ClearIndex(area);
    if (!validArea(area))
        return;
    FreeSlotCursor &cursor = area == DBS_AREA_SETTINGS ? settingsCursor : statusCursor;
    cursor.area = area;
    for (int cls = 0; cls < 10; ++cls) {
        cursor.sector[cls] = int8_t(cursorExhausted);
        cursor.slot[cls] = 0;
    }
    static uint8_t buffer[DBS_SECTOR_SIZE];
    for (int s = 0; s < DBS_SECTORS_PER_AREA; ++s) {
        int cls = sectorClass(area, s);
        if (!dbsClassHasSlots(cls) || !dbsReadSector(area, s, buffer))
            continue;
        int slotSize = SlotSizeOfType(cls);
        int group = cursorClass(cls);
        bool cursorSet = cursor.sector[group] != cursorExhausted;
        for (int j = 0; j < int(DBS_SECTOR_SIZE) / slotSize; ++j) {
            const uint8_t *header = buffer + j * slotSize;
            if (!cursorSet && dbsHeaderClass(header) == FREE) {
                // The first free slot of the first sector of the class that has one.
                cursor.sector[group] = int8_t(s);
                cursor.slot[group] = int16_t(j);
                cursorSet = true;
            }
            if (!dbsHeaderWritten(header) || dbsHeaderKey(header) == 0)
                continue;
            uint16_t row;
            const SchemaEntry *entry = dbsRowOf(area, dbsHeaderKey(header), &row);
            if (!entry)
                continue;
            // A record of another slot class than its key's row (written under another
            // table) would be read with the wrong slot size; a record whose CRC fails was cut
            // off while being written. Neither may stand for the key.
            if (!SameSlotClass(entry->type, cls) || !SameSlotClass(entry->type, dbsHeaderClass(header)))
                continue;
            if (!dbsSlotCrcMatches(header, slotSize))
                continue;
            uint16_t *e = indexEntry(area, row);
            if (e)
                e[dbsHeaderIsNew(header) ? 0 : 1] = indexHalf(s, j);
        }
    }
    if (area == DBS_AREA_SETTINGS)
        settingsIndexValid = true;
    else
        statusIndexValid = true;
}

void CountSectorRecords(int area, int sector, int cls, uint16_t *m, uint16_t *f, uint16_t *u,
                        uint16_t *o, uint16_t *n, uint16_t *d)
{
    *m = *f = *u = *o = *n = *d = 0;
    int slotSize = SlotSizeOfType(cls);
    if (slotSize <= 0 || !validArea(area))
        return;
    uint8_t buffer[DBS_SECTOR_SIZE];
    dbsReadSector(area, sector, buffer);
    int slots = int(DBS_SECTOR_SIZE) / slotSize;
    *m = uint16_t(slots);
    for (int j = 0; j < slots; ++j) {
        const uint8_t *header = buffer + j * slotSize;
        if (dbsHeaderClass(header) == FREE)
            ++*f;
        if (!dbsHeaderWritten(header))
            continue;
        ++*u;
        if (dbsHeaderKey(header) == 0)
            ++*d;
        else if (dbsHeaderIsNew(header))
            ++*n;
        else
            ++*o;
    }
}

void ListSectorsInfo(int area)
{
    DBS_TRACE("List Sectors info - Block [~m0x%08X~0] :\r\n", unsigned(dbsAreaBase(area)));
    if (!validArea(area) || !(dbsPrintMask & DBS_PRINT_TRACE))
        return;
    for (int s = 0; s < DBS_SECTORS_PER_AREA; ++s) {
        int cls = sectorClass(area, s);
        unsigned address = unsigned(dbsSectorAddress(area, s));
        if (dbsClassHasSlots(cls)) {
            uint16_t m, f, u, o, n, d;
            CountSectorRecords(area, s, cls, &m, &f, &u, &o, &n, &d);
            DBS_TRACE("Info block [~m0x%08X~0] (~y%02d/%02d~0) - ~C%8s~0 "
                      "[~mM%03d F%03d U%03d O%03d N%03d D%03d~0]\r\n",
                      address, s + 1, DBS_SECTORS_PER_AREA, DbsTypeName(cls), m, f, u, o, n, d);
        } else {
            DBS_TRACE("Info block [~m0x%08X~0] (~y%02d/%02d~0) - ~G%8s~0\r\n", address, s + 1,
                      DBS_SECTORS_PER_AREA, DbsTypeName(cls));
        }
    }
}

int FindKeyParamIndex(int area, uint16_t key, int type, int which)
{
    uint16_t row;
    if (!dbsRowOf(area, key, &row)) {
        DBS_ERROR("%s key undef\r\n", "FindKeyParamIndex");
        return DBS_NOT_FOUND;
    }
    const uint16_t *entry = indexEntry(area, row);
    int slotSize = SlotSizeOfType(type);
    if (!entry || slotSize <= 0)
        return DBS_NOT_FOUND;
    uint16_t half = entry[which ? 1 : 0];
    if (!(half & halfPresent))
        return DBS_NOT_FOUND;
    int sector = (half >> 3) & 0x0F;
    int slot = half >> 7;
    return dbsSectorAddress(area, sector) + slot * slotSize;
}

int ScanForRecord(int area, uint16_t key, int type, int oldFlag)
{
    if (!validArea(area) || SlotSizeOfType(type) <= 0)
        return DBS_NOT_FOUND;
    uint8_t buffer[DBS_SECTOR_SIZE];
    for (int s = 0; s < DBS_SECTORS_PER_AREA; ++s) {
        int cls = sectorClass(area, s);
        if (!dbsClassHasSlots(cls) || !SameSlotClass(cls, type))
            continue;
        dbsReadSector(area, s, buffer);
        int slotSize = SlotSizeOfType(cls);
        for (int j = 0; j < int(DBS_SECTOR_SIZE) / slotSize; ++j) {
            const uint8_t *header = buffer + j * slotSize;
            if (dbsHeaderClass(header) == FREE)
                break;
            if (!dbsHeaderWritten(header) || dbsHeaderKey(header) != key)
                continue;
            if (dbsHeaderIsNew(header) == !oldFlag)
                return dbsSectorAddress(area, s) + j * slotSize;
        }
    }
    return DBS_NOT_FOUND;
}

int FindOldRecord(int area, uint16_t key, int type)
{
    return IndexIsValid(area) ? FindKeyParamIndex(area, key, type, 1) : ScanForRecord(area, key, type, 1);
}

int FindNewRecord(int area, uint16_t key, int type)
{
    return IndexIsValid(area) ? FindKeyParamIndex(area, key, type, 0) : ScanForRecord(area, key, type, 0);
}

int FindSectorOfClass(int area, int type, DbsSectorCursor *cursor)
{
    if (!cursor)
        return -1;
    cursor->type = uint8_t(type);
    cursor->area = uint8_t(area);
    cursor->sector = 0xFF;
    return FindNextSectorOfClass(cursor);
}

int FindNextSectorOfClass(DbsSectorCursor *cursor)
{
    if (!cursor || !validArea(cursor->area))
        return -1;
    int from = cursor->sector == 0xFF ? 0 : cursor->sector + 1;
    for (int s = from; s < DBS_SECTORS_PER_AREA; ++s) {
        int cls = sectorClass(cursor->area, s);
        if (dbsClassHasSlots(cls) && SameSlotClass(cls, cursor->type)) {
            cursor->sector = uint8_t(s);
            return s;
        }
    }
    return -1;
}

int FindErasedSector(int area)
{
    if (!validArea(area))
        return -1;
    for (int s = 0; s < DBS_SECTORS_PER_AREA; ++s)
        if (sectorClass(area, s) == FREE)
            return s;
    return -1;
}

int FindFreeSlotInSector(int area, int sector, int type)
{
    int slotSize = SlotSizeOfType(type);
    if (slotSize <= 0 || !validArea(area) || sector < 0 || sector >= DBS_SECTORS_PER_AREA)
        return DBS_NOT_FOUND;
    uint8_t buffer[DBS_SECTOR_SIZE];
    if (!dbsReadSector(area, sector, buffer))
        return DBS_NOT_FOUND;
    for (int j = 0; j < int(DBS_SECTOR_SIZE) / slotSize; ++j)
        if (dbsHeaderClass(buffer + j * slotSize) == FREE)
            return dbsSectorAddress(area, sector) + j * slotSize;
    return DBS_NOT_FOUND;
}

int FindFreeRecordAddress(int area, int type)
{
    int slotSize = SlotSizeOfType(type);
    FreeSlotCursor *cursor = slotSize > 0 ? cursorOf(area) : nullptr;
    int cls = cursorClass(type);
    int address = cursor ? freeSlotFrom(area, type, cursor->sector[cls], cursor->slot[cls])
                         : freeSlotFrom(area, type, 0, 0);
    if (address < 0 && slotSize > 0 && validArea(area)) {
        // No sector of the class has room: the first erased sector starts a new one.
        int erased = takeErasedSector(area, 0);
        if (erased >= 0)
            address = dbsSectorAddress(area, erased);
    }
    if (address < 0) {
        if (cursor)
            cursor->sector[cls] = int8_t(cursorExhausted);
        DBS_ERROR("%s freeSector=%d\r\n", "FindFreeRecordAddress", -1);
        return DBS_NOT_FOUND;
    }
    pointCursorAt(area, type, address);
    return address;
}

void dbsSlotRunStart(DbsSlotRun *run, int area, int type)
{
    run->area = area;
    run->type = type;
    run->sector = -1;
    run->next = 0;
    run->taken = 0;
}

int dbsSlotRunTake(DbsSlotRun *run)
{
    int slotSize = SlotSizeOfType(run->type);
    if (slotSize <= 0 || !validArea(run->area))
        return DBS_NOT_FOUND;
    int address = DBS_NOT_FOUND;
    if (run->sector < 0) {
        address = FindFreeRecordAddress(run->area, run->type);
        if (address >= 0 && sectorClass(run->area, (address - dbsAreaBase(run->area)) / int(DBS_SECTOR_SIZE)) == FREE)
            run->taken |= 1u << ((address - dbsAreaBase(run->area)) / int(DBS_SECTOR_SIZE));
    } else {
        // An erased sector taken by this run still reads as erased until its first header is
        // written; it is walked on from here all the same.
        bool inTaken = (run->taken & (1u << run->sector)) != 0;
        if (inTaken) {
            int j = firstFreeSlot(run->area, run->sector, slotSize, run->next);
            if (j >= 0)
                address = dbsSectorAddress(run->area, run->sector) + j * slotSize;
        }
        if (address < 0)
            address = freeSlotFrom(run->area, run->type, inTaken ? run->sector + 1 : run->sector,
                                   inTaken ? 0 : run->next);
        if (address < 0) {
            int erased = takeErasedSector(run->area, run->taken);
            if (erased >= 0) {
                // A new sector of the class may lie before the cursor's: later searches
                // start there.
                run->taken |= 1u << erased;
                address = dbsSectorAddress(run->area, erased);
                pointCursorAt(run->area, run->type, address);
            }
        }
        if (address < 0)
            DBS_ERROR("%s freeSector=%d\r\n", "FindFreeRecordAddress", -1);
    }
    if (address < 0)
        return DBS_NOT_FOUND;
    int offset = address - dbsAreaBase(run->area);
    run->sector = offset / int(DBS_SECTOR_SIZE);
    run->next = (offset % int(DBS_SECTOR_SIZE)) / slotSize + 1;
    return address;
}

// Exposed for garbage collection: a sector that reads as erased but is not blank.
bool dbsSectorNeedsErase(int area, int sector)
{
    return sectorClass(area, sector) == FREE && !sectorIsBlank(area, sector);
}
