// Settings version updates, one step at a time.
#include <string.h>

#include "storetestutil.h"

namespace {

class UpdateTest : public StoreTest {
protected:
    // Each test starts from an empty image, which holds no version record.
    void SetUp() override
    {
        StoreTest::SetUp();
        openImage();
        DbStoreInit(0);
    }
    static void setVersion(uint8_t v)
    {
        ASSERT_EQ(setKeyValue(65002, &v, 1), 0);
        DbStoreInit(0);
    }
    // Counts the key's records, old or new, by reading all 16 sectors of the area instead of the
    // index, so a copy left in a sector of another class shows up. The class in the top four bits
    // of a sector's first byte gives the slot size.
    static int liveRecordsOf(uint16_t key)
    {
        int count = 0;
        for (int s = 0; s < 16; ++s) {
            std::vector<uint8_t> sector = readImage(uint32_t(sectorAddress(DBS_AREA_SETTINGS, s)), 4096);
            int slot = SlotSizeOfType(sector[0] >> 4);
            if (slot <= 0)
                continue;
            for (int j = 0; j < 4096 / slot; ++j) {
                const uint8_t *h = sector.data() + j * slot;
                // Bit 0 is set in an erased slot (0xFF). A deleted record has it clear but holds
                // key 0, so it matches none of the keys asked for here.
                if (!(h[0] & 1) && (h[2] | (h[3] << 8)) == key)
                    ++count;
            }
        }
        return count;
    }
};

TEST_F(UpdateTest, MissingVersionIsFixedToOne)
{
    EXPECT_EQ(GetSchemaVersion(), 0u);
    SchemaUpdate();
    EXPECT_EQ(GetSchemaVersion(), 1u);
    EXPECT_EQ(FindOldRecord(DBS_AREA_SETTINGS, 65002, UINT), DBS_NOT_FOUND);
}

TEST_F(UpdateTest, GetSchemaVersionInvalidatesTheIndex)
{
    setVersion(5);
    ASSERT_EQ(IndexIsValid(DBS_AREA_SETTINGS), 1);
    EXPECT_EQ(GetSchemaVersion(), 5u);
    EXPECT_EQ(IndexIsValid(DBS_AREA_SETTINGS), 0);
    uint8_t stored[4];
    // The record is still found while the index is not valid.
    ASSERT_EQ(ReadValue_UINT(DBS_AREA_SETTINGS, 65002, stored, 0), 1);
    EXPECT_EQ(stored[0], 5);   // the version, then three zeros
    EXPECT_EQ(stored[1] | stored[2] | stored[3], 0);
}

TEST_F(UpdateTest, OneToTwoMovesTelephoneNumbersIntoLongerSlots)
{
    setVersion(1);
    // Version 1 stores telnr as STR_28.
    ASSERT_EQ(WriteValue_STR_28(DBS_AREA_SETTINGS, 4002, 0, "+31201234567"), 0);
    ASSERT_EQ(WriteValue_STR_28(DBS_AREA_SETTINGS, 4105, 0, "0612345678"), 0);
    DbStoreInit(0);
    // One call takes one step: version 1 becomes 2, not 5.
    SchemaUpdate();
    EXPECT_EQ(GetSchemaVersion(), 2u);
    DbStoreInit(0);
    char telnr[40];
    EXPECT_GE(getKeyValue(4002, telnr, 40), 0);   // the version-5 table: STR_60, 40 bytes
    EXPECT_STREQ(telnr, "+31201234567");
    EXPECT_GE(getKeyValue(4105, telnr, 40), 0);
    EXPECT_STREQ(telnr, "0612345678");
    // The moved records are STR_60 records in a STR_60 sector.
    int address = FindNewRecord(DBS_AREA_SETTINGS, 4002, STR_60);
    ASSERT_GE(address, 0);
    EXPECT_EQ(headerByte0(address) >> 4, STR_60);
    // Clearing the low 12 bits gives the start of the 4096-byte sector, whose first record shows
    // the sector's class.
    EXPECT_EQ(headerByte0(address & ~0xFFF) >> 4, STR_60);
    EXPECT_EQ(RecordHasValidCRC(address), 1);
    EXPECT_EQ(ScanForRecord(DBS_AREA_SETTINGS, 4002, STR_28, 0), DBS_NOT_FOUND);
    EXPECT_EQ(liveRecordsOf(4002), 1);
}

TEST_F(UpdateTest, TwoToThreeAddsMqttKeepAlive)
{
    setVersion(2);
    SchemaUpdate();
    EXPECT_EQ(GetSchemaVersion(), 3u);
    DbStoreInit(0);
    // Starts at 9 so that the 0 below has to come from the call.
    uint8_t v = 9;
    EXPECT_EQ(getKeyValue(3007, &v, 1), 1);
    EXPECT_EQ(v, 0);
}

TEST_F(UpdateTest, ThreeToFourTurnsTheRemoteServerAddressIntoText)
{
    setVersion(3);
    uint32_t ip;
    const uint8_t stored[4] = {0xC0, 0xA8, 0x01, 0x0A};
    memcpy(&ip, stored, 4);
    ASSERT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, 10015, 0, ip), 0);
    DbStoreInit(0);
    SchemaUpdate();
    EXPECT_EQ(GetSchemaVersion(), 4u);
    DbStoreInit(0);
    char url[65];
    EXPECT_GE(getKeyValue(10024, url, 65), 0);
    EXPECT_STREQ(url, "192.168.1.10");
    // The number under the old key is removed, not merely left beside the text.
    EXPECT_EQ(liveRecordsOf(10015), 0);
    char text[48];
    EXPECT_GE(getKeyValue(1030, text, 48), 0);
    EXPECT_STREQ(text, "24 uurs controle");
    uint32_t provider = 1;
    EXPECT_EQ(getKeyValue(9007, &provider, 4), 1);
    EXPECT_EQ(provider, 0u);
    char telnr[40];
    EXPECT_GE(getKeyValue(1029, telnr, 40), 0);
    EXPECT_STREQ(telnr, "");
}

TEST_F(UpdateTest, ThreeToFourWithoutAddress)
{
    setVersion(3);
    // With no record for 10015 the step still ends in a readable text, that of four zero bytes.
    SchemaUpdate();
    DbStoreInit(0);
    char url[65];
    EXPECT_GE(getKeyValue(10024, url, 65), 0);
    EXPECT_STREQ(url, "0.0.0.0");
}

TEST_F(UpdateTest, FourToFiveChangesOnlyTheVersion)
{
    setVersion(4);
    uint8_t on = 1;
    ASSERT_EQ(setKeyValue(2001, &on, 1), 0);
    DbStoreInit(0);
    SchemaUpdate();
    EXPECT_EQ(GetSchemaVersion(), 5u);
    DbStoreInit(0);
    EXPECT_EQ(liveRecordsOf(2001), 1);

    // Version 5 is the last: a run reads it and stops.
    std::vector<uint8_t> before = readImage(0xF0000, 0x10000);
    // The whole settings area is compared, so a second record of the same version would show too.
    SchemaUpdate();
    EXPECT_EQ(readImage(0xF0000, 0x10000), before);
}

} // namespace
