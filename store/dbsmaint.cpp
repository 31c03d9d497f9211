// Opening and maintenance of the store: DbStoreInit, promotion of new values, garbage
// collection, the status defaults and the record-moving primitives.
#include <algorithm>
#include <stdlib.h>
#include <string.h>

#include "store/boardflash.h"
#include "store/dbsinternal.h"
#include "store/dbsprint.h"
#include "store/dbstore.h"
#include "store/keyaccess.h"

namespace {

DbStatus dbStatus = 0;

const uint16_t keyClientModeEnabled = 10011;
const uint16_t keyHwType = 65005;
const uint16_t hwTypeSize = 21;

int firstHeaderClass(int area, int sector)
{
    uint8_t header[DBS_HEADER_SIZE];
    if (!dbsReadHeader(dbsSectorAddress(area, sector), header))
        return GARBAGE;
    return dbsHeaderClass(header);
}

// Writes value (host order, the row's size) into a status key.
int writeStatusDefault(uint16_t key, uint32_t value)
{
    const SchemaEntry *row = rtsetGetEntry(key);
    if (!row)
        return DBS_NOT_FOUND;
    uint8_t buffer[4] = {0, 0, 0, 0};
    if (row->size == 1) {
        buffer[0] = uint8_t(value);
    } else if (row->size == 2) {
        uint16_t v = uint16_t(value);
        memcpy(buffer, &v, 2);
    } else {
        memcpy(buffer, &value, 4);
    }
    return rtsetSetKeyValue(key, buffer, row->size);
}

struct LiveRecord {
    uint16_t key;
    uint8_t cls;     // SINT and UINT share one class
    uint8_t isNew;
    int address;
};

LiveRecord liveRecords[DBS_SECTORS_PER_AREA * (DBS_SECTOR_SIZE / 8)];

// Records to delete in one step of a commit: at most every slot of an area.
int retireList[DBS_SECTORS_PER_AREA * (DBS_SECTOR_SIZE / 8)];

// The copies of one sector being moved: at most its slots, together one sector of bytes.
DbsCopy sectorCopies[DBS_SECTOR_SIZE / 8];
uint8_t sectorCopyBytes[DBS_SECTOR_SIZE];
int sectorRetire[DBS_SECTOR_SIZE / 8];

} // namespace

void dbsResetMaintenanceState(void)
{
    dbStatus = 0;
}

DbStatus GetDbStatus(void)
{
    return dbStatus;
}

void SetDbStatusBits(DbStatus bits)
{
    dbStatus = DbStatus(dbStatus | bits);
}

int DbStoreInit(int readOnly)
{
    int ro = readOnly & 0xFF;
    dbsPrint(DBS_PRINT_OPEN, "-->%s ro=%d\r\n", "DbStoreInit", ro);
    if (!Board_Flash_IsOpen()) {
        // Every read would fail and read as deleted records: one line instead of thousands,
        // and the status those reads give (data, but neither settings nor fixed settings).
        DBS_ERROR("%s: Error flash file closed!\r\n", "DbStoreInit");
        ClearIndex(DBS_AREA_SETTINGS);
        ClearIndex(DBS_AREA_STATUS);
        if (ro)
            return 0;
        dbStatus = DBS_STATUS_HAS_DATA | DBS_STATUS_SETTINGS_EMPTY | DBS_STATUS_FIXED_EMPTY;
        return dbStatus;
    }
    if (ro) {
        BuildIndex(DBS_AREA_SETTINGS);
        BuildIndex(DBS_AREA_STATUS);
        return 0;
    }
    DbsLock();
    ListSectorsInfo(DBS_AREA_SETTINGS);
    bool blank = PromoteNewValues(DBS_AREA_SETTINGS) == 3;
    DbsUnlock();
    GarbageCollection(DBS_AREA_SETTINGS);
    InitStatusArea();

    if (blank) {
        dbStatus = DBS_STATUS_FIXED_EMPTY | DBS_STATUS_SETTINGS_EMPTY;
    } else {
        dbStatus = DBS_STATUS_HAS_DATA;
        uint8_t clientMode = 0;
        if (getKeyValue(keyClientModeEnabled, &clientMode, 1) == DBS_NOT_FOUND)
            dbStatus |= DBS_STATUS_SETTINGS_EMPTY;
        char hwType[hwTypeSize];
        if (getKeyValue(keyHwType, hwType, hwTypeSize) == DBS_NOT_FOUND)
            dbStatus |= DBS_STATUS_FIXED_EMPTY;
    }
    if (!(dbStatus & DBS_STATUS_HAS_DATA)) {
        DBS_ERROR("%s: INIT flash ok=%d, empty: fixed=%d settings=%d corrupt=%d\r\n", "DbStoreInit",
                  (dbStatus & 0x01) ? 1 : 0, (dbStatus & 0x01) ? 1 : 0, (dbStatus & 0x02) ? 1 : 0,
                  (dbStatus & 0x04) ? 1 : 0);
    }
    return dbStatus;
}

int HasValidNewRecord(int area, uint16_t key, int type)
{
    // A new record that fails its check is deleted by it; look again, as another new record
    // of the key may follow (a write that was cut off leaves one behind).
    int previous = DBS_NOT_FOUND;
    for (int tries = 0; tries < DBS_SECTORS_PER_AREA * int(DBS_SECTOR_SIZE / 8); ++tries) {
        int address = FindNewRecord(area, key, type);
        if (address < 0 || address == previous)
            return 0;
        if (RecordHasValidCRC(address))
            return 1;
        previous = address;
    }
    return 0;
}

namespace {

// Calls visit(address, key, class) for every committed record of the sector whose key also
// holds a valid new record. 1 for an erased sector, 0 otherwise.
template <typename Visit>
int forEachOldRecordWithNewValue(int area, int sector, Visit visit)
{
    int base = dbsSectorAddress(area, sector);
    uint8_t header[DBS_HEADER_SIZE];
    dbsReadHeader(base, header);
    if (header[0] == 0xFF && header[1] == 0xFF && header[2] == 0xFF && header[3] == 0xFF)
        return 1;
    int cls = dbsHeaderClass(header);
    if (!dbsClassHasSlots(cls))
        return 0;
    int slotSize = SlotSizeOfType(cls);
    for (int j = 0; j < int(DBS_SECTOR_SIZE) / slotSize; ++j) {
        int address = base + j * slotSize;
        dbsReadHeader(address, header);
        uint16_t key = dbsHeaderKey(header);
        if (!dbsHeaderWritten(header) || dbsHeaderIsNew(header) || key == 0)
            continue;
        int recordClass = dbsHeaderClass(header);
        if (HasValidNewRecord(area, key, recordClass))
            visit(address, key, recordClass);
    }
    return 0;
}

// Adds the sector's committed records whose new value is valid to the list.
int collectPromotions(int area, int sector, int *list, int *count)
{
    return forEachOldRecordWithNewValue(area, sector, [list, count](int address, uint16_t, int) {
        list[(*count)++] = address;
    });
}

bool listed(const int *sorted, int count, int address)
{
    return std::binary_search(sorted, sorted + count, address);
}

bool recordDamaged(const DbsLiveSlot &live)
{
    int cls = dbsHeaderClass(live.header);
    if (cls == GARBAGE || cls == FREE)
        return false;
    // A record of another class than its sector's is checked over its own slot size.
    return cls == live.sectorClass ? !dbsSlotCrcMatches(live.header, live.slotSize)
                                   : !dbsRecordCrcMatches(live.address, live.header);
}

// Adds to the list every live record of the area that fails its CRC, with the line of the
// record check.
void collectDamagedRecords(int area, int *list, int *count)
{
    static uint8_t buffer[DBS_SECTOR_SIZE];
    dbsForEachLiveSlot(area, buffer, [list, count](const DbsLiveSlot &live) {
        if (!recordDamaged(live))
            return;
        DBS_ERROR("Error (RecordHasValidCRC) invalid CRC detected\r\n");
        list[(*count)++] = live.address;
    });
}

// Adds to the list all but the last of several live records of one key, class and kind (a
// move or write cut off between copy and delete): the last one stands for the key, as in
// the index. Records already on the list (sorted, `listedCount` long) count as gone.
void collectDuplicateRecords(int area, int *list, int listedCount, int *count)
{
    static uint8_t buffer[DBS_SECTOR_SIZE];
    int live = 0;
    dbsForEachLiveSlot(area, buffer, [&live, list, listedCount](const DbsLiveSlot &slot) {
        if (listed(list, listedCount, slot.address))
            return;
        int recordClass = dbsHeaderClass(slot.header);
        LiveRecord &r = liveRecords[live++];
        r.key = dbsHeaderKey(slot.header);
        r.cls = uint8_t(recordClass == SINT ? UINT : recordClass);
        r.isNew = dbsHeaderIsNew(slot.header) ? 1 : 0;
        r.address = slot.address;
    });
    std::sort(liveRecords, liveRecords + live, [](const LiveRecord &a, const LiveRecord &b) {
        if (a.key != b.key)
            return a.key < b.key;
        if (a.cls != b.cls)
            return a.cls < b.cls;
        if (a.isNew != b.isNew)
            return a.isNew < b.isNew;
        return a.address < b.address;
    });
    for (int i = 0; i + 1 < live; ++i) {
        const LiveRecord &a = liveRecords[i];
        const LiveRecord &b = liveRecords[i + 1];
        if (a.key == b.key && a.cls == b.cls && a.isNew == b.isNew) {
            DBS_TRACE("Delete duplicate key %d at 0x%08X\r\n", a.key, unsigned(a.address));
            list[(*count)++] = a.address;
        }
    }
}

} // namespace

int CountDamagedRecords(int area)
{
    if (area != DBS_AREA_SETTINGS && area != DBS_AREA_STATUS)
        return 0;
    static uint8_t buffer[DBS_SECTOR_SIZE];
    int damaged = 0;
    dbsForEachLiveSlot(area, buffer, [&damaged](const DbsLiveSlot &live) {
        if (recordDamaged(live))
            ++damaged;
    });
    return damaged;
}

int PromoteSector(int area, int sector)
{
    int count = 0;
    int blank = collectPromotions(area, sector, retireList, &count);
    dbsRetireRecords(retireList, count);
    return blank;
}

int DeleteNewInSector(int area, int sector)
{
    return forEachOldRecordWithNewValue(area, sector, [area](int, uint16_t key, int cls) {
        DBS_TRACE("Delete key %d\r\n", key);
        DeleteRecordAt(FindNewRecord(area, key, cls));
    });
}

int PromoteNewValues(int area)
{
    DBS_TRACE("Promote new values\r\n");
    ClearIndex(area);
    // Damaged records go first, in a step of their own: the search for valid new values
    // below would otherwise meet them again.
    int count = 0;
    collectDamagedRecords(area, retireList, &count);
    dbsRetireRecords(retireList, count);
    // Every committed record with a valid new value, and the surplus copies of a record, go
    // in one step: each has a valid replacement on the image already.
    count = 0;
    int blank = 0;
    for (int s = 0; s < DBS_SECTORS_PER_AREA; ++s)
        blank += collectPromotions(area, s, retireList, &count);
    if (blank == DBS_SECTORS_PER_AREA)
        return 3;
    int promoted = count;   // in ascending address order
    collectDuplicateRecords(area, retireList, promoted, &count);
    dbsRetireRecords(retireList, count);
    BuildIndex(area);
    return 2;
}

int DeleteNewValues(int area)
{
    DBS_TRACE("Delete new values\r\n");
    ClearIndex(area);
    int blank = 0;
    for (int s = 0; s < DBS_SECTORS_PER_AREA; ++s)
        blank += DeleteNewInSector(area, s);
    if (blank == DBS_SECTORS_PER_AREA)
        return 3;
    BuildIndex(area);
    return 2;
}

namespace {

// Gives every free slot of the sector a deleted header with the sector's class, so that no
// record is placed there; staged or written at once.
void closeFreeSlots(int area, int sector, bool stage)
{
    static uint8_t buffer[DBS_SECTOR_SIZE];
    if (!dbsReadSector(area, sector, buffer))
        return;
    int cls = buffer[0] >> DBS_HDR_CLASS_SHIFT;
    int slotSize = SlotSizeOfType(cls);
    if (slotSize <= 0)
        return;
    int first = -1, last = -1;
    for (int j = 0; j < int(DBS_SECTOR_SIZE) / slotSize; ++j) {
        uint8_t *header = buffer + j * slotSize;
        if (!(header[0] & DBS_HDR_FREE))
            continue;
        header[0] = uint8_t(cls << DBS_HDR_CLASS_SHIFT);
        header[1] = header[2] = header[3] = 0;
        if (first < 0)
            first = j * slotSize;
        last = j * slotSize + int(DBS_HEADER_SIZE);
    }
    if (first < 0)
        return;
    // Free slots lie together at the end of a sector: one write closes them all (the bytes
    // between the headers are written back unchanged).
    uint32_t address = uint32_t(dbsSectorAddress(area, sector) + first);
    if (stage)
        Board_Flash_StageData(address, buffer + first, uint32_t(last - first));
    else
        Board_Flash_WriteData(address, buffer + first, uint32_t(last - first));
}

// Places one composed copy of source at destination and, once the copy checks out, deletes
// the source. 0 moved, -1 failed.
int moveOne(int source, int destination, const uint8_t *slot, int slotSize)
{
    DbsCopy copy = {source, destination, slotSize, slot, false};
    if (!dbsPlaceCopies(&copy, 1) || !copy.placed)
        return -1;
    int retire = source;
    dbsRetireRecords(&retire, 1);
    return 0;
}

} // namespace

void CloseFreeSlots(int area, int sector)
{
    closeFreeSlots(area, sector, false);
}

int MoveRecord(int area, int source, int destination)
{
    (void)area;
    uint8_t header[DBS_HEADER_SIZE];
    dbsReadHeader(source, header);
    int cls = dbsHeaderClass(header);
    int slotSize = SlotSizeOfType(cls);
    if (cls == GARBAGE || cls == FREE || slotSize <= 0) {
        DBS_ERROR("Error (MoveRecord) invalid record type\r\n");
        return -1;
    }
    if (!RecordHasValidCRC(source)) {
        // The check has deleted the source; a copy of it would be as damaged.
        DBS_ERROR("Error (MoveRecord) invalid source record CRC\r\n");
        return -1;
    }
    uint8_t slot[DBS_MAX_SLOT_SIZE];
    if (!Board_Flash_ReadData(uint32_t(source), slot, uint32_t(slotSize)))
        return -1;
    slot[0] = uint8_t(slot[0] | DBS_HDR_NEW);   // a moved record is always a new record
    return moveOne(source, destination, slot, slotSize);
}

int dbsMoveRecordAs(int area, int source, int destination, int type)
{
    (void)area;
    uint8_t header[DBS_HEADER_SIZE];
    dbsReadHeader(source, header);
    int cls = dbsHeaderClass(header);
    int sourceSlot = SlotSizeOfType(cls);
    int targetSlot = SlotSizeOfType(type);
    if (!dbsIsTextType(cls) || (header[0] & DBS_HDR_LENPREFIX) || !dbsIsTextType(type) ||
        targetSlot <= 0) {
        DBS_ERROR("Error (MoveRecord) invalid record type\r\n");
        return -1;
    }
    if (!RecordHasValidCRC(source)) {
        DBS_ERROR("Error (MoveRecord) invalid source record CRC\r\n");
        return -1;
    }
    char text[DBS_MAX_SLOT_SIZE];
    uint32_t room = uint32_t(sourceSlot) - DBS_HEADER_SIZE;
    if (!Board_Flash_ReadData(uint32_t(source) + DBS_HEADER_SIZE, text, room))
        return -1;
    const char *end = static_cast<const char *>(memchr(text, 0, room));
    if (!end)
        return -1;
    uint32_t length = uint32_t(end - text);
    if (length + 1 > uint32_t(targetSlot) - DBS_HEADER_SIZE)
        return -1;
    // The record is rewritten in the target class, so the sector it lands in keeps one slot
    // size throughout.
    uint8_t slot[DBS_MAX_SLOT_SIZE];
    memset(slot, BOARD_FLASH_ERASED, size_t(targetSlot));
    slot[0] = uint8_t((type << DBS_HDR_CLASS_SHIFT) | (header[0] & DBS_HDR_ATTR) | DBS_HDR_NEW);
    slot[2] = header[2];
    slot[3] = header[3];
    memcpy(slot + DBS_HEADER_SIZE, text, length + 1);
    int crc = Crc8(0, &slot[2], 2);
    slot[1] = uint8_t(RecordCrc(crc, type, text, length + 1));
    return moveOne(source, destination, slot, targetSlot);
}

int MoveSector(int area, int sector)
{
    int cls = firstHeaderClass(area, sector);
    int slotSize = SlotSizeOfType(cls);
    if (slotSize <= 0)
        return -1;
    // All records of the sector move together: the closed free slots and the copies' bodies,
    // then the copies' headers, then the deletes of the sources, then the erase.
    closeFreeSlots(area, sector, true);
    static uint8_t buffer[DBS_SECTOR_SIZE];
    dbsReadSector(area, sector, buffer);
    int base = dbsSectorAddress(area, sector);
    DbsSlotRun run;
    dbsSlotRunStart(&run, area, cls);
    int copies = 0, retire = 0;
    bool failed = false;
    for (int j = 0; j < int(DBS_SECTOR_SIZE) / slotSize && !failed; ++j) {
        const uint8_t *header = buffer + j * slotSize;
        if (!dbsHeaderWritten(header) || dbsHeaderKey(header) == 0)
            continue;
        int source = base + j * slotSize;
        int recordClass = dbsHeaderClass(header);
        int recordSlot = SlotSizeOfType(recordClass);
        if (recordClass == GARBAGE || recordClass == FREE || recordSlot <= 0) {
            DBS_ERROR("Error (MoveRecord) invalid record type\r\n");
            DBS_ERROR("Error (MoveSector) unable to move record!\r\n");
            failed = true;
        } else if (recordSlot != slotSize) {
            // A record of another slot size than its sector's is never read (the index and
            // the scans go by the sector's class); a copy would spill over the slots behind
            // its destination. It goes with the sector.
            sectorRetire[retire++] = source;
        } else if (!dbsSlotCrcMatches(header, slotSize)) {
            DBS_ERROR("Error (RecordHasValidCRC) invalid CRC detected\r\n");
            DBS_ERROR("Error (MoveRecord) invalid source record CRC\r\n");
            DBS_ERROR("Error (MoveSector) unable to move record!\r\n");
            sectorRetire[retire++] = source;
            failed = true;
        } else {
            int destination = dbsSlotRunTake(&run);
            if (destination < 0) {
                DBS_ERROR("Error (MoveSector) no free space found!\r\n");
                failed = true;
                continue;
            }
            uint8_t *copy = sectorCopyBytes + copies * slotSize;
            memcpy(copy, header, size_t(slotSize));
            copy[0] = uint8_t(copy[0] | DBS_HDR_NEW);   // a moved record is always a new record
            sectorCopies[copies++] = DbsCopy{source, destination, slotSize, copy, false};
        }
    }
    if (!dbsPlaceCopies(sectorCopies, copies))
        return -1;
    bool allPlaced = true;
    for (int i = 0; i < copies; ++i) {
        if (sectorCopies[i].placed)
            sectorRetire[retire++] = sectorCopies[i].source;
        else
            allPlaced = false;
    }
    if (!allPlaced && !failed)
        DBS_ERROR("Error (MoveSector) unable to move record!\r\n");
    if (!dbsRetireRecords(sectorRetire, retire) || failed || !allPlaced)
        return -1;
    return Board_Flash_BlockEraseSector(area, sector) ? 0 : -1;
}

int GarbageCollection(int area)
{
    DBS_TRACE("Garbage collection\r\n");
    ClearIndex(area);
    for (int s = 0; s < DBS_SECTORS_PER_AREA; ++s) {
        int cls = firstHeaderClass(area, s);
        if (dbsClassHasSlots(cls)) {
            uint16_t m, f, u, o, n, d;
            CountSectorRecords(area, s, cls, &m, &f, &u, &o, &n, &d);
            if (f < m / 2 && d > m / 4) {
                DBS_TRACE("Move sector[~m0x%08X~0] (~y%02d/%02d~0) - ~C%8s~0 "
                          "[~mM%03d F%03d U%03d O%03d N%03d D%03d~0]\r\n",
                          unsigned(dbsSectorAddress(area, s)), s + 1, DBS_SECTORS_PER_AREA,
                          DbsTypeName(cls), m, f, u, o, n, d);
                MoveSector(area, s);
            }
        } else if (cls == FREE) {
            // An erase cut off part-way leaves old bytes behind an erased start.
            if (dbsSectorNeedsErase(area, s))
                Board_Flash_BlockEraseSector(area, s);
        } else {
            // Garbage (class 0) and classes without slots hold nothing the store can use.
            Board_Flash_BlockEraseSector(area, s);
        }
    }
    BuildIndex(area);
    return 0;
}

int InitStatusArea(void)
{
    DbsLock();
    PromoteNewValues(DBS_AREA_STATUS);
    GarbageCollection(DBS_AREA_STATUS);
    DbsUnlock();

    for (uint16_t c = 0; c < 8; ++c) {
        uint16_t base = uint16_t(1000 + 100 * c);
        uint8_t probe = 0;
        if (rtsetGetKeyValue(uint16_t(base + 1), &probe, 1) != DBS_NOT_FOUND)
            continue;
        writeStatusDefault(uint16_t(base + 1), c);    // chNr
        writeStatusDefault(uint16_t(base + 2), 13);   // mode
        writeStatusDefault(uint16_t(base + 3), 0);    // status
        writeStatusDefault(uint16_t(base + 4), 0);    // value
        writeStatusDefault(uint16_t(base + 5), 0);    // nrPulse
        writeStatusDefault(uint16_t(base + 6), 0);    // upperStatus
        writeStatusDefault(uint16_t(base + 7), 0);    // lowerStatus
    }
    uint32_t failCount = 0;
    int result = rtsetGetKeyValue(4002, &failCount, 4);
    if (result != DBS_NOT_FOUND)
        return result;
    static const uint16_t counterKeys[] = {4001, 4002, 4004, 4003, 5001, 5002, 5003,
                                           5004, 5005, 5006, 5007, 5008, 5009, 5010};
    for (uint16_t key : counterKeys)
        result = writeStatusDefault(key, 0);
    return result;
}

int DeleteOldRecord(int area, uint16_t key, int type)
{
    int address = FindOldRecord(area, key, type);
    if (address < 0)
        return DBS_NOT_FOUND;
    int result = DeleteRecordAt(address);
    uint16_t row;
    if (result == 0 && dbsRowOf(area, key, &row))
        dbsIndexForget(area, row, 1);
    return result;
}

int RandomBase62Text(char *buffer, int length)
{
    static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    if (!buffer || length < 0)
        return 0;
    for (int i = 0; i < length; ++i)
        buffer[i] = alphabet[rand() % 62];
    buffer[length] = 0;
    return length;
}

void DbStoreResetForTest(void)
{
    Board_Flash_Close();
    Board_Flash_SetWriteBudgetForTest(-1);
    dbsResetIndexes();
    dbsResetValueState();
    dbsResetMaintenanceState();
    sysErrorInit();
    altSettingsResetForTest();
}
