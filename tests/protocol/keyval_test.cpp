/*
 * Feeds hand-made key/value bodies to the settings and status readers and checks what reaches the
 * store. A pair is a big-endian 2-byte key followed by a value whose size comes from the table of
 * keys, so one wrong size shifts everything after it. Settings are read back with getNewKeyValue
 * and status values with rtsetGetKeyValue. The error cases separate bodies refused before any
 * write from a write that the store itself turns down.
 */
#include "protocol/klcpbytes.h"
#include "protocol/klcpkeyval.h"
#include "protocol/klcppacket.h"
#include "tests/support/storefixture.h"
#include "store/keyaccess.h"

#include <vector>

namespace {

// A settings packet whose body holds the given bytes, checksum included.
std::vector<uint8_t> settingsPacket(const std::vector<uint8_t> &body)
{
    std::vector<uint8_t> pkt(KLCP_HEADER_SIZE);
    pkt.insert(pkt.end(), body.begin(), body.end());
    // A placeholder for the checksum, added before the length is taken because the length counts
    // it.
    pkt.push_back(0);
    const unsigned length = static_cast<unsigned>(pkt.size());
    pkt[0] = static_cast<uint8_t>(length >> 8);
    pkt[1] = static_cast<uint8_t>(length);
    pkt[6] = TP_SETTINGS;
    pkt[7] = PUT_ETHERNET;
    pkt[length - 1] = klcpChecksum(pkt.data(), length - 1);
    return pkt;
}

int readBody(std::vector<uint8_t> &pkt)
{
    // The end pointer lies behind the checksum byte; leaving that byte out of the body is the
    // reader's job.
    return klcpKeyValGetSettings(pkt.data() + KLCP_HEADER_SIZE, pkt.data() + pkt.size());
}

class KeyValTest : public StoreFixture {};

} // namespace

TEST_F(KeyValTest, IntegerPairIsStoredInHostOrder)
{
    // 0x07DA is key 2010. The value arrives high byte first and must come back as a native
    // integer, whatever the byte order of the host.
    auto pkt = settingsPacket({0x07, 0xDA, 0x1F, 0x90});  // 2010 serverPort = 0x1F90
    EXPECT_EQ(readBody(pkt), 0);
    uint16_t port = 0;
    EXPECT_GE(getNewKeyValue(2010, &port, 2), 0);
    EXPECT_EQ(port, 0x1F90);
}

TEST_F(KeyValTest, MixedPairsAndTextsAreStored)
{
    std::vector<uint8_t> body = {0x07, 0xD1, 0x01,                          // 2001 enabled = 1
                                 0x07, 0xD6, 0x0A, 0x00, 0x00, 0x01};       // 2006 ipaddr
    const std::vector<uint8_t> name = {0x03, 0xE9};                          // 1001 locationName (48)
    body.insert(body.end(), name.begin(), name.end());
    // A text has no length on the wire, so all 48 bytes are sent, with zeros after the five
    // letters.
    for (int i = 0; i < 48; ++i)
        body.push_back(i < 5 ? static_cast<uint8_t>("Depot"[i]) : 0);
    auto pkt = settingsPacket(body);
    EXPECT_EQ(readBody(pkt), 0);
    uint8_t enabled = 0;
    uint32_t ip = 0;
    char text[48] = {};
    getNewKeyValue(2001, &enabled, 1);
    getNewKeyValue(2006, &ip, 4);
    getNewKeyValue(1001, text, 48);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(ip, 0x0A000001u);
    EXPECT_STREQ(text, "Depot");
}

TEST_F(KeyValTest, EmptyBodyGivesMinusOne)
{
    auto pkt = settingsPacket({});
    // A body without pairs has its own result, distinct from the malformed and unknown-key codes.
    EXPECT_EQ(readBody(pkt), -1);
}

TEST_F(KeyValTest, MalformedBodiesAreRefusedWithoutAnyWrite)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> body;
        int expected;
    };
    // Each body opens with a good pair for 2001, which a reader that stored while walking would
    // have written before meeting the fault. In the second case 2010 needs two bytes, but only
    // 0x1F is left before the checksum.
    const Case cases[] = {
        {"key cut off", {0x07, 0xD1, 0x01, 0x07}, KLCP_ERR_MALFORMED},
        {"value runs into the checksum", {0x07, 0xD1, 0x01, 0x07, 0xDA, 0x1F}, KLCP_ERR_MALFORMED},
        {"text runs past the body", {0x07, 0xD1, 0x01, 0x03, 0xE9, 'a', 'b', 'c'}, KLCP_ERR_MALFORMED},
        {"unknown key", {0x07, 0xD1, 0x01, 0x12, 0x34, 0x00}, KLCP_ERR_UNKNOWN_KEY},
        {"marker key", {0x07, 0xD1, 0x01, 0x07, 0xD0, 0x00}, KLCP_ERR_UNKNOWN_KEY},
        {"key beyond the table", {0x07, 0xD1, 0x01, 0xFF, 0xFF, 0x00}, KLCP_ERR_UNKNOWN_KEY},
    };
    for (const Case &c : cases) {
        auto pkt = settingsPacket(c.body);
        EXPECT_EQ(readBody(pkt), c.expected) << c.name;
        uint8_t enabled = 0xEE;
        // A negative result means that no new value is stored under 2001, so this also needs the
        // earlier cases to have written nothing.
        EXPECT_LT(getNewKeyValue(2001, &enabled, 1), 0) << c.name << ": the first pair was written";
    }
}

TEST_F(KeyValTest, AFailedWriteIsReportedEvenWhenLaterPairsSucceed)
{
    // 8004 with the 16 bytes of the older GPRS rows lines up with those rows, but the
    // installed version-5 row is 28 bytes, so the store refuses that write; the pair after
    // it is written all the same.
    std::vector<uint8_t> body = {0x1F, 0x44};
    // 0x1F44 is key 8004.
    body.insert(body.end(), 16, 'x');
    body.insert(body.end(), {0x07, 0xD1, 0x01});  // 2001 enabled = 1
    auto pkt = settingsPacket(body);
    // The alternative row lookup takes 8004 as 16 bytes, so the walk reaches the end exactly and
    // writing begins. The -5 of the refused write is kept although the next one succeeds.
    EXPECT_EQ(klcpKeyValGetSettingsWith(pkt.data() + KLCP_HEADER_SIZE, pkt.data() + pkt.size(),
                                        altSettingsGetGprsEntry),
              -5);
    uint8_t enabled = 0;
    EXPECT_GE(getNewKeyValue(2001, &enabled, 1), 0);
    EXPECT_EQ(enabled, 1);
    // Read with the installed rows the same body does not line up and is refused whole.
    auto again = settingsPacket(body);
    // After the key only 16 + 3 = 19 bytes remain, fewer than the 28 of the installed row.
    EXPECT_EQ(readBody(again), KLCP_ERR_MALFORMED);
}

TEST_F(KeyValTest, StatusBodyGoesToTheStatusArea)
{
    auto pkt = settingsPacket({0x03, 0xEB, 0x05,               // 1003 status = 5
                               0x03, 0xEC, 0x01, 0x02});       // 1004 value = 0x0102
    // The reader is given only the body, so the settings type in the header plays no part.
    EXPECT_EQ(klcpKeyValGetStatus(pkt.data() + KLCP_HEADER_SIZE, pkt.data() + pkt.size()), 0);
    uint8_t status = 0;
    uint16_t value = 0;
    rtsetGetKeyValue(1003, &status, 1);
    rtsetGetKeyValue(1004, &value, 2);
    EXPECT_EQ(status, 5);
    EXPECT_EQ(value, 0x0102);
    // The pair for 1003 is valid here; 0x1F40 is the key that causes the refusal.
    auto bad = settingsPacket({0x03, 0xEB, 0x05, 0x1F, 0x40, 0x00});  // 8000 is no status key
    EXPECT_EQ(klcpKeyValGetStatus(bad.data() + KLCP_HEADER_SIZE, bad.data() + bad.size()),
              KLCP_ERR_UNKNOWN_KEY);
}
