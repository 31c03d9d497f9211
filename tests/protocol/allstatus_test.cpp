/*
 * Checks the two forms in which status travels: a fixed layout filled from record structs, and a
 * list of key/value pairs filled from the store's status area or from the same records. Packets
 * are built into the fixture's buffer, sometimes altered by hand and given a new checksum, then
 * parsed back into records or into the status area. The scrambling switch outlives a test, so the
 * fixture clears it. A scrambled packet has to be unscrambled before it is validated and parsed.
 */
#include "protocol/klcpallstatus.h"
#include "protocol/klcpbytes.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"
#include "protocol/klcpstatuskeyval.h"
#include "tests/support/storefixture.h"
#include "store/keyaccess.h"

#include <string.h>
#include <map>
#include <vector>

namespace {

// Gives the channels and errors differing values, so that a swapped field or a shifted index shows
// up in a comparison.
void fillRecords(IoChannelStatus *ch, SysErrorStatus &err, GsmInfoStatus &gsm)
{
    for (unsigned c = 0; c < KLCP_IO_CHANNELS; ++c) {
        ch[c].chNr = static_cast<uint8_t>(c);
        ch[c].mode = static_cast<uint8_t>(10 + c);
        ch[c].status = static_cast<uint8_t>(20 + c);
        ch[c].value = static_cast<uint16_t>(1000 * c + 7);
        ch[c].nrPulse = 100000u + c;
        // The two flags take bits 0 and 1 of the channel number, so they differ within some
        // channels: channel 5 has upper 1 and lower 0, channel 6 the reverse.
        ch[c].upperStatus = static_cast<uint8_t>(c & 1);
        ch[c].lowerStatus = static_cast<uint8_t>((c >> 1) & 1);
    }
    // The ids are not in numeric order: 107 sits at index 3, between 101 and 102. A reader that
    // derives the id from the position would fail.
    const uint8_t ids[KLCP_SYS_ERRORS] = {90, 100, 101, 107, 102, 103, 104, 105, 106, 108, 109, 110};
    for (unsigned e = 0; e < KLCP_SYS_ERRORS; ++e)
        err.error[e] = static_cast<uint8_t>(ids[e] | ((e % 3 == 1) ? SYS_ERROR_ACTIVE : 0));
    // Zeroing first gives the bytes behind each text a known value.
    memset(&gsm, 0, sizeof gsm);
    strcpy(gsm.imei, "356938035643809");
    strcpy(gsm.cimi, "204080123456789");
    strcpy(gsm.swversion, "M95FAR02A08");
    strcpy(gsm.provider, "KPN");
    gsm.antennaLevel = 23;
    gsm.ipAddress = 0x0A000001;
    gsm.network = 2;
}

// Key/value pairs of a status packet as (key, value bytes), walking the status table.
std::map<uint16_t, std::vector<uint8_t>> pairsOf(const uint8_t *pkt)
{
    std::map<uint16_t, std::vector<uint8_t>> pairs;
    const uint8_t *p = pkt + KLCP_HEADER_SIZE;
    // The last byte of the packet is the checksum and belongs to no pair.
    const uint8_t *end = pkt + klcpGetLength(pkt) - 1;
    while (p < end) {
        uint16_t key;
        p = getU16Be(p, &key);
        const SchemaEntry *entry = rtsetGetEntry(key);
        // The pair carries no size of its own, so after an unknown key the start of the next pair
        // cannot be found and the walk ends.
        if (!entry)
            break;
        pairs[key] = std::vector<uint8_t>(p, p + entry->size);
        p += entry->size;
    }
    return pairs;
}

// Supplies the store and one zeroed packet buffer. Tests that turn scrambling on rely on TearDown
// to keep it from reaching the next test.
class AllStatusTest : public StoreFixture {
protected:
    void TearDown() override
    {
        klcpSetEncrypt(0);
        StoreFixture::TearDown();
    }
    uint8_t buf[KLCP_MAX_PACKET_SIZE] = {};
};

} // namespace

TEST_F(AllStatusTest, FixedLayoutRoundTrip)
{
    IoChannelStatus ch[KLCP_IO_CHANNELS];
    SysErrorStatus err;
    GsmInfoStatus gsm;
    fillRecords(ch, err, gsm);
    // The last argument selects the PUT kind, which the check two lines on reads back.
    ASSERT_EQ(klcpPutAllStatus(buf, ch, &err, &gsm, 1), KLCP_ALL_STATUS_SIZE);
    EXPECT_EQ(klcpValidate(buf, KLCP_ALL_STATUS_SIZE), 1);
    EXPECT_EQ(klcpGetAllStatusKind(buf), ALLSTAT_PUT);
    // Error byte 1 is 0xE4: id 100, active.
    EXPECT_EQ(buf[66], 0x64);
    EXPECT_EQ(buf[67], 0x01);

    IoChannelStatus got[KLCP_IO_CHANNELS];
    memset(got, 0, sizeof got);
    // The records sent hold 100000 and up, so 55 surviving in every channel shows that the parser
    // leaves the pulse count alone.
    for (auto &c : got)
        c.nrPulse = 55;  // does not travel
    SysErrorStatus gotErr{};
    GsmInfoStatus gotGsm{};
    // Network, provider and address are not carried by this layout, and the parser treats them
    // differently: it empties the provider and zeroes the address, but keeps the caller's network.
    // The old values set here make both effects visible.
    gotGsm.network = 9;
    strcpy(gotGsm.provider, "old");
    gotGsm.ipAddress = 1;
    ASSERT_EQ(klcpGetAllStatus(got, &gotErr, &gotGsm, buf), 0);
    for (unsigned c = 0; c < KLCP_IO_CHANNELS; ++c) {
        EXPECT_EQ(got[c].chNr, ch[c].chNr);
        EXPECT_EQ(got[c].mode, ch[c].mode);
        EXPECT_EQ(got[c].status, ch[c].status);
        EXPECT_EQ(got[c].value, ch[c].value);
        EXPECT_EQ(got[c].upperStatus, ch[c].upperStatus);
        EXPECT_EQ(got[c].lowerStatus, ch[c].lowerStatus);
        EXPECT_EQ(got[c].nrPulse, 55u);
    }
    // The packet holds id and flag in separate bytes; this compares them after they are joined
    // again.
    EXPECT_EQ(0, memcmp(gotErr.error, err.error, KLCP_SYS_ERRORS));
    EXPECT_STREQ(gotGsm.imei, gsm.imei);
    EXPECT_STREQ(gotGsm.cimi, gsm.cimi);
    EXPECT_STREQ(gotGsm.swversion, gsm.swversion);
    EXPECT_EQ(gotGsm.antennaLevel, 23);
    EXPECT_STREQ(gotGsm.provider, "");
    EXPECT_EQ(gotGsm.ipAddress, 0u);
    EXPECT_EQ(gotGsm.network, 9);
}

TEST_F(AllStatusTest, FullLengthImeiIsEndedInsideItsField)
{
    IoChannelStatus ch[KLCP_IO_CHANNELS] = {};
    SysErrorStatus err{};
    GsmInfoStatus gsm{};
    ASSERT_EQ(klcpPutAllStatus(buf, ch, &err, &gsm, 1), KLCP_ALL_STATUS_SIZE);
    // Fills three neighbouring text fields with no NUL between them: 18 bytes from 89, 18 from 107
    // and 20 from 125. They end at 145, where the checksum sits.
    memset(buf + 89, 'I', 18 + 18 + 20);
    buf[145] = klcpChecksum(buf, 145);
    ASSERT_EQ(klcpGetAllStatus(ch, &err, &gsm, buf), 0);
    // The parser gives up the last byte of each field for the NUL, so 18 bytes yield 17 characters
    // and 20 yield 19.
    EXPECT_EQ(strlen(gsm.imei), 17u);
    EXPECT_EQ(strlen(gsm.cimi), 17u);
    EXPECT_EQ(strlen(gsm.swversion), 19u);
}

TEST_F(AllStatusTest, FixedLayoutOfTheWrongSizeIsRefused)
{
    IoChannelStatus ch[KLCP_IO_CHANNELS] = {};
    SysErrorStatus err{};
    GsmInfoStatus gsm{};
    // 9 is a header and checksum with no body, 145 and 147 miss the right size by one, and 384 is
    // the largest packet that validates.
    for (unsigned length : {9u, 145u, 147u, 384u}) {
        memset(buf, 0, sizeof buf);
        buf[0] = static_cast<uint8_t>(length >> 8);
        buf[1] = static_cast<uint8_t>(length);
        // Type and kind are right and the checksum is made to match, which leaves the length as
        // the reason for the refusal.
        buf[6] = TP_ALL_STATUS;
        buf[7] = ALLSTAT_PUT;
        // Header and checksum take 9 bytes, so a length of 9 fills nothing here.
        memset(buf + 8, 0x5A, length - 9);
        buf[length - 1] = klcpChecksum(buf, length - 1);
        // A marker that differs from the 0x5A filler: it would change if the parser copied
        // anything before checking the size.
        ch[0].mode = 77;
        EXPECT_EQ(klcpGetAllStatus(ch, &err, &gsm, buf), -1) << length;
        EXPECT_EQ(ch[0].mode, 77) << length;
    }
}

TEST_F(AllStatusTest, WithoutRecordsTheBodyGoesToTheStatusArea)
{
    uint8_t statusValue = 0;
    ASSERT_EQ(klcpKeyValPutStatusIoChannel(buf, 1), 209);
    // Change channel 0's status in the packet to 6 (pairs: 1001, 1002, 1004, 1005, 1003).
    const size_t statusValueAt = KLCP_HEADER_SIZE + 3 + 3 + 4 + 6 + 2;
    // 0x03EB is 1003. Stopping here if the order of pairs changes keeps the test from altering
    // some other value.
    ASSERT_EQ(buf[statusValueAt - 2], 0x03);
    ASSERT_EQ(buf[statusValueAt - 1], 0xEB);
    buf[statusValueAt] = 6;
    buf[208] = klcpChecksum(buf, 208);
    // With null records the same call hands the body to the key/value reader, so the result is
    // looked up in the store.
    EXPECT_EQ(klcpGetAllStatus(nullptr, nullptr, nullptr, buf), 0);
    rtsetGetKeyValue(1003, &statusValue, 1);
    EXPECT_EQ(statusValue, 6);
}

// A length field beyond the packet limit bounds no body: the status parsers refuse the
// packet rather than walk past its buffer.
TEST_F(AllStatusTest, LengthFieldBeyondThePacketLimitIsRefused)
{
    ASSERT_EQ(klcpKeyValPutStatusIoChannel(buf, 1), 209);
    for (unsigned length : {KLCP_MAX_PACKET_SIZE + 1u, 0xFFFFu}) {
        // Only the length field changes; the body is still the well-formed one that was just
        // built.
        buf[0] = static_cast<uint8_t>(length >> 8);
        buf[1] = static_cast<uint8_t>(length);
        EXPECT_EQ(klcpKeyValGetStatusIoChannel(buf), KLCP_ERR_MALFORMED) << length;
        EXPECT_EQ(klcpGetAllStatus(nullptr, nullptr, nullptr, buf), KLCP_ERR_MALFORMED) << length;
    }
}

TEST_F(AllStatusTest, KeyValueBuildersFromTheStatusArea)
{
    // One builder with the kind, packet length and first key it must produce.
    struct Case {
        uint16_t (*build)(uint8_t *, int);
        uint8_t getKind;
        uint16_t length;
        uint16_t firstKey;
    };
    const Case cases[] = {
        {klcpKeyValPutStatusIoChannel, ALLSTAT_IOCHANNEL_GET, 209, 1001},
        {klcpKeyValPutStatusSysErrors, ALLSTAT_SYSERRORS_GET, 75, 3181},
        {klcpKeyValPutStatusGsmInfo, ALLSTAT_GSMINFO_GET, 101, 6001},
        {klcpKeyValPutStatusCounters, ALLSTAT_COUNTERS_GET, 81, 4002},
    };
    for (const Case &c : cases) {
        for (int put : {0, 1}) {
            ASSERT_EQ(c.build(buf, put), c.length);
            EXPECT_EQ(klcpValidate(buf, c.length), 1);
            // Each PUT kind is numbered one above its GET kind, so the put argument can simply be
            // added.
            EXPECT_EQ(klcpGetAllStatusKind(buf), c.getKind + put);
            uint16_t first;
            getU16Be(buf + KLCP_HEADER_SIZE, &first);
            EXPECT_EQ(first, c.firstKey);
        }
    }
    ASSERT_EQ(klcpKeyValPutStatusCounters(buf, 0), 81);
    // The counters packet starts at 4002 and must not hold 4001 further on either.
    EXPECT_EQ(pairsOf(buf).count(4001), 0u);
}

TEST_F(AllStatusTest, StoredValuesTravel)
{
    // The error keys used in these tests follow 3001 + 2 * id for the id and the next number for
    // its active flag, so id 100 has 3201 and 3202.
    uint8_t id = 100, active = 1;
    rtsetSetKeyValue(3201, &id, 1);
    rtsetSetKeyValue(3202, &active, 1);
    char imei[18] = "123456789012345";
    rtsetSetKeyValue(6001, imei, 18);
    ASSERT_EQ(klcpKeyValPutStatusSysErrors(buf, 0), 75);
    auto pairs = pairsOf(buf);
    // Indexing the map with an absent key gives an empty vector, so a missing pair fails the
    // comparison too.
    EXPECT_EQ(pairs[3201], std::vector<uint8_t>{100});
    EXPECT_EQ(pairs[3202], std::vector<uint8_t>{1});
    ASSERT_EQ(klcpKeyValPutStatusGsmInfo(buf, 0), 101);
    pairs = pairsOf(buf);
    // The value travels at its full 18 bytes: 15 digits, then three zero bytes.
    std::vector<uint8_t> expected(imei, imei + 15);
    expected.insert(expected.end(), 3, 0);
    EXPECT_EQ(pairs[6001], expected);
}

TEST_F(AllStatusTest, UnitRecordsTravelIntoTheToolsStatusArea)
{
    IoChannelStatus ch[KLCP_IO_CHANNELS];
    SysErrorStatus err;
    GsmInfoStatus gsm;
    fillRecords(ch, err, gsm);
    // Both passes must give the same lengths and results; with scrambling off the unscramble step
    // still returns 0.
    for (int scrambled : {0, 1}) {
        klcpSetEncrypt(static_cast<uint8_t>(scrambled));
        uint16_t n = klcpKeyValPutIoChannelRecords(buf, ch, 1);
        ASSERT_EQ(n, 209);
        ASSERT_EQ(klcpUnscrambleIfEnabled(buf, n), 0);
        ASSERT_EQ(klcpValidate(buf, n), 1);
        EXPECT_EQ(klcpKeyValGetStatusIoChannel(buf), 0);

        n = klcpKeyValPutSysErrorRecord(buf, &err, 1);
        // Twelve errors with an id pair and a flag pair of 3 bytes each make 72 bytes, plus header
        // and checksum 81. The builder that reads the status area gives 75, one error fewer.
        ASSERT_EQ(n, 81);
        ASSERT_EQ(klcpUnscrambleIfEnabled(buf, n), 0);
        ASSERT_EQ(klcpValidate(buf, n), 1);
        EXPECT_EQ(klcpKeyValGetStatusSysErrors(buf), 0);

        n = klcpKeyValPutGsmInfoRecord(buf, &gsm, 1);
        ASSERT_EQ(n, 101);
        ASSERT_EQ(klcpUnscrambleIfEnabled(buf, n), 0);
        ASSERT_EQ(klcpValidate(buf, n), 1);
        EXPECT_EQ(klcpKeyValGetStatusGsmInfo(buf), 0);
    }
    // The counters packet below is parsed without an unscramble step, so it has to be built plain.
    klcpSetEncrypt(0);
    uint32_t pulses = 0;
    // Pulse counts do travel in this form. Channel 7 has its count at 1005 + 7 * 100 = 1705, and
    // fillRecords gave it 100000 + 7.
    rtsetGetKeyValue(1705, &pulses, 4);
    EXPECT_EQ(pulses, 100007u);
    uint8_t active = 0;
    rtsetGetKeyValue(3202, &active, 1);  // id 100, byte 1: active
    EXPECT_EQ(active, 1);
    rtsetGetKeyValue(3216, &active, 1);  // id 107, byte 3: inactive
    EXPECT_EQ(active, 0);
    char provider[16] = {};
    rtsetGetKeyValue(6004, provider, 16);
    EXPECT_STREQ(provider, "KPN");

    // The tool's request for counters reads them back from what arrived.
    ASSERT_EQ(klcpKeyValPutStatusCounters(buf, 0), 81);
    EXPECT_EQ(klcpKeyValGetStatusCounters(buf), 0);
}

TEST_F(AllStatusTest, UnknownErrorIdMakesTheRecordBuilderFail)
{
    SysErrorStatus err{};
    err.error[0] = 90;
    err.error[1] = 0x7F;  // id 127: no status key 3255
    // A length of 0 reports the failure; the valid id 90 in front does not lead to a partial
    // packet.
    EXPECT_EQ(klcpKeyValPutSysErrorRecord(buf, &err, 1), 0);
}
