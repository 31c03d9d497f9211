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

// Class nibble of a sector's first header; 15 (erased) when it cannot be read.
int sectorClass(int area, int sector)
{
    uint8_t first;
    if (!Board_Flash_ReadData(uint32_t(dbsSectorAddress(area, sector)), &first, 1))
        return FREE;
    return first >> DBS_HDR_CLASS_SHIFT;
}

bool sectorIsBlank(int area, int sector)
{
    static uint8_t erased[DBS_SECTOR_SIZE];
    if (erased[0] != BOARD_FLASH_ERASED)
        memset(erased, BOARD_FLASH_ERASED, sizeof erased);
    uint8_t buffer[DBS_SECTOR_SIZE];
    return dbsReadSector(area, sector, buffer) && memcmp(buffer, erased, sizeof buffer) == 0;
}

} // namespace

bool dbsReadSector(int area, int sector, uint8_t *buffer)
{
    if (Board_Flash_ReadData(uint32_t(dbsSectorAddress(area, sector)), buffer, DBS_SECTOR_SIZE))
        return true;
    memset(buffer, 0, DBS_SECTOR_SIZE);
    return false;
}

const SchemaEntry *dbsRowOf(int area, uint16_t key, uint16_t *rowNumber)
{
    uint16_t row;
    const SchemaEntry *entry = nullptr;
    if (area == DBS_AREA_STATUS) {
        row = rtsetGetIndexInTable(key);
        if (row < DBS_RTSET_TABLE_ROWS)
            entry = &rtsetKeyTable[row];
    } else {
        row = altSettingsGetIndex(key);
        const SchemaEntry *table = altSettingsGetSchemaTable();
        if (table && row < altSettingsGetSchemaCount() && row < DBS_SETTINGS_INDEX_ROWS)
            entry = &table[row];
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
}

void dbsResetIndexes(void)
{
    ClearIndex(DBS_AREA_SETTINGS);
    ClearIndex(DBS_AREA_STATUS);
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
    static uint8_t sector[DBS_SECTOR_SIZE];
    dbsForEachLiveSlot(area, sector, [area](const DbsLiveSlot &live) {
        const uint8_t *header = live.header;
        uint16_t row;
        const SchemaEntry *entry = dbsRowOf(area, dbsHeaderKey(header), &row);
        if (!entry)
            return;
        // A record of another slot class than its key's row (written under another table)
        // would be read with the wrong slot size; a record whose CRC fails was cut off while
        // being written. Neither may stand for the key.
        if (!SameSlotClass(entry->type, live.sectorClass) ||
            !SameSlotClass(entry->type, dbsHeaderClass(header)))
            return;
        if (!dbsSlotCrcMatches(header, live.slotSize))
            return;
        uint16_t *e = indexEntry(area, row);
        if (e)
            e[dbsHeaderIsNew(header) ? 0 : 1] = indexHalf(live.sector, live.slot);
    });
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
    DbsSectorCursor cursor;
    for (int s = FindSectorOfClass(area, type, &cursor); s >= 0; s = FindNextSectorOfClass(&cursor)) {
        int address = FindFreeSlotInSector(area, s, type);
        if (address >= 0)
            return address;
    }
    int erased = FindErasedSector(area);
    if (erased >= 0 && SlotSizeOfType(type) > 0) {
        // A sector whose erase was cut off reads as erased at its start but still holds old
        // bytes further on; erase it properly before it takes records.
        if (!sectorIsBlank(area, erased) && !Board_Flash_BlockEraseSector(area, erased))
            erased = -1;
        if (erased >= 0)
            return dbsSectorAddress(area, erased);
    }
    DBS_ERROR("%s freeSector=%d\r\n", "FindFreeRecordAddress", -1);
    return DBS_NOT_FOUND;
}

// Exposed for garbage collection: a sector that reads as erased but is not blank.
bool dbsSectorNeedsErase(int area, int sector)
{
    return sectorClass(area, sector) == FREE && !sectorIsBlank(area, sector);
}
