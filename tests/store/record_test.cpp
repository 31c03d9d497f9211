// Record format: CRC-8, slot classes, record CRC and comparison.
#include <string.h>

#include "storetestutil.h"

namespace {

// Bit-by-bit CRC-8 (polynomial 0x4D reflected, init 0xFF, final XOR 0xFF), independent of
// the table the store uses.
uint8_t referenceCrc8(const std::vector<uint8_t> &bytes)
{
    uint8_t c = 0xFF;
    for (uint8_t b : bytes) {
        c ^= b;
        for (int i = 0; i < 8; ++i)
            c = (c & 1) ? uint8_t((c >> 1) ^ 0xB2) : uint8_t(c >> 1);
    }
    return c ^ 0xFF;
}

TEST(Crc8Test, CheckValueAndChaining)
{
    EXPECT_EQ(Crc8(0, "123456789", 9), 0xD8);
    EXPECT_EQ(Crc8(0x5A, "anything", 0), 0x5A);
    EXPECT_EQ(Crc8(Crc8(0, "1234", 4), "56789", 5), 0xD8);
}

TEST(Crc8Test, EveryLengthAndSplitMatchesTheBitwiseCrc)
{
    std::vector<uint8_t> bytes(70);
    uint32_t x = 7;
    for (uint8_t &b : bytes) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    for (size_t n = 0; n <= bytes.size(); ++n) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(n));
        int whole = Crc8(0, bytes.data(), uint32_t(n));
        EXPECT_EQ(whole, n == 0 ? 0 : referenceCrc8(part)) << n;
        for (size_t split = 0; split <= n; split += 3)
            EXPECT_EQ(Crc8(Crc8(0, bytes.data(), uint32_t(split)), bytes.data() + split, uint32_t(n - split)), whole)
                << n << " split at " << split;
    }
}

TEST(Crc8Test, RecordCrcOfKnownBytes)
{
    // Key 2010 (DA 07), UINT value 0x1F90 stored big-endian left-aligned.
    std::vector<uint8_t> bytes = {0xDA, 0x07, 0x1F, 0x90, 0x00, 0x00};
    uint8_t value[4] = {0x1F, 0x90, 0x00, 0x00};
    int crc = Crc8(Crc8(0, bytes.data(), 2), value, 4);
    EXPECT_EQ(crc, referenceCrc8(bytes));
    EXPECT_EQ(composeRecord(UINT, 2010, uintValue(0x1F900000))[1], referenceCrc8(bytes));

    // A STR_12 text: the CRC covers key, text, NUL and the 0xFF fill up to 12 bytes.
    std::vector<uint8_t> text = {0x34, 0x12, 'a', 'b', 'c', 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(RecordCrc(Crc8(0, text.data(), 2), STR_12, "abc", 4), referenceCrc8(text));
    // BIN_12: one length byte, then the data and the fill.
    std::vector<uint8_t> bin = {0x34, 0x12, 2, 0xAA, 0xBB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    uint8_t data[2] = {0xAA, 0xBB};
    EXPECT_EQ(RecordCrc(Crc8(0, bin.data(), 2), BIN_12, data, 2), referenceCrc8(bin));
}

struct SlotCase {
    int type;
    int slot;
};

TEST(SlotTest, SizesClassesAndNames)
{
    const SlotCase cases[] = {{SINT, 8},     {UINT, 8},      {STR_12, 16},   {STR_28, 32},
                              {STR_60, 64},  {STR_124, 128}, {STR_252, 256}, {STR_508, 512},
                              {STR_1020, 1024}, {BIN_12, 16}, {BIN_28, 32},  {BIN_1020, 1024},
                              {GARBAGE, -1}, {FREE, -1},     {10, -1},       {30, -1}};
    for (const SlotCase &c : cases)
        EXPECT_EQ(SlotSizeOfType(c.type), c.slot) << "type " << c.type;
    EXPECT_EQ(SameSlotClass(SINT, UINT), 1);
    EXPECT_EQ(SameSlotClass(STR_28, BIN_28), 1);
    EXPECT_EQ(SameSlotClass(STR_28, STR_60), 0);
    EXPECT_STREQ(DbsTypeName(STR_1020), "STR_1020");
    EXPECT_STREQ(DbsTypeName(FREE), "FREE");
    EXPECT_STREQ(DbsTypeName(BIN_12), "UNNKNOWN");
}

class RecordTest : public StoreTest {};

TEST_F(RecordTest, FullSlotsAndComparison)
{
    openImage();
    DbStoreInit(1);
    // 11 bytes in a BIN_12 slot: length byte and data fill all 12 body bytes.
    uint8_t mac[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    ASSERT_EQ(WriteValue(DBS_AREA_SETTINGS, BIN_12, 65003, 1, mac, 11), 0);
    int address = FindNewRecord(DBS_AREA_SETTINGS, 65003, BIN_12);
    ASSERT_GE(address, 0);
    std::vector<uint8_t> slot = readImage(uint32_t(address), 16);
    EXPECT_EQ(slot[0], 0x3E);   // class 3, attribute, length-prefixed, new
    EXPECT_EQ(slot[4], 11);
    EXPECT_EQ(std::vector<uint8_t>(slot.begin() + 5, slot.end()), std::vector<uint8_t>(mac, mac + 11));

    // 27 characters and the NUL fill a STR_28 slot exactly.
    const char *text27 = "abcdefghijklmnopqrstuvwxyz0";
    ASSERT_EQ(WriteValue_STR_28(DBS_AREA_SETTINGS, 1003, 0, text27), 0);
    address = FindNewRecord(DBS_AREA_SETTINGS, 1003, STR_28);
    ASSERT_GE(address, 0);
    std::vector<uint8_t> record = readImage(uint32_t(address), 32);
    EXPECT_EQ(record[31], 0);
    EXPECT_EQ(memcmp(record.data() + 4, text27, 27), 0);

    EXPECT_EQ(RecordCompare(address, STR_28, 1003, text27, 27), 0);
    EXPECT_EQ(RecordCompare(address, STR_28, 1004, text27, 27), -1);   // another key
    EXPECT_EQ(RecordCompare(address, STR_60, 1003, text27, 27), -1);   // another class
    std::string longer = std::string(text27) + "X";
    EXPECT_EQ(RecordCompare(address, STR_28, 1003, longer.c_str(), 28), -1);   // stored text shorter
    EXPECT_EQ(RecordCompare(address, STR_28, 1003, "abc", 3), -1);
}

} // namespace
