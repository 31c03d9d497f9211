// Reading and writing values: the record life cycle, limits and failures.
#include <string.h>

#include "storetestutil.h"

namespace {

class ValueTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        openImage();
        DbStoreInit(1);
    }
    // With newestOnly 0 the old record is read where there is one, otherwise the new one; with 1
    // the pending new value is read. memcpy mirrors how WriteValue_UINT stores the number, in the
    // host's byte order.
    static uint32_t readUint(uint16_t key, int newestOnly)
    {
        uint8_t stored[4] = {0};
        EXPECT_EQ(ReadValue_UINT(DBS_AREA_SETTINGS, key, stored, newestOnly), 1);
        uint32_t v;
        memcpy(&v, stored, 4);
        return v;
    }
    // Counts old and new records from the image itself. A UINT sector has 4096 / 8 = 512 slots.
    // Its class is taken from slot 0, which works even when that record is deleted, because a
    // deleted header keeps the class: 0x20.
    static int liveRecords(uint16_t key)
    {
        int count = 0;
        for (int s = 0; s < 16; ++s) {
            std::vector<uint8_t> sector = readImage(uint32_t(sectorAddress(DBS_AREA_SETTINGS, s)), 4096);
            if ((sector[0] >> 4) != UINT)
                continue;
            for (int j = 0; j < 512; ++j) {
                const uint8_t *h = sector.data() + j * 8;
                if (!(h[0] & 1) && (h[2] | (h[3] << 8)) == key)
                    ++count;
            }
        }
        return count;
    }
};

// A key has at most an old record, the committed value, and a new one, the pending value. Writing
// replaces the pending record and keeps the old one, promoting drops the old one, and deleting the
// new values brings the old one back. Each step starts from the records the last one left, so
// their order matters.
TEST_F(ValueTest, LifeCycleOfAKey)
{
    const uint16_t key = 2011;
    EXPECT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, key, 0, 0xA), 0);   // new record
    EXPECT_EQ(FindOldRecord(DBS_AREA_SETTINGS, key, UINT), DBS_NOT_FOUND);
    EXPECT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, key, 0, 0xB), 0);   // A turns old
    EXPECT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, key, 0, 0xC), 0);   // B deleted
    EXPECT_EQ(readUint(key, 0), 0xAu);
    EXPECT_EQ(readUint(key, 1), 0xCu);
    EXPECT_EQ(liveRecords(key), 2);

    // Unchanged: 1, and the image stays as it is.
    std::vector<uint8_t> before = readImage(0xF0000, 0x10000);
    EXPECT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, key, 0, 0xC), 1);
    EXPECT_EQ(readImage(0xF0000, 0x10000), before);

    // Promoted: only C is left; writing C again is unchanged.
    EXPECT_EQ(PromoteNewValues(DBS_AREA_SETTINGS), 2);
    EXPECT_EQ(liveRecords(key), 1);
    EXPECT_EQ(readUint(key, 0), 0xCu);
    EXPECT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, key, 0, 0xC), 1);

    // Written again (old C, new D), promoted: D again is unchanged.
    EXPECT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, key, 0, 0xD), 0);
    EXPECT_EQ(readUint(key, 0), 0xCu);
    EXPECT_EQ(PromoteNewValues(DBS_AREA_SETTINGS), 2);
    EXPECT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, key, 0, 0xD), 1);

    // Old D, new E; the new value deleted leaves old D alone, so D is written as new.
    EXPECT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, key, 0, 0xE), 0);
    EXPECT_EQ(DeleteNewValues(DBS_AREA_SETTINGS), 2);
    EXPECT_EQ(readUint(key, 0), 0xDu);
    EXPECT_EQ(FindNewRecord(DBS_AREA_SETTINGS, key, UINT), DBS_NOT_FOUND);
    // Whether a value is unchanged goes by the new record, not by what a read returns: D is read
    // here just as after the promotion, yet this write returns 0 and adds a second live record.
    EXPECT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, key, 0, 0xD), 0);
    EXPECT_EQ(liveRecords(key), 2);
}

TEST_F(ValueTest, LengthLimits)
{
    EXPECT_EQ(WriteValue_STR_28(DBS_AREA_SETTINGS, 1003, 0, "123456789012345678901234567"), 0);
    EXPECT_EQ(WriteValue_STR_28(DBS_AREA_SETTINGS, 1003, 0, "1234567890123456789012345678"), DBS_ERR_TOO_LONG);
    // The 4 counts the NUL, which a text's length leaves out.
    EXPECT_EQ(WriteValue(DBS_AREA_SETTINGS, STR_28, 1003, 0, "abc", 4), DBS_ERR_LENGTH);
    uint8_t bytes[12] = {0};
    EXPECT_EQ(WriteValue_BIN_12(DBS_AREA_SETTINGS, 65003, 1, bytes, 11), 0);
    // One length byte and 11 data bytes fill the 12-byte body; a twelfth data byte has no room.
    EXPECT_EQ(WriteValue_BIN_12(DBS_AREA_SETTINGS, 65003, 1, bytes, 12), DBS_ERR_TOO_LONG);
    EXPECT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, 60000, 0, 1), DBS_ERR_NO_ROW);
}

TEST_F(ValueTest, ReadResults)
{
    ASSERT_EQ(WriteValue_STR_28(DBS_AREA_SETTINGS, 1003, 0, "abcdefghij"), 0);
    char small[5];
    // Filled with x to show that the error zeroes the whole buffer, not just its first byte.
    memset(small, 'x', sizeof small);
    EXPECT_EQ(ReadValue_STR_28(DBS_AREA_SETTINGS, 1003, small, sizeof small, 0), DBS_ERR_BUFFER);
    EXPECT_EQ(std::string(small, 5), std::string(5, '\0'));
    char big[40];
    // The result is the body size of the class, 28, not the text's length of 10.
    EXPECT_EQ(ReadValue_STR_28(DBS_AREA_SETTINGS, 1003, big, sizeof big, 0), 28);
    EXPECT_STREQ(big, "abcdefghij");

    ASSERT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, 2011, 0, 7), 0);
    uint8_t four[4];
    EXPECT_EQ(ReadValue_UINT(DBS_AREA_SETTINGS, 2011, four, 0), 1);
    StdoutCapture out;
    EXPECT_EQ(ReadValue_UINT(DBS_AREA_SETTINGS, 2012, four, 0), DBS_NOT_FOUND);
    EXPECT_NE(out.text().find("DBS: ReadValue: Error key not found! key=2012"), std::string::npos);
}

TEST_F(ValueTest, FailedFlashReadIsAnError)
{
    ASSERT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, 2011, 0, 7), 0);
    Board_Flash_Close();   // the index still names the record
    uint8_t four[4] = {1, 1, 1, 1};
    EXPECT_LT(ReadValue_UINT(DBS_AREA_SETTINGS, 2011, four, 0), 0);
    // Starts at 5 to show that a failed read still sets the caller's variable to 0.
    uint16_t port = 5;
    EXPECT_LT(getKeyValue(2011, &port, 2), 0);
    EXPECT_EQ(port, 0);
}

TEST_F(ValueTest, FullAreaRefusesEvenAnUnchangedValue)
{
    ASSERT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, 2011, 0, 1), 0);
    // Every other slot is taken by sectors of another class.
    std::vector<uint8_t> filler = composeRecord(STR_1020, 1001, textValue("x"));
    for (int s = 1; s < 16; ++s)
        writeImage(uint32_t(sectorAddress(DBS_AREA_SETTINGS, s)), filler);
    for (int j = 1; j < 512; ++j)
        writeImage(uint32_t(sectorAddress(DBS_AREA_SETTINGS, 0) + 8 * j), composeRecord(UINT, 2012, uintValue(j), false));
    StdoutCapture out;
    // This value is already stored, which would otherwise return 1; the lack of a free slot
    // decides first.
    EXPECT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, 2011, 0, 1), DBS_NOT_FOUND);
    EXPECT_NE(out.text().find("Error (WriteValue) no free space found!"), std::string::npos);
}

TEST_F(ValueTest, ValueChangedLineOncePerRunNeverForStatus)
{
    StdoutCapture out;
    ASSERT_EQ(WriteValue_UINT(DBS_AREA_STATUS, 1004, 0, 5), 0);
    ASSERT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, 1008, 0, 1), 0);
    // Neither the status write nor key 1008 counts as a changed setting.
    EXPECT_EQ(DbsSettingsChanged(), 0);
    ASSERT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, 2011, 0, 1), 0);
    ASSERT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, 2012, 0, 1), 0);
    EXPECT_EQ(DbsSettingsChanged(), 1);
    std::string text = out.text();
    size_t first = text.find("WriteValue: value changed key=2011!");
    EXPECT_NE(first, std::string::npos);
    // "value changed" begins 12 characters into the line found, so a search from 20 skips it and
    // can meet only a second line.
    EXPECT_EQ(text.find("value changed", first + 20), std::string::npos);
}

TEST_F(ValueTest, AlteredCrcDeletesTheRecord)
{
    ASSERT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, 2011, 0, 1), 0);
    int address = FindNewRecord(DBS_AREA_SETTINGS, 2011, UINT);
    uint8_t crc = readImage(uint32_t(address) + 1, 1)[0];
    writeImage(uint32_t(address) + 1, {uint8_t(crc ^ 0x40)});
    // The check also writes: on a mismatch it deletes the record, leaving the class in byte 0 and
    // zeros for CRC and key.
    EXPECT_EQ(RecordHasValidCRC(address), 0);
    EXPECT_EQ(readImage(uint32_t(address), 4), (std::vector<uint8_t>{0x20, 0, 0, 0}));
    EXPECT_EQ(RecordHasValidCRC(sectorAddress(DBS_AREA_SETTINGS, 3)), 0);   // free slot: no record
}

TEST_F(ValueTest, AWriteMakesAtMostTwoWrites)
{
    // Deleted records fill sector 0 up to the slot given, so that the key's records, the
    // previous one and the next one, lie on both sides of the sector boundary: 511 for the
    // write after the first one (a lone record turns old), 509 for the fourth (a pending
    // record is deleted).
    for (int filled : {509, 511}) {
        SCOPED_TRACE("sector 0 filled up to slot " + std::to_string(filled));
        openImage();
        for (int slot = 0; slot < filled; ++slot)
            writeImage(uint32_t(sectorAddress(DBS_AREA_SETTINGS, 0) + slot * 8), {0x20, 0, 0, 0, 1, 1, 1, 1});
        BuildIndex(DBS_AREA_SETTINGS);
        for (uint32_t v = 1; v <= 6; ++v) {
            // The limit of two below is meant per write, so it relies on this call starting the
            // count afresh.
            Board_Flash_SetWriteBudgetForTest(-1);
            ASSERT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, 2011, 0, v), 0) << v;
            EXPECT_LE(Board_Flash_WritesForTest(), 2) << v;
            EXPECT_EQ(readUint(2011, 1), v);
            EXPECT_EQ(readUint(2011, 0), 1u);   // the first value stays the committed one
            EXPECT_EQ(liveRecords(2011), v == 1 ? 1 : 2);
        }
        BuildIndex(DBS_AREA_SETTINGS);   // the image holds what the index said
        EXPECT_EQ(readUint(2011, 1), 6u);
        EXPECT_EQ(readUint(2011, 0), 1u);
    }
}

// Lets 0, 1 or 2 writes through to see what each carries. The first holds the new body and retires
// the previous record; the second brings the new header and, for a pending record, completes its
// deletion. Between the two the new slot's header is still 0xFF, so its bit 0 marks the slot as
// free although the body is there.
TEST_F(ValueTest, AWriteRetiresThePreviousRecordWithTheBodyAndShowsTheHeaderLast)
{
    std::vector<uint8_t> record = composeRecord(UINT, 2011, {3, 0, 0, 0});
    const std::vector<uint8_t> erased(4, 0xFF);
    for (bool pending : {false, true}) {
        for (long writes = 0; writes <= 2; ++writes) {
            SCOPED_TRACE(std::string(pending ? "pending" : "lone") + " record, power gone after " +
                         std::to_string(writes) + " writes");
            openImage();
            DbStoreInit(1);
            ASSERT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, 2011, 0, 1), 0);
            if (pending) {
                ASSERT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, 2011, 0, 2), 0);
            }
            // A lone record lies at offset 0 and value 3 goes to 8. With a pending one, value 1 is
            // at 0, value 2 at 8, and 3 goes to 16.
            int previous = sectorAddress(DBS_AREA_SETTINGS, 0) + (pending ? 8 : 0);
            int next = previous + 8;
            std::vector<uint8_t> before = readImage(uint32_t(previous), 4);
            Board_Flash_SetWriteCountBudgetForTest(writes);
            WriteValue_UINT(DBS_AREA_SETTINGS, 2011, 0, 3);
            Board_Flash_SetWriteCountBudgetForTest(-1);
            // Loads the file again, so the checks see what a restart would find.
            reopen();
            EXPECT_EQ(readImage(uint32_t(next) + 4, 4),
                      writes >= 1 ? std::vector<uint8_t>(record.begin() + 4, record.end()) : erased);
            EXPECT_EQ(readImage(uint32_t(next), 4),
                      writes >= 2 ? std::vector<uint8_t>(record.begin(), record.begin() + 4) : erased);
            std::vector<uint8_t> previousNow = before;
            // Key 2011 is 0x07DB, stored as DB 07. With the high byte zeroed it reads as 219 and
            // no longer matches.
            if (writes >= 1 && pending)
                previousNow[3] = 0;
            // 0x22 becomes 0x20: the record is now old, and its CRC still holds because byte 0 is
            // not part of it.
            if (writes >= 1 && !pending)
                previousNow[0] = uint8_t(previousNow[0] & ~0x02);
            if (writes >= 2 && pending)
                previousNow = {0x20, 0, 0, 0};
            EXPECT_EQ(readImage(uint32_t(previous), 4), previousNow);
        }
    }
}

TEST_F(ValueTest, FailedWriteLeavesTheCommittedValue)
{
    ASSERT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, 2011, 0, 1), 0);
    ASSERT_EQ(PromoteNewValues(DBS_AREA_SETTINGS), 2);
    Board_Flash_SetWriteBudgetForTest(6);   // the old mark goes in, the new record is cut off
    EXPECT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, 2011, 0, 2), DBS_ERR_CRC);
    Board_Flash_SetWriteBudgetForTest(-1);
    EXPECT_EQ(readUint(2011, 0), 1u);
    // The record cut off does not count as stored: the same value is written again and returns 0,
    // not 1.
    EXPECT_EQ(WriteValue_UINT(DBS_AREA_SETTINGS, 2011, 0, 2), 0);
    EXPECT_EQ(readUint(2011, 1), 2u);
}

} // namespace
