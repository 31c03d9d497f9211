// Key access: byte order, sizes, key limits, text cutting and the system error table.
#include <string.h>

#include "storetestutil.h"
#include "store/keyaccess.h"

namespace {

// Sends values through the key functions and checks the records they become and what is read back,
// for settings (setKeyValue, getKeyValue) and status values (rtsetSetKeyValue, rtsetGetKeyValue).
// The fixture opens an image and runs DbStoreInit(1), which prepares the indexes without writing.
// A set value is pending until DbStoreInit(0) commits it; getNewKeyValue reads the pending value
// and getKeyValue generally the committed one. The system error table is tested by itself, without
// an image.
class KeyAccessTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        openImage();
        DbStoreInit(1);
    }
    // A record starts with a 4-byte header, so the integer body is the 4 bytes after it. EXPECT is
    // used because ASSERT does not compile in a function that returns a value.
    static std::vector<uint8_t> storedBody(uint16_t key, int type)
    {
        int address = FindNewRecord(DBS_AREA_SETTINGS, key, type);
        EXPECT_GE(address, 0);
        return readImage(uint32_t(address) + 4, 4);
    }
};

struct IntCase {
    uint16_t key;
    uint16_t size;
    uint32_t value;
    std::vector<uint8_t> stored;
};

TEST_F(KeyAccessTest, IntegersAreStoredBigEndianLeftAligned)
{
    const IntCase cases[] = {
        {2010, 2, 0x1F90, {0x1F, 0x90, 0x00, 0x00}},       // serverPort
        {2006, 4, 0x0A000001, {0x0A, 0x00, 0x00, 0x01}},   // ipaddr
        {2001, 1, 5, {0x05, 0x00, 0x00, 0x00}},            // enabled
    };
    for (const IntCase &c : cases) {
        uint8_t in[4];
        // Handing over the first size bytes relies on a little-endian host: 0x1F90 lies in memory
        // as 90 1F 00 00, and the first two bytes are the whole value. The record then holds 1F 90
        // 00 00.
        memcpy(in, &c.value, 4);   // host order, the key's size
        ASSERT_EQ(setKeyValue(c.key, in, c.size), 0) << c.key;
        EXPECT_EQ(storedBody(c.key, UINT), c.stored) << c.key;
        // Only size bytes are filled in, so the rest of out must be zero beforehand for the
        // comparison to hold.
        uint32_t out = 0;
        EXPECT_EQ(getKeyValue(c.key, &out, c.size), 1) << c.key;
        EXPECT_EQ(out, c.value) << c.key;
    }
    // A signed 4-byte value (deltaT of channel 0) reads back without change.
    int32_t delta = -1234;
    ASSERT_EQ(setKeyValue(5013, &delta, 4), 0);
    int32_t back = 0;
    EXPECT_EQ(getKeyValue(5013, &back, 4), 1);
    EXPECT_EQ(back, -1234);
}

TEST_F(KeyAccessTest, SizeAndKeyChecks)
{
    uint8_t one = 3;
    // A stored value makes sure that the read below fails for its size and not for a missing
    // record.
    ASSERT_EQ(setKeyValue(2001, &one, 1), 0);
    uint8_t two[2] = {0xAA, 0xAA};
    {
        StdoutCapture out;
        EXPECT_EQ(getKeyValue(2001, two, 2), -1);
        EXPECT_NE(out.text().find("getKeyValue Error ! invalid size=2 name=enabled"), std::string::npos);
    }
    // A refused read still clears the caller's buffer, so the 0xAA bytes must be gone.
    EXPECT_EQ(two[0], 0);
    EXPECT_EQ(two[1], 0);
    EXPECT_EQ(setKeyValue(2001, two, 2), -5);
    {
        StdoutCapture out;
        // The setter refuses this key without printing, while the getter returns another code and
        // prints a message.
        EXPECT_EQ(setKeyValue(65013, &one, 1), -2);
        EXPECT_EQ(out.text(), "");
    }
    {
        StdoutCapture out;
        EXPECT_EQ(getKeyValue(65013, &one, 1), -1);
        EXPECT_NE(out.text().find("getKeyValue Error ! invalid key=65013"), std::string::npos);
    }
    EXPECT_EQ(rtsetSetKeyValue(8000, &one, 1), -2);
    EXPECT_EQ(rtsetGetKeyValue(8000, &one, 1), -1);
    uint8_t missing = 9;
    EXPECT_EQ(getKeyValue(2002, &missing, 1), -2);   // no record
    EXPECT_EQ(missing, 0);
}

TEST_F(KeyAccessTest, PendingValueAndLoginFlag)
{
    uint8_t v = 1;
    ASSERT_EQ(setKeyValue(2002, &v, 1), 0);
    ASSERT_EQ(setKeyValue(1008, &v, 1), 0);
    // This commits the 1 under both keys; the 2 written next stays pending, which is what
    // separates the two getters.
    DbStoreInit(0);
    v = 2;
    ASSERT_EQ(setKeyValue(2002, &v, 1), 0);
    ASSERT_EQ(setKeyValue(1008, &v, 1), 0);
    uint8_t out = 0;
    EXPECT_EQ(getKeyValue(2002, &out, 1), 1);
    EXPECT_EQ(out, 1);   // committed value while a change is pending
    EXPECT_EQ(getNewKeyValue(2002, &out, 1), 1);
    EXPECT_EQ(out, 2);
    EXPECT_EQ(getKeyValue(1008, &out, 1), 1);
    EXPECT_EQ(out, 2);   // the login flag always reads the newest
}

struct TextCase {
    const char *name;
    std::string in;        // bytes handed in (size bytes for the 16-byte field)
    std::string stored;    // the text stored
};

// The 16-byte field holds at most 15 bytes of text and a zero. A character that would lose a byte
// goes out whole: the three-byte one at bytes 13 to 15 leaves 13 bytes of text, while the two-byte
// one at 13 and 14 just fits.
TEST_F(KeyAccessTest, TextsAreCutToTheirFieldAtCharacterBoundaries)
{
    // textActive (1003): STR_28, field of 16 bytes.
    const TextCase cases[] = {
        {"ascii", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNO"},
        {"two-byte char across the end", "ABCDEFGHIJKLMN\xC3\xA9", "ABCDEFGHIJKLMN"},
        {"three-byte char across the end", "ABCDEFGHIJKLM\xE2\x82\xAC", "ABCDEFGHIJKLM"},
        {"two-byte char ends at the field", "ABCDEFGHIJKLM\xC3\xA9X", "ABCDEFGHIJKLM\xC3\xA9"},
        {"short text", std::string("abc\0\0\0\0\0\0\0\0\0\0\0\0\0", 16), "abc"},
    };
    for (const TextCase &c : cases) {
        ASSERT_EQ(c.in.size(), 16u) << c.name;
        char buffer[16];
        memcpy(buffer, c.in.data(), 16);
        ASSERT_GE(setKeyValue(1003, buffer, 16), 0) << c.name;
        EXPECT_EQ(std::string(buffer), c.stored) << c.name;   // cut in the caller's buffer
        char out[16];
        EXPECT_GE(getNewKeyValue(1003, out, 16), 0) << c.name;
        EXPECT_EQ(std::string(out), c.stored) << c.name;
        for (size_t i = c.stored.size(); i < 16; ++i)
            EXPECT_EQ(out[i], 0) << c.name << " byte " << i;   // zero behind the text
        DbStoreInit(0);
    }
}

TEST_F(KeyAccessTest, RawBytesUseTheirFullSchemaSize)
{
    uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    ASSERT_EQ(setKeyValue(65003, mac, 6), 0);
    uint8_t out[6] = {0};
    // Raw bytes return their count, where integers return 1. The leading 0x00 shows that they are
    // not handled as text ending at a zero.
    EXPECT_EQ(getKeyValue(65003, out, 6), 6);
    EXPECT_EQ(memcmp(out, mac, 6), 0);
}

TEST_F(KeyAccessTest, StatusArea)
{
    uint16_t value = 0x0102;
    ASSERT_EQ(rtsetSetKeyValue(1004, &value, 2), 0);
    uint16_t out = 0;
    EXPECT_EQ(rtsetGetKeyValue(1004, &out, 2), 1);
    EXPECT_EQ(out, 0x0102);
    int address = FindNewRecord(DBS_AREA_STATUS, 1004, UINT);
    EXPECT_GE(address, 0xE0000);
    EXPECT_LT(address, 0xF0000);
}

TEST_F(KeyAccessTest, FullStatusAreaIsCompactedOnWrite)
{
    // A status value written again and again, with no commit in between, fills the area.
    DbStoreInit(0);
    // The area has 16 sectors of 512 integer slots, 8192 in all, so 20000 writes go through only
    // if deleted records are cleared out on the way.
    for (uint32_t i = 0; i < 20000; ++i) {
        uint16_t value = uint16_t(i);
        ASSERT_GE(rtsetSetKeyValue(1004, &value, 2), 0) << "write " << i;
    }
    uint16_t out = 0;
    EXPECT_EQ(rtsetGetKeyValue(1004, &out, 2), 1);
    EXPECT_EQ(out, uint16_t(19999));
    uint8_t chNr = 9;
    // 1301 is the number of channel 3 (1001 + 100 * 3), written as a default by DbStoreInit(0).
    EXPECT_EQ(rtsetGetKeyValue(1301, &chNr, 1), 1);   // other values survive the compaction
    EXPECT_EQ(chNr, 3);
}

TEST(SysErrorTest, Table)
{
    sysErrorInit();
    const uint8_t ids[12] = {90, 100, 101, 107, 102, 103, 104, 105, 106, 108, 109, 110};
    EXPECT_EQ(memcmp(sysErrorTable(), ids, 12), 0);
    EXPECT_EQ(sysErrorSet(108, 1, 3), 1);
    EXPECT_EQ(sysErrorGet(108), 1);
    // Causes are kept apart for each error: clearing cause 3 leaves the error set until cause 5 is
    // cleared too.
    EXPECT_EQ(sysErrorSet(108, 1, 5), 1);
    EXPECT_EQ(sysErrorSet(108, 0, 3), 1);
    EXPECT_EQ(sysErrorGet(108), 1);   // cause 5 still set
    EXPECT_EQ(sysErrorSet(108, 0, 5), 1);
    EXPECT_EQ(sysErrorGet(108), 0);
    // Error 90 cannot be set this way; sysErrorSetPowerFail sets it. A set error shows as bit 0x80
    // on its id in the table.
    EXPECT_EQ(sysErrorSet(90, 1, 0), 0);
    sysErrorSetPowerFail(1);
    EXPECT_EQ(sysErrorTable()[0], 0x80 | 90);
    EXPECT_EQ(sysErrorSet(101, 1, 0), 1);
    EXPECT_EQ(sysErrorTable()[2], 0x80 | 101);
    EXPECT_EQ(sysErrorGet(55), 0);
    // The table outlives the test, so it is put back to its initial state for whichever test runs
    // next.
    sysErrorInit();
}

} // namespace
