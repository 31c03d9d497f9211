// Opening and maintenance: DbStoreInit results, promotion and garbage collection.
#include <string.h>

#include "storetestutil.h"

namespace {

// Checks what opening and maintenance do to an image: the status DbStoreInit returns, the defaults
// it writes, the promotion of pending values, and garbage collection, which moves live records out
// of a sector and erases it. Many tests write raw records straight into chosen slots, run one
// maintenance function, then look at both the bytes and the values read by key. Raw writes bypass
// the index, so some tests call BuildIndex before they go on. The step tests cut the writes off
// after a given count and reopen the image to see what a power loss would leave.
class MaintTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        openImage();
    }
    // The factor 8 is the slot size of integer records, so this holds for integer sectors only,
    // which have 512 slots.
    static int settings(int sector, int slot) { return sectorAddress(DBS_AREA_SETTINGS, sector) + slot * 8; }
    // Keys of 1-byte unsigned settings in the active table.
    static std::vector<uint16_t> byteKeys()
    {
        std::vector<uint16_t> keys;
        const SchemaEntry *table = altSettingsGetSchemaTable();
        for (uint16_t i = 0; i < altSettingsGetSchemaCount(); ++i)
            if (table[i].type == UINT && table[i].size == 1)
                keys.push_back(table[i].key);
        return keys;
    }
};

TEST_F(MaintTest, NewImageGivesThreeAndStatusDefaults)
{
    StdoutCapture out;
    EXPECT_EQ(DbStoreInit(0), 3);
    std::string text = out.text();
    EXPECT_NE(text.find("DBS: -->DbStoreInit ro=0"), std::string::npos);
    EXPECT_NE(text.find("DBS: DbStoreInit: INIT flash ok=1, empty: fixed=1 settings=1 corrupt=0"), std::string::npos);
    EXPECT_EQ(GetDbStatus(), 3);
    for (uint16_t c = 0; c < 8; ++c) {
        // The buffers start with values other than the expected ones, so a read that leaves them
        // alone is noticed.
        uint8_t chNr = 0xFF, mode = 0;
        // Channel c has its keys 100 * c above those of channel 0, so channel 3 has its number
        // under 1301.
        EXPECT_EQ(rtsetGetKeyValue(uint16_t(1001 + 100 * c), &chNr, 1), 1);
        EXPECT_EQ(chNr, c);
        EXPECT_EQ(rtsetGetKeyValue(uint16_t(1002 + 100 * c), &mode, 1), 1);
        EXPECT_EQ(mode, 13);
        uint32_t pulses = 1;
        EXPECT_EQ(rtsetGetKeyValue(uint16_t(1005 + 100 * c), &pulses, 4), 1);
        EXPECT_EQ(pulses, 0u);
    }
    const uint16_t counters[] = {4001, 4003, 4004, 5001, 5002};
    for (uint16_t key : counters) {
        uint8_t v = 1;
        EXPECT_EQ(rtsetGetKeyValue(key, &v, 1), 1) << key;
    }
    for (uint16_t key = 5003; key <= 5010; ++key) {
        uint32_t v = 1;
        EXPECT_EQ(rtsetGetKeyValue(key, &v, 4), 1) << key;
    }
}

TEST_F(MaintTest, NoOpenImage)
{
    Board_Flash_Close();
    StdoutCapture out;
    EXPECT_EQ(DbStoreInit(1), 0);
    // An image with data but without the two keys of the next test gives 0x0B as well; the printed
    // message tells the cases apart.
    EXPECT_EQ(DbStoreInit(0), 0x0B);
    EXPECT_NE(out.text().find("DbStoreInit: Error flash file closed!"), std::string::npos);
    EXPECT_EQ(IndexIsValid(DBS_AREA_SETTINGS), 0);
}

TEST_F(MaintTest, StatusBitsFollowTheKeys)
{
    uint8_t on = 1;
    ASSERT_EQ(setKeyValue(10011, &on, 1), 0);
    // Key 10011 takes away 0x02 and key 65005 below takes away 0x01; 0x08 stays in both results.
    EXPECT_EQ(DbStoreInit(0), 0x09);
    char hwtype[21] = "KLQ-1";
    ASSERT_EQ(setKeyValue(65005, hwtype, 21), 0);
    EXPECT_EQ(DbStoreInit(0), 0x08);
}

TEST_F(MaintTest, ReadOnlyInitWritesNothing)
{
    uint8_t on = 1;
    ASSERT_EQ(setKeyValue(10011, &on, 1), 0);
    ASSERT_EQ(setKeyValue(2001, &on, 1), 0);
    on = 0;
    ASSERT_EQ(setKeyValue(2001, &on, 1), 0);   // old and new record
    ASSERT_EQ(DbStoreInit(0), 0x09);
    on = 1;
    // This leaves a pending value over a committed one, work that a full init would do and the
    // read-only one must leave alone.
    ASSERT_EQ(setKeyValue(2001, &on, 1), 0);
    std::vector<uint8_t> before = readImage(0, 0x100000);
    EXPECT_EQ(DbStoreInit(1), 0);
    EXPECT_EQ(readImage(0, 0x100000), before);
    // The read-only call returns 0 but does not replace the status kept from the last full init.
    EXPECT_EQ(GetDbStatus(), 0x09);
    EXPECT_EQ(IndexIsValid(DBS_AREA_SETTINGS), 1);
    EXPECT_EQ(IndexIsValid(DBS_AREA_STATUS), 1);
}

TEST_F(MaintTest, PromotionKeepsTheValidNewRecord)
{
    DbStoreInit(0);
    // 2011: old and valid new; 2013: old and new with a broken CRC.
    writeImage(uint32_t(settings(0, 0)), composeRecord(UINT, 2011, {0, 1, 0, 0}, false));
    writeImage(uint32_t(settings(0, 1)), composeRecord(UINT, 2011, {0, 2, 0, 0}, true));
    writeImage(uint32_t(settings(0, 2)), composeRecord(UINT, 2013, {0, 3, 0, 0}, false));
    std::vector<uint8_t> broken = composeRecord(UINT, 2013, {0, 4, 0, 0}, true);
    // Byte 5 lies in the body, so the value changes while the header keeps the CRC of the old one.
    broken[5] ^= 0x10;
    writeImage(uint32_t(settings(0, 3)), broken);
    DbStoreInit(0);
    uint16_t v = 0;
    EXPECT_EQ(getKeyValue(2011, &v, 2), 1);
    EXPECT_EQ(v, 2);
    // For 2011 the valid new record wins and the old one is deleted. For 2013 the broken new
    // record is deleted and the old one stays in use.
    EXPECT_EQ(FindOldRecord(DBS_AREA_SETTINGS, 2011, UINT), DBS_NOT_FOUND);
    EXPECT_EQ(FindNewRecord(DBS_AREA_SETTINGS, 2013, UINT), DBS_NOT_FOUND);
    EXPECT_EQ(getKeyValue(2013, &v, 2), 1);
    EXPECT_EQ(v, 3);
    v = 0;
    EXPECT_EQ(getNewKeyValue(2013, &v, 2), 1);   // the lone old record is the current value
    EXPECT_EQ(v, 3);
    // A deleted record keeps its type in the high four bits of its first byte, and the rest of the
    // header is zero.
    EXPECT_EQ(readImage(uint32_t(settings(0, 3)), 4), (std::vector<uint8_t>{0x20, 0, 0, 0}));
}

struct GcCase {
    int freeSlots;
    int deleted;
    bool moved;
};

class GcThresholdTest : public MaintTest, public ::testing::WithParamInterface<GcCase> {};

TEST_P(GcThresholdTest, SectorIsCompactedOnlyPastTheThreshold)
{
    const GcCase c = GetParam();
    // Sector 0 of the settings area: live records, then deleted ones, then free slots.
    int live = 512 - c.freeSlots - c.deleted;
    std::vector<uint16_t> keys = byteKeys();
    ASSERT_GE(int(keys.size()), live);
    int slot = 0;
    for (int i = 0; i < live; ++i, ++slot)
        writeImage(uint32_t(settings(0, slot)), composeRecord(UINT, keys[size_t(i)], {uint8_t(i), 0, 0, 0}));
    // Old body bytes stay behind the cleared header, as the header alone marks a slot as deleted.
    for (int i = 0; i < c.deleted; ++i, ++slot)
        writeImage(uint32_t(settings(0, slot)), {0x20, 0, 0, 0, 1, 2, 3, 4});
    GarbageCollection(DBS_AREA_SETTINGS);
    uint8_t first = headerByte0(settings(0, 0));
    if (c.moved) {
        EXPECT_EQ(readImage(uint32_t(settings(0, 0)), 4096), std::vector<uint8_t>(4096, 0xFF));
        EXPECT_EQ(first, 0xFF);
    } else {
        EXPECT_EQ(first >> 4, UINT);
    }
    // Every live value is still there.
    for (int i = 0; i < live; ++i) {
        // The preset 0xEE is 238, above the highest value written (183), so it cannot pass for a
        // stored one.
        uint8_t v = 0xEE;
        ASSERT_EQ(getKeyValue(keys[size_t(i)], &v, 1), 1) << i;
        EXPECT_EQ(v, uint8_t(i));
    }
}

// The cases sit on both sides of two limits. 129 deleted slots lead to a move and 128 do not; 255
// free slots still allow it, while 256 prevent it even with 200 deleted.
INSTANTIATE_TEST_SUITE_P(Threshold, GcThresholdTest,
                         ::testing::Values(GcCase{200, 150, true}, GcCase{200, 128, false},
                                           GcCase{255, 129, true}, GcCase{256, 200, false}));

TEST_F(MaintTest, PromotionWritesEachTouchedSectorOncePerStep)
{
    // 100 keys whose committed records lie in sectors 0 and 1, their pending values in 1.
    std::vector<uint16_t> keys = byteKeys();
    keys.resize(100);
    // The 450 deleted slots leave 62 free in sector 0. Of the first 100 values, 62 go there and 38
    // to sector 1, and the second 100 follow in sector 1.
    for (int slot = 0; slot < 450; ++slot)
        writeImage(uint32_t(settings(0, slot)), {0x20, 0, 0, 0, 1, 1, 1, 1});
    BuildIndex(DBS_AREA_SETTINGS);
    for (uint8_t v = 1; v <= 2; ++v)
        for (uint16_t key : keys)
            ASSERT_EQ(setKeyValue(key, &v, 1), 0);
    // This restarts the counters, so the writes of the setup are not counted with the promotion.
    Board_Flash_SetWriteBudgetForTest(-1);
    EXPECT_EQ(PromoteNewValues(DBS_AREA_SETTINGS), 2);
    // The keys' high bytes in both sectors, then the whole headers in both.
    EXPECT_EQ(Board_Flash_WritesForTest(), 4);
    for (uint16_t key : keys) {
        EXPECT_EQ(FindOldRecord(DBS_AREA_SETTINGS, key, UINT), DBS_NOT_FOUND) << key;
        uint8_t v = 0;
        EXPECT_EQ(getKeyValue(key, &v, 1), 1);
        EXPECT_EQ(v, 2);
    }
}

TEST_F(MaintTest, PromotionClearsAllKeysBeforeItDeletesAHeader)
{
    std::vector<uint16_t> keys = byteKeys();
    keys.resize(100);
    for (int slot = 0; slot < 450; ++slot)
        writeImage(uint32_t(settings(0, slot)), {0x20, 0, 0, 0, 1, 1, 1, 1});
    BuildIndex(DBS_AREA_SETTINGS);
    for (uint8_t v = 1; v <= 2; ++v)
        for (uint16_t key : keys)
            ASSERT_EQ(setKeyValue(key, &v, 1), 0);
    // The two writes allowed are the key bytes in sector 0 and in sector 1; the header writes
    // after them fail.
    Board_Flash_SetWriteCountBudgetForTest(2);   // the power goes after the keys' high bytes
    PromoteNewValues(DBS_AREA_SETTINGS);
    Board_Flash_SetWriteCountBudgetForTest(-1);
    reopen();
    for (int i = 0; i < 100; ++i) {
        // The first 62 records fill slots 450 to 511 of sector 0, and record 62 is the first one
        // in sector 1.
        int address = i < 62 ? settings(0, 450 + i) : settings(1, i - 62);
        std::vector<uint8_t> header = readImage(uint32_t(address), 4);
        EXPECT_EQ(header[0], 0x20) << i;   // an old record's first byte, untouched
        // Byte 2 of the header is the low byte of the key and byte 3 the high byte, the one that
        // is cleared first.
        EXPECT_EQ(header[2], uint8_t(keys[size_t(i)])) << i;
        EXPECT_EQ(header[3], 0) << i;
    }
}

// Sector 0: 100 live records, 300 deleted ones, 112 free slots.
void sectorToMove(const std::vector<uint16_t> &keys)
{
    // The slot number runs on through both loops: with 100 keys, the live records take slots 0 to
    // 99 and the deleted ones 100 to 399, and free slots begin at 400.
    int slot = 0;
    for (size_t i = 0; i < keys.size(); ++i, ++slot)
        StoreTest::writeImage(uint32_t(0xF0000 + slot * 8), composeRecord(UINT, keys[i], {uint8_t(i), 0, 0, 0}));
    for (int i = 0; i < 300; ++i, ++slot)
        StoreTest::writeImage(uint32_t(0xF0000 + slot * 8), {0x20, 0, 0, 0, 1, 2, 3, 4});
}

TEST_F(MaintTest, MovingASectorGoesStepByStep)
{
    std::vector<uint16_t> keys = byteKeys();
    keys.resize(100);
    // After each write: what of the copies (in sector 1) and of the sources is in.
    for (long writes = 0; writes <= 6; ++writes) {
        SCOPED_TRACE("power gone after " + std::to_string(writes) + " writes");
        // Each pass needs a new image, since the one before left its copies in sector 1 and its
        // sources partly cleared.
        openImage();
        sectorToMove(keys);
        // The budget is set after the setup, so that it counts the writes of MoveSector alone.
        Board_Flash_SetWriteCountBudgetForTest(writes);
        MoveSector(DBS_AREA_SETTINGS, 0);
        Board_Flash_SetWriteCountBudgetForTest(-1);
        reopen();
        // The first write marks the free slots of the sector as deleted, so no new record can land
        // in a sector about to be erased.
        EXPECT_EQ(headerByte0(settings(0, 400)), writes >= 1 && writes < 6 ? 0x20 : 0xFF);   // closed
        for (size_t i = 0; i < keys.size(); ++i) {
            std::vector<uint8_t> record = composeRecord(UINT, keys[i], {uint8_t(i), 0, 0, 0});
            std::vector<uint8_t> copy = readImage(uint32_t(settings(1, int(i))), 8);
            std::vector<uint8_t> source = readImage(uint32_t(settings(0, int(i))), 4);
            // Bodies go in before headers, so a copy gets its header only once its value is there.
            // The sources are touched only after the copies are complete, so at each cut-off point
            // at least one whole record of each key exists.
            bool bodies = writes >= 2, headers = writes >= 3, keysCleared = writes >= 4,
                 deleted = writes >= 5, erased = writes >= 6;
            EXPECT_EQ(std::vector<uint8_t>(copy.begin() + 4, copy.end()),
                      bodies ? std::vector<uint8_t>(record.begin() + 4, record.end()) : std::vector<uint8_t>(4, 0xFF));
            EXPECT_EQ(std::vector<uint8_t>(copy.begin(), copy.begin() + 4),
                      headers ? std::vector<uint8_t>(record.begin(), record.begin() + 4) : std::vector<uint8_t>(4, 0xFF));
            std::vector<uint8_t> sourceNow(record.begin(), record.begin() + 4);
            if (keysCleared)
                sourceNow[3] = 0;
            if (deleted)
                sourceNow = {0x20, 0, 0, 0};
            if (erased)
                sourceNow = {0xFF, 0xFF, 0xFF, 0xFF};
            EXPECT_EQ(source, sourceNow);
            // One wrong step would fail for up to 100 keys and in later passes too, so the test
            // stops at the first.
            if (HasFailure())
                return;
        }
    }
}

TEST_F(MaintTest, MovingASectorWritesEachTouchedSectorOncePerStep)
{
    std::vector<uint16_t> keys = byteKeys();
    keys.resize(100);
    sectorToMove(keys);
    Board_Flash_SetWriteBudgetForTest(-1);
    EXPECT_EQ(MoveSector(DBS_AREA_SETTINGS, 0), 0);
    // Closed free slots and the copies' bodies (sectors 0 and 1), the copies' headers, the
    // sources' key bytes, their headers, the erase.
    EXPECT_EQ(Board_Flash_WritesForTest(), 6);
    EXPECT_EQ(readImage(uint32_t(settings(0, 0)), 4096), std::vector<uint8_t>(4096, 0xFF));
    // MoveSector is called directly here, so the index is built again from the image before values
    // are looked up.
    BuildIndex(DBS_AREA_SETTINGS);
    for (size_t i = 0; i < keys.size(); ++i) {
        uint8_t v = 0xEE;
        EXPECT_EQ(getKeyValue(keys[i], &v, 1), 1);
        EXPECT_EQ(v, uint8_t(i));
        // The copies keep their order: the record from slot i of sector 0 ends up in slot i of
        // sector 1.
        EXPECT_EQ(FindNewRecord(DBS_AREA_SETTINGS, keys[i], UINT), settings(1, int(i)));
    }
}

TEST_F(MaintTest, GarbageAndHalfErasedSectorsAreErased)
{
    writeImage(uint32_t(settings(2, 0)), {0x05, 0x11, 0x22, 0x33});   // class 0
    // An erase cut off half-way: erased start, old bytes behind it.
    writeImage(uint32_t(settings(3, 0) + 2048), std::vector<uint8_t>(2048, 0x20));
    GarbageCollection(DBS_AREA_SETTINGS);
    EXPECT_EQ(readImage(uint32_t(settings(2, 0)), 4096), std::vector<uint8_t>(4096, 0xFF));
    EXPECT_EQ(readImage(uint32_t(settings(3, 0)), 4096), std::vector<uint8_t>(4096, 0xFF));
}

TEST_F(MaintTest, MissingCountersAreWrittenWithZero)
{
    DbStoreInit(0);
    // Drop the counter records; the channel records stay.
    const uint16_t counterKeys[] = {4001, 4002, 4003, 4004, 5001, 5002, 5003, 5004, 5005, 5006, 5007, 5008, 5009, 5010};
    // The channel records remain, so the area is not empty, and InitStatusArea has to notice each
    // missing counter by its key.
    for (uint16_t key : counterKeys)
        DeleteRecordAt(FindNewRecord(DBS_AREA_STATUS, key, UINT));
    BuildIndex(DBS_AREA_STATUS);
    uint8_t v = 0;
    ASSERT_EQ(rtsetGetKeyValue(4001, &v, 1), -2);
    EXPECT_EQ(InitStatusArea(), 0);
    for (uint16_t key : counterKeys) {
        const SchemaEntry *row = rtsetGetEntry(key);
        ASSERT_NE(row, nullptr);
        // On a little-endian host the preset 7 sits in the first byte, so reading even a one-byte
        // counter overwrites it and gives 0.
        uint32_t value = 7;
        EXPECT_EQ(rtsetGetKeyValue(key, &value, row->size), 1) << key;
        EXPECT_EQ(value, 0u) << key;
    }
}

TEST_F(MaintTest, MoveRecordKeepsTheValueAsANewRecord)
{
    writeImage(uint32_t(settings(0, 0)), composeRecord(UINT, 2011, {0, 9, 0, 0}, false));
    int destination = sectorAddress(DBS_AREA_SETTINGS, 1);
    // This neighbour makes sector 1 an integer sector; the move then goes to the slot right after
    // it.
    writeImage(uint32_t(destination), composeRecord(UINT, 2012, {0, 1, 0, 0}));
    EXPECT_EQ(MoveRecord(DBS_AREA_SETTINGS, settings(0, 0), destination + 8), 0);
    EXPECT_EQ(readImage(uint32_t(settings(0, 0)), 4), (std::vector<uint8_t>{0x20, 0, 0, 0}));
    EXPECT_EQ(headerByte0(destination + 8), 0x22);
    EXPECT_EQ(RecordHasValidCRC(destination + 8), 1);
    // Sector 5 is still erased, so there is no record to move and the call fails.
    EXPECT_EQ(MoveRecord(DBS_AREA_SETTINGS, sectorAddress(DBS_AREA_SETTINGS, 5), destination + 16), -1);
}

} // namespace

namespace {

// Built on StoreTest directly, as the test opens the image itself and needs no maintenance setup.
class PersistenceTest : public StoreTest {};

TEST_F(PersistenceTest, ValuesSurviveCloseAndReopen)
{
    openImage();
    DbStoreInit(0);
    uint16_t port = 8080;
    char name[48] = "Gemaal Zuid";
    uint8_t mac[6] = {0, 1, 2, 3, 4, 5};
    // These are the little-endian bytes of 0x12345678, the number compared at the end.
    uint8_t pulses[4] = {0x78, 0x56, 0x34, 0x12};
    ASSERT_EQ(setKeyValue(2010, &port, 2), 0);
    ASSERT_EQ(setKeyValue(1001, name, 48), 0);
    ASSERT_EQ(setKeyValue(65003, mac, 6), 0);
    ASSERT_EQ(rtsetSetKeyValue(1005, pulses, 4), 0);
    DbStoreInit(0);
    port = 9090;
    ASSERT_EQ(setKeyValue(2010, &port, 2), 0);   // pending, committed by the next full open

    reopen();
    // This init commits the pending 9090, so getKeyValue returns it and no longer 8080.
    EXPECT_EQ(DbStoreInit(0), 0x0B);   // data, but neither clientModeEnabled nor hwtype
    uint16_t portOut = 0;
    EXPECT_EQ(getKeyValue(2010, &portOut, 2), 1);
    EXPECT_EQ(portOut, 9090);
    char nameOut[48];
    EXPECT_GE(getKeyValue(1001, nameOut, 48), 0);
    EXPECT_STREQ(nameOut, "Gemaal Zuid");
    uint8_t macOut[6] = {0};
    EXPECT_EQ(getKeyValue(65003, macOut, 6), 6);
    EXPECT_EQ(memcmp(macOut, mac, 6), 0);
    uint32_t pulsesOut = 0;
    EXPECT_EQ(rtsetGetKeyValue(1005, &pulsesOut, 4), 1);
    EXPECT_EQ(pulsesOut, 0x12345678u);
}

} // namespace
