// A write cut off at any byte (power loss) must leave the last committed value readable:
// damaged images as the unit or an earlier program may leave them, and every cut-off point
// of the store's own writes.
#include <functional>
#include <string.h>

#include "storetestutil.h"

namespace {

const uint16_t keyPort = 2010;     // UINT, 2 bytes
const uint16_t keyText = 1001;     // locationName, STR_60, 48 bytes

int settingsSlot(int sector, int slot, int slotSize = 8)
{
    return 0xF0000 + sector * 4096 + slot * slotSize;
}

class PowerLossTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        openImage();
        DbStoreInit(0);
    }
    static uint16_t port(bool newest = false)
    {
        uint16_t v = 0;
        int r = newest ? getNewKeyValue(keyPort, &v, 2) : getKeyValue(keyPort, &v, 2);
        EXPECT_EQ(r, 1);
        return v;
    }
    static void setPort(uint16_t v) { ASSERT_GE(setKeyValue(keyPort, &v, 2), 0); }
    static int livePortRecords()
    {
        int count = 0;
        for (int s = 0; s < 16; ++s) {
            std::vector<uint8_t> sector = readImage(uint32_t(0xF0000 + s * 4096), 4096);
            if ((sector[0] >> 4) != UINT)
                continue;
            for (int j = 0; j < 512; ++j) {
                const uint8_t *h = sector.data() + j * 8;
                if (!(h[0] & 1) && (h[2] | (h[3] << 8)) == keyPort)
                    ++count;
            }
        }
        return count;
    }
};

// ---- Damaged images ----------------------------------------------------------------------

struct DamageCase {
    const char *name;
    std::function<void()> damage;   // applied to an image whose committed port is 0x1111
};

class DamagedImageTest : public PowerLossTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedImageTest, CommittedValueSurvives)
{
    // The committed record of the port is the first record of sector 0 (a lone new record).
    ASSERT_EQ(FindNewRecord(DBS_AREA_SETTINGS, keyPort, UINT), -2);
    setPort(0x1111);
    DbStoreInit(0);
    ASSERT_EQ(headerByte0(settingsSlot(0, 0)) >> 4, UINT);
    GetParam().damage();
    reopen();
    DbStoreInit(1);   // what a read-only open sees
    EXPECT_EQ(port(), 0x1111);
    DbStoreInit(0);   // the full open keeps it and leaves one record
    EXPECT_EQ(port(), 0x1111);
    EXPECT_EQ(port(true), 0x1111);
    EXPECT_EQ(livePortRecords(), 1);
    // The store goes on working on the repaired image.
    setPort(0x2222);
    DbStoreInit(0);
    reopen();
    DbStoreInit(0);
    EXPECT_EQ(port(), 0x2222);
}

std::vector<uint8_t> portRecord(uint16_t v, bool isNew)
{
    return composeRecord(UINT, keyPort, {uint8_t(v >> 8), uint8_t(v), 0, 0}, isNew);
}

int freeUintSlot()
{
    return FindFreeRecordAddress(DBS_AREA_SETTINGS, UINT);
}

const DamageCase damageCases[] = {
    {"new record with a bad CRC",
     [] {
         std::vector<uint8_t> r = portRecord(0x9999, true);
         r[1] ^= 0x5A;
         StoreTest::writeImage(uint32_t(freeUintSlot()), r);
     }},
    {"old record and a new one with a bad CRC",
     [] {
         uint8_t first = StoreTest::readImage(uint32_t(settingsSlot(0, 0)), 1)[0];
         StoreTest::writeImage(uint32_t(settingsSlot(0, 0)), {uint8_t(first & ~0x02)});
         std::vector<uint8_t> r = portRecord(0x9999, true);
         r[6] ^= 0x01;
         StoreTest::writeImage(uint32_t(freeUintSlot()), r);
     }},
    {"half-written header",
     [] {
         std::vector<uint8_t> r = portRecord(0x9999, true);
         StoreTest::writeImage(uint32_t(freeUintSlot()), {r[0], r[1]});
     }},
    {"header written, body missing",
     [] {
         std::vector<uint8_t> r = portRecord(0x9999, true);
         StoreTest::writeImage(uint32_t(freeUintSlot()), {r[0], r[1], r[2], r[3]});
     }},
    {"sector half erased",
     [] {
         // Sector 5 held a newer value of the port; its erase stopped half-way.
         std::vector<uint8_t> sector(4096, 0x20);
         std::vector<uint8_t> r = portRecord(0x9999, true);
         memcpy(sector.data() + 3000, r.data(), 8);
         memset(sector.data(), 0xFF, 2048);
         StoreTest::writeImage(uint32_t(settingsSlot(5, 0)), sector);
     }},
    {"garbage sector",
     [] {
         std::vector<uint8_t> sector(4096);
         uint32_t x = 12345;
         for (uint8_t &b : sector) {
             x = x * 1103515245u + 12345u;
             b = uint8_t(x >> 16);
         }
         sector[0] = 0x22;   // reads as a sector of integer records
         StoreTest::writeImage(uint32_t(settingsSlot(6, 0)), sector);
         sector[0] = 0x05;   // reads as garbage
         StoreTest::writeImage(uint32_t(settingsSlot(7, 0)), sector);
         sector[0] = 0xC2;   // a class without slots
         StoreTest::writeImage(uint32_t(settingsSlot(8, 0)), sector);
     }},
    {"move cut off before the source was deleted",
     [] {
         std::vector<uint8_t> copy = StoreTest::readImage(uint32_t(settingsSlot(0, 0)), 8);
         StoreTest::writeImage(uint32_t(settingsSlot(9, 0)), copy);
     }},
    {"delete cut off after the key's high byte",
     [] {
         // A newer pending record whose delete wrote only the key's high byte.
         std::vector<uint8_t> r = portRecord(0x9999, true);
         r[3] = 0;
         StoreTest::writeImage(uint32_t(freeUintSlot()), r);
     }},
};

INSTANTIATE_TEST_SUITE_P(Images, DamagedImageTest, ::testing::ValuesIn(damageCases),
                         [](const ::testing::TestParamInfo<DamageCase> &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p; ++p)
                                 name += isalnum(uint8_t(*p)) ? *p : '_';
                             return name;
                         });

TEST_F(PowerLossTest, GarbageSectorsAreErasedByTheFullOpen)
{
    std::vector<uint8_t> junk(4096, 0x5C);
    junk[0] = 0x05;
    writeImage(uint32_t(settingsSlot(7, 0)), junk);
    DbStoreInit(0);
    EXPECT_EQ(readImage(uint32_t(settingsSlot(7, 0)), 4096), std::vector<uint8_t>(4096, 0xFF));
}

// ---- Every cut-off point of the store's own writes ---------------------------------------

class CutOffTest : public PowerLossTest {
protected:
    // Runs op on the base image once per cut-off point, then opens the image again as the
    // program would and calls check(complete) with complete telling whether op's writes all
    // went in. The cuts fall at every byte (every stride-th past the first 64) and between
    // every two writes, also where the stride steps over that point.
    void forEveryCut(const std::function<void()> &op, const std::function<void(bool)> &check,
                     long stride = 1)
    {
        base = readImage(0, 0x100000);
        DbStoreInit(1);
        Board_Flash_SetWriteBudgetForTest(-1);
        op();
        long total = Board_Flash_BytesWrittenForTest();
        long writes = Board_Flash_WritesForTest();
        ASSERT_GT(total, 0);
        for (long cut = 0; cut <= total; cut += (cut < 64 ? 1 : stride)) {
            SCOPED_TRACE("cut after " + std::to_string(cut) + " of " + std::to_string(total) + " bytes");
            cutAndCheck(op, check, [cut] { Board_Flash_SetWriteBudgetForTest(cut); }, cut >= total);
            if (::testing::Test::HasFailure())
                return;
        }
        for (long cut = 0; cut <= writes; ++cut) {
            SCOPED_TRACE("cut after " + std::to_string(cut) + " of " + std::to_string(writes) + " writes");
            cutAndCheck(op, check, [cut] { Board_Flash_SetWriteCountBudgetForTest(cut); }, cut >= writes);
            if (::testing::Test::HasFailure())
                return;
        }
    }
    void cutAndCheck(const std::function<void()> &op, const std::function<void(bool)> &check,
                     const std::function<void()> &setBudget, bool complete)
    {
        restoreBase();
        setBudget();
        op();
        Board_Flash_SetWriteBudgetForTest(-1);
        // Until the image is opened again the store reads the RAM copy: it must hold what the
        // file holds.
        EXPECT_EQ(firstDifferenceFromFile(), -1);
        reopen();
        check(complete);
    }
    void restoreBase()
    {
        reopen();
        writeImage(0xE0000, std::vector<uint8_t>(base.begin() + 0xE0000, base.end()));
        DbStoreInit(1);
    }
    // The first n keys of 1-byte unsigned settings.
    static std::vector<uint16_t> byteKeys(size_t n)
    {
        std::vector<uint16_t> keys;
        const SchemaEntry *table = altSettingsGetSchemaTable();
        for (uint16_t i = 0; i < altSettingsGetSchemaCount() && keys.size() < n; ++i)
            if (table[i].type == UINT && table[i].size == 1)
                keys.push_back(table[i].key);
        return keys;
    }
    std::vector<uint8_t> base;
};

// A write that fails (here every write from the cut on) is reported to its caller, and the
// store goes on, without the image being opened again, from what the file holds.
TEST_F(CutOffTest, FailedWriteReachesTheCallerAndTheStoreGoesOnFromTheFile)
{
    setPort(0x1111);
    DbStoreInit(0);
    setPort(0x3333);   // pending
    base = readImage(0, 0x100000);
    DbStoreInit(1);
    Board_Flash_SetWriteBudgetForTest(-1);
    uint16_t v = 0x2222;
    ASSERT_EQ(setKeyValue(keyPort, &v, 2), 0);
    const long writes = Board_Flash_WritesForTest();
    ASSERT_GT(writes, 1);
    for (long cut = 0; cut < writes; ++cut) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " of " + std::to_string(writes) + " writes");
        restoreBase();
        Board_Flash_SetWriteCountBudgetForTest(cut);
        v = 0x2222;
        EXPECT_LT(setKeyValue(keyPort, &v, 2), 0);
        Board_Flash_SetWriteCountBudgetForTest(-1);
        EXPECT_EQ(firstDifferenceFromFile(), -1);
        const uint16_t seen = port(true);
        EXPECT_TRUE(seen == 0x1111 || seen == 0x3333) << std::hex << seen;
        setPort(0x4444);
        EXPECT_EQ(port(true), 0x4444);
        reopen();
        DbStoreInit(1);
        EXPECT_EQ(port(true), 0x4444);
        EXPECT_EQ(port(), 0x1111);
    }
}

TEST_F(CutOffTest, WriteOverACommittedValue)
{
    setPort(0x1111);
    DbStoreInit(0);
    forEveryCut([] { uint16_t v = 0x2222; setKeyValue(keyPort, &v, 2); },
                [](bool complete) {
                    DbStoreInit(1);
                    EXPECT_EQ(port(), 0x1111);
                    DbStoreInit(0);
                    EXPECT_EQ(port(), complete ? 0x2222 : 0x1111);
                });
}

TEST_F(CutOffTest, WriteOverAPendingValue)
{
    setPort(0x1111);
    DbStoreInit(0);
    setPort(0x3333);   // pending
    forEveryCut([] { uint16_t v = 0x2222; setKeyValue(keyPort, &v, 2); },
                [](bool complete) {
                    DbStoreInit(1);
                    EXPECT_EQ(port(), 0x1111);
                    DbStoreInit(0);
                    uint16_t v = port();
                    if (complete)
                        EXPECT_EQ(v, 0x2222);
                    else
                        EXPECT_TRUE(v == 0x1111 || v == 0x3333) << std::hex << v;
                });
}

TEST_F(CutOffTest, WriteOfAText)
{
    char text[48] = "Pumping station north";
    ASSERT_EQ(setKeyValue(keyText, text, 48), 0);
    DbStoreInit(0);
    forEveryCut(
        [] {
            char t[48] = "Pumping station south, basin 2";
            setKeyValue(keyText, t, 48);
        },
        [](bool complete) {
            char out[48];
            DbStoreInit(1);
            EXPECT_GE(getKeyValue(keyText, out, 48), 0);
            EXPECT_STREQ(out, "Pumping station north");
            DbStoreInit(0);
            EXPECT_GE(getKeyValue(keyText, out, 48), 0);
            EXPECT_STREQ(out, complete ? "Pumping station south, basin 2" : "Pumping station north");
        });
}

TEST_F(CutOffTest, CommitOfSeveralValues)
{
    for (uint16_t key = 5001; key <= 5005; ++key) {
        uint8_t v = 1;
        ASSERT_EQ(setKeyValue(key, &v, 1), 0);
    }
    DbStoreInit(0);
    for (uint16_t key = 5001; key <= 5005; ++key) {
        uint8_t v = 2;
        ASSERT_EQ(setKeyValue(key, &v, 1), 0);
    }
    forEveryCut([] { DbStoreInit(0); },
                [](bool) {
                    DbStoreInit(0);
                    for (uint16_t key = 5001; key <= 5005; ++key) {
                        uint8_t v = 0;
                        EXPECT_EQ(getKeyValue(key, &v, 1), 1) << key;
                        EXPECT_EQ(v, 2) << key;   // the pending values are committed either way
                    }
                });
}

TEST_F(CutOffTest, CommitOfValuesInTwoSectors)
{
    // 100 committed values, the first 62 at the end of sector 0 (behind deleted records),
    // the others at the start of sector 1, and a pending value of each behind them: the
    // commit deletes records in two sectors and erases sector 0.
    std::vector<uint16_t> keys = byteKeys(100);
    ASSERT_EQ(keys.size(), 100u);
    DbStoreResetForTest();
    openImage();
    for (int slot = 0; slot < 450; ++slot)
        writeImage(uint32_t(settingsSlot(0, slot)), {0x20, 0, 0, 0, 1, 1, 1, 1});
    DbStoreInit(1);
    for (uint8_t v = 1; v <= 2; ++v)
        for (uint16_t key : keys)
            ASSERT_EQ(setKeyValue(key, &v, 1), 0);
    ASSERT_EQ(headerByte0(settingsSlot(1, 37)) & 0x02, 0);   // committed, now old
    forEveryCut([] { DbStoreInit(0); },
                [keys](bool complete) {
                    DbStoreInit(1);
                    for (uint16_t key : keys) {
                        uint8_t v = 0;
                        EXPECT_EQ(getKeyValue(key, &v, 1), 1) << key;
                        EXPECT_TRUE(v == 1 || v == 2) << key;
                        if (complete) {
                            EXPECT_EQ(v, 2) << key;
                        }
                    }
                    DbStoreInit(0);
                    for (uint16_t key : keys) {
                        uint8_t v = 0;
                        EXPECT_EQ(getKeyValue(key, &v, 1), 1) << key;
                        EXPECT_EQ(v, 2) << key;
                    }
                },
                17);
}

TEST_F(CutOffTest, GarbageCollectionMovingASector)
{
    // Sector 0 of the settings area: 100 live values behind 300 deleted records.
    std::vector<uint16_t> keys = byteKeys(100);
    ASSERT_EQ(keys.size(), 100u);
    DbStoreResetForTest();
    openImage();
    int slot = 0;
    for (; slot < 300; ++slot)
        writeImage(uint32_t(settingsSlot(0, slot)), {0x20, 0, 0, 0, 1, 1, 1, 1});
    for (size_t i = 0; i < keys.size(); ++i, ++slot)
        writeImage(uint32_t(settingsSlot(0, slot)), composeRecord(UINT, keys[i], {uint8_t(i), 0, 0, 0}));
    auto allThere = [keys] {
        for (size_t i = 0; i < keys.size(); ++i) {
            uint8_t v = 0xEE;
            EXPECT_EQ(getKeyValue(keys[i], &v, 1), 1) << keys[i];
            EXPECT_EQ(v, uint8_t(i)) << keys[i];
        }
    };
    forEveryCut([] { GarbageCollection(DBS_AREA_SETTINGS); },
                [allThere](bool complete) {
                    DbStoreInit(1);
                    allThere();
                    DbStoreInit(0);
                    allThere();
                    if (complete) {
                        EXPECT_EQ(StoreTest::readImage(0xF0000, 1)[0], 0xFF);
                    }
                },
                13);
}

} // namespace
