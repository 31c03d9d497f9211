// The RAM index and the searches, on small hand-built sector images.
#include <string.h>

#include "schemas/tables/schematables.h"
#include "storetestutil.h"

namespace {

class IndexTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        openImage();
    }
    static int settings(int sector, int slot, int slotSize = 8)
    {
        return sectorAddress(DBS_AREA_SETTINGS, sector) + slot * slotSize;
    }
    static void put(int address, const std::vector<uint8_t> &record)
    {
        writeImage(uint32_t(address), record);
    }
};

TEST_F(IndexTest, ErasedArea)
{
    BuildIndex(DBS_AREA_SETTINGS);
    EXPECT_EQ(IndexIsValid(DBS_AREA_SETTINGS), 1);
    EXPECT_EQ(FindNewRecord(DBS_AREA_SETTINGS, 2010, UINT), DBS_NOT_FOUND);
    EXPECT_EQ(FindOldRecord(DBS_AREA_SETTINGS, 2010, UINT), DBS_NOT_FOUND);
    EXPECT_EQ(FindFreeRecordAddress(DBS_AREA_SETTINGS, UINT), settings(0, 0));
}

TEST_F(IndexTest, SectorClassesAndSlots)
{
    // Sector 2 is a class-2 sector (first byte 0x22: an old UINT record); its last slot holds
    // another key, so the walk must use 512 slots of 8 bytes.
    put(settings(2, 0), composeRecord(UINT, 2010, uintValue(0x1F900000), false));
    put(settings(2, 511), composeRecord(UINT, 2011, uintValue(0x00050000), true));
    // Sector 1 is garbage (class 0) though its slot 1 looks like a record.
    writeImage(uint32_t(settings(1, 0)), {0x05, 0, 0, 0});
    put(settings(1, 1), composeRecord(UINT, 2013, uintValue(1)));

    BuildIndex(DBS_AREA_SETTINGS);
    EXPECT_EQ(FindOldRecord(DBS_AREA_SETTINGS, 2010, UINT), settings(2, 0));
    EXPECT_EQ(FindNewRecord(DBS_AREA_SETTINGS, 2011, UINT), settings(2, 511));
    EXPECT_EQ(FindNewRecord(DBS_AREA_SETTINGS, 2013, UINT), DBS_NOT_FOUND);
    uint16_t m, f, u, o, n, d;
    CountSectorRecords(DBS_AREA_SETTINGS, 2, UINT, &m, &f, &u, &o, &n, &d);
    EXPECT_EQ(m, 512);
    EXPECT_EQ(f, 510);
    EXPECT_EQ(u, 2);
    EXPECT_EQ(o, 1);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(d, 0);
}

TEST_F(IndexTest, TwoNewRecordsIndexKeepsLastScanFindsFirst)
{
    put(settings(3, 0), composeRecord(UINT, 2010, uintValue(1)));
    put(settings(5, 0), composeRecord(UINT, 2010, uintValue(2)));
    ClearIndex(DBS_AREA_SETTINGS);
    EXPECT_EQ(FindNewRecord(DBS_AREA_SETTINGS, 2010, UINT), settings(3, 0));
    BuildIndex(DBS_AREA_SETTINGS);
    EXPECT_EQ(FindNewRecord(DBS_AREA_SETTINGS, 2010, UINT), settings(5, 0));
}

TEST_F(IndexTest, FreeSlotOfClassSectorBeforeErasedSector)
{
    put(settings(4, 0), composeRecord(UINT, 2010, uintValue(1)));
    EXPECT_EQ(FindFreeRecordAddress(DBS_AREA_SETTINGS, SINT), settings(4, 1));
    EXPECT_EQ(FindFreeRecordAddress(DBS_AREA_SETTINGS, STR_28), settings(0, 0));
}

// The free slot as the image shows it: the first free slot of the first sector of the
// type's class that has one, else slot 0 of the first erased sector.
int freeSlotOnImage(int type)
{
    int slotSize = SlotSizeOfType(type);
    auto group = [](int cls) { return cls == SINT ? UINT : cls > 20 ? cls - 20 : cls; };
    for (int s = 0; s < 16; ++s) {
        std::vector<uint8_t> sector = StoreTest::readImage(uint32_t(0xF0000 + s * 4096), 4096);
        int cls = sector[0] >> 4;
        if (cls < 1 || cls > 9 || group(cls) != group(type))
            continue;
        for (int j = 0; j < 4096 / slotSize; ++j)
            if ((sector[size_t(j * slotSize)] >> 4) == 15)
                return 0xF0000 + s * 4096 + j * slotSize;
    }
    for (int s = 0; s < 16; ++s)
        if ((StoreTest::readImage(uint32_t(0xF0000 + s * 4096), 1)[0] >> 4) == 15)
            return 0xF0000 + s * 4096;
    return DBS_NOT_FOUND;
}

TEST_F(IndexTest, FreeSlotFollowsWritesAndCommits)
{
    // Integers and texts take turns, so sectors of both classes fill and new ones start;
    // a commit in between compacts the area and rebuilds the index.
    DbStoreInit(1);
    for (int round = 0; round < 2; ++round) {
        for (uint32_t i = 0; i < 900; ++i) {
            SCOPED_TRACE("round " + std::to_string(round) + " write " + std::to_string(i));
            if (i % 3 == 2)
                ASSERT_EQ(WriteValue_STR_60(DBS_AREA_SETTINGS, 1001, 0, std::to_string(i).c_str()), 0);
            else
                ASSERT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, 2011, 0, i), 0);
            ASSERT_EQ(IndexIsValid(DBS_AREA_SETTINGS), 1);
            ASSERT_EQ(FindFreeRecordAddress(DBS_AREA_SETTINGS, UINT), freeSlotOnImage(UINT));
            ASSERT_EQ(FindFreeRecordAddress(DBS_AREA_SETTINGS, STR_60), freeSlotOnImage(STR_60));
            ASSERT_EQ(FindFreeRecordAddress(DBS_AREA_SETTINGS, STR_12), freeSlotOnImage(STR_12));
        }
        DbStoreInit(0);
    }
}

TEST_F(IndexTest, DamagedAndMisplacedRecordsAreNotIndexed)
{
    put(settings(0, 0), composeRecord(UINT, 2010, uintValue(0x1F900000)));
    std::vector<uint8_t> damaged = composeRecord(UINT, 2010, uintValue(0x22220000));
    damaged[1] ^= 0x01;   // cut off while being written
    put(settings(0, 1), damaged);
    // A text record under the key of an integer setting (another table's layout).
    put(sectorAddress(DBS_AREA_SETTINGS, 1), composeRecord(STR_12, 2011, textValue("abc")));

    BuildIndex(DBS_AREA_SETTINGS);
    EXPECT_EQ(FindNewRecord(DBS_AREA_SETTINGS, 2010, UINT), settings(0, 0));
    EXPECT_EQ(FindNewRecord(DBS_AREA_SETTINGS, 2011, UINT), DBS_NOT_FOUND);
    uint16_t port = 0;
    EXPECT_EQ(getKeyValue(2010, &port, 2), 1);
    EXPECT_EQ(port, 0x1F90);
}

TEST_F(IndexTest, DamagedRecordsAreCountedWithoutChangingTheImage)
{
    put(settings(0, 0), composeRecord(UINT, 2010, uintValue(0x1F900000)));
    std::vector<uint8_t> damaged = composeRecord(UINT, 2011, uintValue(0x22220000));
    damaged[5] ^= 0x04;   // one bit of the value
    put(settings(0, 1), damaged);
    std::vector<uint8_t> text = composeRecord(STR_12, 1001, textValue("Cellar"));
    text[2] ^= 0x01;      // one bit of the key
    put(sectorAddress(DBS_AREA_SETTINGS, 1), text);
    put(sectorAddress(DBS_AREA_SETTINGS, 1) + 16, composeRecord(STR_12, 1002, textValue("fine")));
    const std::vector<uint8_t> before = readImage(sectorAddress(DBS_AREA_SETTINGS, 0), DBS_AREA_SIZE);

    EXPECT_EQ(CountDamagedRecords(DBS_AREA_SETTINGS), 2);
    EXPECT_EQ(CountDamagedRecords(DBS_AREA_STATUS), 0);
    EXPECT_EQ(CountDamagedRecords(3), 0);
    EXPECT_EQ(readImage(sectorAddress(DBS_AREA_SETTINGS, 0), DBS_AREA_SIZE), before);
    EXPECT_EQ(firstDifferenceFromFile(), -1);
}

TEST_F(IndexTest, InstallingATableClearsTheSettingsIndex)
{
    put(settings(0, 0), composeRecord(UINT, 2010, uintValue(0x1F900000)));
    BuildIndex(DBS_AREA_SETTINGS);
    BuildIndex(DBS_AREA_STATUS);
    ASSERT_EQ(IndexIsValid(DBS_AREA_SETTINGS), 1);
    ASSERT_EQ(altSettingsSetSchemaTable(nullptr, 0), 0);
    EXPECT_EQ(IndexIsValid(DBS_AREA_SETTINGS), 0);
    EXPECT_EQ(IndexIsValid(DBS_AREA_STATUS), 1);
    // Finds scan the image until the next build.
    EXPECT_EQ(FindNewRecord(DBS_AREA_SETTINGS, 2010, UINT), settings(0, 0));
}

TEST_F(IndexTest, RowsFollowTheInstalledTable)
{
    // Every integer setting written under the version-5 table, then read under version 1,
    // whose rows lie elsewhere for many keys.
    uint16_t count1 = 0;
    const SchemaEntry *version1 = schemaTableOfVersion(1, &count1);
    ASSERT_NE(version1, nullptr);
    const SchemaEntry *version5 = altSettingsGetSchemaTable();
    DbStoreInit(1);
    std::vector<uint16_t> keys;
    for (uint16_t i = 0; i < altSettingsGetSchemaCount(); ++i) {
        if (version5[i].type != UINT || version5[i].key >= 65013)
            continue;
        keys.push_back(version5[i].key);
        ASSERT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, version5[i].key, 0, version5[i].key), 0);
    }
    ASSERT_EQ(altSettingsSetSchemaTable(version1, count1), 0);
    BuildIndex(DBS_AREA_SETTINGS);
    int moved = 0, read = 0;
    for (uint16_t key : keys) {
        const SchemaEntry *row = altSettingsGetEntry(key);
        if (!row || row->type != UINT)
            continue;
        moved += row - version1 != altSettingsGetIndexInTable(key, version5, DBS_DEFAULT_SCHEMA_ROWS);
        uint8_t stored[4] = {0, 0, 0, 0};
        ASSERT_EQ(ReadValue_UINT(DBS_AREA_SETTINGS, key, stored, 0), 1) << key;
        uint32_t v;
        memcpy(&v, stored, 4);
        EXPECT_EQ(v, key);
        ++read;
    }
    EXPECT_GT(moved, 0);
    EXPECT_GT(read, 100);
}

TEST_F(IndexTest, UnknownKeyAndClearedStatusIndex)
{
    BuildIndex(DBS_AREA_STATUS);
    StdoutCapture out;
    EXPECT_EQ(FindKeyParamIndex(DBS_AREA_STATUS, 9999, UINT, 0), DBS_NOT_FOUND);
    EXPECT_NE(out.text().find("DBS: FindKeyParamIndex key undef"), std::string::npos);
    ClearIndex(DBS_AREA_STATUS);
    EXPECT_EQ(IndexIsValid(DBS_AREA_STATUS), 0);
}

} // namespace
