/*
 * Checks the settings messages in both directions: builders read the store and write a packet of
 * key and value pairs, parsers take such a packet and write its values into the store. A
 * StoreImage supplies the store with its versioned table, fillAllSettings gives the real keys
 * distinctive values, and build trims a packet to the length the builder reports. Opening another
 * image switches the store for both directions, so packets and expected values must be taken
 * before the target image is opened. Written values need DbStoreInit(0) before packets carry them,
 * with the settings-changed flag as the tested exception.
 */
#include "protocol/settingsmessages.h"
#include "protocol/klcppacket.h"

#include "tests/support/storeimage.h"

#include <QMap>
#include <functional>

namespace {

typedef std::vector<uint8_t> Packet;

struct BuiltPacket {
    const char *name;
    Packet bytes;
};

// Settings groups that travel, each with its builder and parser.
struct GroupMessage {
    const char *name;
    // Returns the packet length, where 0 means there is nothing to send.
    std::function<int(uint8_t *)> build;
    std::function<int(uint8_t *)> parse;
};

// Gives 21 messages per version: six plain groups, one GPRS form, six call list halves and eight
// channels. Together they must cover the keys that travels() accepts, or the round trip finds a
// key missing in the copy.
std::vector<GroupMessage> groupMessages(int version)
{
    std::vector<GroupMessage> groups = {
        {"system", [](uint8_t *p) { return klcpKeyValPutSettingsSystem(p, 1); }, klcpKeyValGetSettingsSystem},
        {"ethernet", [](uint8_t *p) { return klcpKeyValPutSettingsEthernet(p, 1); }, klcpKeyValGetSettingsEthernet},
        {"server", [](uint8_t *p) { return klcpKeyValPutSettingsServer(p, 1); }, klcpKeyValGetSettingsServer},
        {"gsm", [](uint8_t *p) { return klcpKeyValPutSettingsGsm(p, 1); }, klcpKeyValGetSettingsGsm},
        {"sysinputs", [](uint8_t *p) { return klcpKeyValPutSettingsSysInputs(p, 1); },
         klcpKeyValGetSettingsSysInputs},
        {"modem", [](uint8_t *p) { return klcpKeyValPutSettingsModem(p, 1); }, klcpKeyValGetSettingsModem},
    };
    if (version > 4)
        groups.push_back(
            {"gprs", [](uint8_t *p) { return klcpKeyValPutSettingsGprs(p, 1); }, klcpKeyValGetSettingsGprs});
    else
        groups.push_back(
            {"gprs", [](uint8_t *p) { return klcpKeyValPutSettingsGprsV4(p, 1); }, klcpKeyValGetSettingsGprsV4});
    // A whole list of eight items does not fit in one packet, so each of the three lists goes out
    // as items 0 to 3 and items 4 to 7.
    for (uint8_t list = 0; list < 3; ++list) {
        for (uint8_t first : {0, 4}) {
            groups.push_back({"calllist",
                              [list, first](uint8_t *p) {
                                  return klcpKeyValPutSettingsCallList(p, list, first, first + 3, 1);
                              },
                              klcpKeyValGetSettingsCallList});
        }
    }
    for (uint8_t ch = 0; ch < 8; ++ch) {
        groups.push_back({"iochannel",
                          [ch](uint8_t *p) {
                              // The builder takes a pointer it may write through, so it gets a
                              // local copy and ch stays as captured.
                              uint8_t channel = ch;
                              return klcpKeyValPutSettingsIoChannel(p, &channel, 1);
                          },
                          [ch](uint8_t *p) {
                              // 0xEE is no channel number, so the check below passes only if the
                              // parser has written the channel it found in the packet.
                              uint8_t channel = 0xEE;
                              const int result = klcpKeyValGetSettingsIoChannel(p, &channel);
                              EXPECT_EQ(channel, ch);
                              return result;
                          }});
    }
    return groups;
}

// Settings keys that travel in the group packets: everything but markers, the fixed group
// and the channels' calibration keys.
bool travels(const SchemaEntry &row)
{
    if (row.type == FREE || row.key >= KEY_GRP_FIXED)
        return false;
    // A channel key is 5000 plus 100 per channel plus an offset: 5233 has offset 33 and travels,
    // 5234 has offset 34 and stays behind.
    const int offset = row.key % 100;
    const bool ioChannel = row.key > 5000 && row.key < 5800;
    return !(ioChannel && offset >= 34);
}

// A distinctive value for every key, of the key's schema size.
QByteArray valueFor(const SchemaEntry &row, int seed)
{
    QByteArray value(row.size, '\0');
    if (row.type <= UINT) {
        // The product wraps modulo 2^32 and spreads neighbouring keys apart; the final | 1 keeps
        // the low byte from being zero, so even a one-byte value differs from a zeroed one. Key
        // 3002 with seed 7 ends in 0x05A1. The row size must not exceed the 4 bytes of v.
        uint32_t v = (row.key * 2654435761u + seed) | 1u;
        memcpy(value.data(), &v, row.size); // host order, low bytes first
    } else if (row.type >= BIN_12) {
        for (int i = 0; i < row.size; ++i)
            value[i] = static_cast<char>(row.key + i * 7 + seed);
    } else {
        // At most row.size - 1 bytes are copied, which leaves a terminating zero in the
        // zero-filled value. The seed picks the repeated letter, 7 giving 'h', so fields long
        // enough to reach it differ between fills.
        const QByteArray text = QByteArray("v") + QByteArray::number(row.key) + QByteArray(40, 'a' + seed % 26);
        memcpy(value.data(), text.constData(), qMin(text.size(), row.size - 1));
    }
    return value;
}

// A failing ASSERT_GE leaves only this helper, not the calling test, which then goes on with a
// partly filled store.
void fillAllSettings(int seed)
{
    const uint16_t count = altSettingsGetSchemaCount();
    const SchemaEntry *table = altSettingsGetSchemaTable();
    for (uint16_t i = 0; i < count; ++i) {
        const SchemaEntry &row = table[i];
        if (row.type == FREE)
            continue;
        QByteArray value = valueFor(row, seed);
        ASSERT_GE(setKeyValue(row.key, value.data(), row.size), 0) << row.key;
    }
    // Commits the values written above; without this step the builders would not pick them up.
    DbStoreInit(0);
}

QMap<uint16_t, QByteArray> travellingValues()
{
    QMap<uint16_t, QByteArray> values;
    const uint16_t count = altSettingsGetSchemaCount();
    const SchemaEntry *table = altSettingsGetSchemaTable();
    for (uint16_t i = 0; i < count; ++i) {
        if (travels(table[i]))
            values.insert(table[i].key, storedBytes(table[i].key));
    }
    return values;
}

Packet build(const std::function<int(uint8_t *)> &builder, int *length = nullptr)
{
    // The 0xA5 fill keeps bytes that a builder skipped from passing for zeros. A result of 0 gives
    // an empty packet; a negative one must not occur, as the cast below would turn it into a huge
    // size.
    Packet packet(KLCP_MAX_PACKET_SIZE, 0xA5);
    const int l = builder(packet.data());
    if (length)
        *length = l;
    packet.resize(static_cast<size_t>(l));
    return packet;
}

// Pairs of a built packet: key and value bytes, with the widths of the installed table.
QMap<uint16_t, QByteArray> pairsOf(const Packet &packet, unsigned prefix)
{
    QMap<uint16_t, QByteArray> pairs;
    size_t pos = KLCP_HEADER_SIZE + prefix;
    // The loop needs at least three bytes from pos on, so the single checksum byte at the end is
    // not read as a key. The prefix is 3 for call lists, 1 for channels and 0 for the other
    // groups.
    while (pos + 2 < packet.size()) {
        const uint16_t key = static_cast<uint16_t>(packet[pos] << 8 | packet[pos + 1]);
        const SchemaEntry *row = key == KEY_GPRS_LOGIN || key == KEY_GPRS_PASSWD ? altSettingsGetGprsEntry(key)
                                                                                  : altSettingsGetEntry(key);
        // Without a row the width of the value is unknown, so the next pair cannot be found.
        if (!row)
            break;
        // QMap sorts by key and keeps one value per key, so neither packet order nor a repeated
        // key shows in the result.
        pairs.insert(key, QByteArray(reinterpret_cast<const char *>(&packet[pos + 2]), row->size));
        pos += 2 + row->size;
    }
    return pairs;
}

class SettingsVersions : public ::testing::TestWithParam<int>
{
protected:
    StoreImage m_image;
};

TEST_P(SettingsVersions, GroupPacketsHaveTheirLengths)
{
    const int version = GetParam();
    m_image.open(QStringLiteral("lengths.kls"), version);
    fillAllSettings(1);

    struct Expected {
        const char *name;
        std::function<int(uint8_t *)> build;
        int length;
    };
    uint8_t channel = 3;
    // A length counts 8 header bytes, the prefix if there is one, the pairs and 1 checksum byte.
    // The fixed group has 11 pairs: 8 + 11 * 2 key bytes + 69 value bytes + 1 = 100.
    const Expected expected[] = {
        {"system", [](uint8_t *p) { return klcpKeyValPutSettingsSystem(p, 1); }, version > 3 ? 317 : 218},
        {"ethernet", [](uint8_t *p) { return klcpKeyValPutSettingsEthernet(p, 0); }, 76},
        {"server", [](uint8_t *p) { return klcpKeyValPutSettingsServer(p, 1); }, version > 2 ? 187 : 184},
        {"calllist", [](uint8_t *p) { return klcpKeyValPutSettingsCallList(p, 2, 0, 3, 1); }, version > 1 ? 328 : 232},
        {"iochannel", [&channel](uint8_t *p) { return klcpKeyValPutSettingsIoChannel(p, &channel, 1); }, 240},
        {"sysinputs", [](uint8_t *p) { return klcpKeyValPutSettingsSysInputs(p, 1); }, 146},
        {"gprs", [](uint8_t *p) { return klcpKeyValPutSettingsGprs(p, 1); }, version > 4 ? 177 : 159},
        {"gprsv4", [](uint8_t *p) { return klcpKeyValPutSettingsGprsV4(p, 1); }, 159},
        {"gsm", [](uint8_t *p) { return klcpKeyValPutSettingsGsm(p, 1); }, version > 3 ? 57 : 51},
        {"modem", [](uint8_t *p) { return klcpKeyValPutSettingsModem(p, 0); }, version > 3 ? 173 : 106},
        {"fixed", [](uint8_t *p) { return klcpKeyValPutSettingsFixed(p, 0, "sw_dummy", "sp_dummy", 0, 0, 0); }, 100},
    };
    for (const Expected &e : expected) {
        int length = 0;
        const Packet packet = build(e.build, &length);
        EXPECT_EQ(length, e.length) << e.name << " version " << version;
        // A length of 0 leaves no packet to validate; the mismatch has already been reported
        // above.
        if (length > 0) {
            EXPECT_EQ(klcpValidate(packet.data(), packet.size()), 1) << e.name;
        }
    }
}

TEST_P(SettingsVersions, EveryGroupTravelsStoreToPacketToStoreUnchanged)
{
    const int version = GetParam();
    m_image.open(QStringLiteral("unit.kls"), version);
    fillAllSettings(version);
    // Taken now because storedBytes reads whichever image is open, and that changes further down.
    const QMap<uint16_t, QByteArray> expected = travellingValues();

    std::vector<Packet> packets;
    const std::vector<GroupMessage> groups = groupMessages(version);
    for (const GroupMessage &group : groups) {
        int length = 0;
        packets.push_back(build(group.build, &length));
        ASSERT_GT(length, 0) << group.name;
    }

    // From here on the parsers write into a different store, so a match below can come only from
    // the packets.
    m_image.open(QStringLiteral("copy.kls"), version);
    for (size_t i = 0; i < groups.size(); ++i)
        EXPECT_EQ(groups[i].parse(packets[i].data()), 0) << groups[i].name;
    DbStoreInit(0);

    const QMap<uint16_t, QByteArray> copied = travellingValues();
    ASSERT_EQ(copied.size(), expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // Two missing values would compare equal, so the source must be shown to hold something.
        EXPECT_FALSE(it.value().isEmpty()) << it.key();
        EXPECT_EQ(copied.value(it.key()).toHex(), it.value().toHex()) << "key " << it.key() << " version " << version;
    }
}

TEST_P(SettingsVersions, GetFormCarriesThePutPairsUnderItsOwnSubtype)
{
    m_image.open(QStringLiteral("forms.kls"), GetParam());
    fillAllSettings(3);
    const Packet get = build([](uint8_t *p) { return klcpKeyValPutSettingsModem(p, 0); });
    const Packet put = build([](uint8_t *p) { return klcpKeyValPutSettingsModem(p, 1); });
    ASSERT_EQ(get.size(), put.size());
    EXPECT_EQ(get[6], TP_SETTINGS);
    EXPECT_EQ(klcpGetSettingsKind(get.data()), GET_MODEM);
    EXPECT_EQ(klcpGetSettingsKind(put.data()), PUT_MODEM);
    // Skips the 8 header bytes, where the kind differs, and the checksum in the last byte. The
    // size check above keeps the second range inside put.
    EXPECT_TRUE(std::equal(get.begin() + 8, get.end() - 1, put.begin() + 8));
}

// Range leaves out its end, so the versions run from 1 to 5.
INSTANTIATE_TEST_SUITE_P(Versions, SettingsVersions, ::testing::Range(1, 6));

class SettingsMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A test that needs another version opens a new image and fills it again, because values
        // belong to the image they were written to.
        m_image.open(QStringLiteral("unit.kls"), 5);
        fillAllSettings(7);
    }

    StoreImage m_image;
};

TEST_F(SettingsMessages, ServerCarriesMqttKeepAliveFromVersionThree)
{
    m_image.open(QStringLiteral("v2.kls"), 2);
    fillAllSettings(2);
    Packet packet = build([](uint8_t *p) { return klcpKeyValPutSettingsServer(p, 1); });
    ASSERT_EQ(packet.size(), 184u);
    EXPECT_FALSE(pairsOf(packet, 0).contains(3007));

    m_image.open(QStringLiteral("v3.kls"), 3);
    fillAllSettings(3);
    packet = build([](uint8_t *p) { return klcpKeyValPutSettingsServer(p, 1); });
    // One pair more than in version 2: two key bytes and one value byte take 184 to 187. Key 3007
    // is 0x0BBF, so its bytes are 0x0B and 0xBF.
    ASSERT_EQ(packet.size(), 187u);
    // the last pair before the checksum: key 3007 and its one byte
    EXPECT_EQ(packet[packet.size() - 4], 3007 >> 8);
    EXPECT_EQ(packet[packet.size() - 3], 3007 & 0xFF);
}

TEST_F(SettingsMessages, PairsFollowTheGroupOrderWithBigEndianIntegers)
{
    const Packet packet = build([](uint8_t *p) { return klcpKeyValPutSettingsServer(p, 1); });
    // A vector keeps the packet order, which pairsOf would lose; key 3002 travels after 3004.
    std::vector<uint16_t> keys;
    size_t pos = KLCP_HEADER_SIZE;
    while (pos + 2 < packet.size()) {
        const uint16_t key = static_cast<uint16_t>(packet[pos] << 8 | packet[pos + 1]);
        keys.push_back(key);
        pos += 2 + altSettingsGetEntry(key)->size;
    }
    EXPECT_EQ(keys, (std::vector<uint16_t>{3001, 3003, 3004, 3002, 3005, 3006, 3007}));

    const uint16_t port = static_cast<uint16_t>(storedNumber(3002));
    // On a little-endian host the fixture's fill gives key 3002 the value 0x05A1, so the packet
    // must hold 0x05 and then 0xA1.
    const QByteArray wire = pairsOf(packet, 0).value(3002);
    EXPECT_EQ(static_cast<uint8_t>(wire[0]), port >> 8);
    EXPECT_EQ(static_cast<uint8_t>(wire[1]), port & 0xFF);
}

TEST_F(SettingsMessages, PacketsCarryCommittedValuesButTheNewestSettingsChangedFlag)
{
    const uint8_t committedAutoUpdate = static_cast<uint8_t>(storedNumber(1005));
    // No DbStoreInit follows these two writes, so both stay uncommitted. Adding 1, with wrapping
    // after 255, makes the new value differ from the committed one in any case.
    putU8Key(1005, static_cast<uint8_t>(committedAutoUpdate + 1));
    putU8Key(KEY_SETTINGS_CHANGED, 0x5A);
    const Packet packet = build([](uint8_t *p) { return klcpKeyValPutSettingsSystem(p, 1); });
    const QMap<uint16_t, QByteArray> pairs = pairsOf(packet, 0);
    EXPECT_EQ(pairs.value(1005), QByteArray(1, static_cast<char>(committedAutoUpdate)));
    EXPECT_EQ(pairs.value(KEY_SETTINGS_CHANGED), QByteArray(1, 0x5A));
}

TEST_F(SettingsMessages, CallListPacketsCarryTheirItems)
{
    int length = 0;
    const Packet packet = build([](uint8_t *p) { return klcpKeyValPutSettingsCallList(p, 1, 4, 7, 1); }, &length);
    ASSERT_EQ(length, 328);
    EXPECT_EQ(klcpGetSettingsKind(packet.data()), PUT_CALLLISTS);
    // The prefix holds the list, the first item and the last item, so the pairs start at byte 11.
    EXPECT_EQ(packet[8], 1);
    EXPECT_EQ(packet[9], 4);
    EXPECT_EQ(packet[10], 7);
    const QList<uint16_t> keys = pairsOf(packet, 3).keys();
    // Four items with three keys each: item 4 starts at 4100 + 4 * 3 + 1 = 4113, and item 7 ends
    // at 4124.
    ASSERT_EQ(keys.size(), 12);
    EXPECT_EQ(keys.first(), 4113);
    EXPECT_EQ(keys.last(), 4124);
}

TEST_F(SettingsMessages, CallListPrefixOutOfRangeOrTooLongIsNothingToSend)
{
    struct Case {
        uint8_t list, first, last;
    };
    // List 3 lies past the last list, first may not exceed last, and item 8 lies past item 7. Four
    // items make 328 bytes with 12 of overhead, 79 bytes an item, so all eight would need 644.
    const Case cases[] = {{3, 0, 3}, {0, 5, 4}, {0, 4, 8}, /* a whole list exceeds the packet limit */ {0, 0, 7}};
    for (const Case &c : cases) {
        // The 16 extra bytes stand guard behind the limit and show whether a builder writes too
        // far before it gives up.
        Packet packet(KLCP_MAX_PACKET_SIZE + 16, 0xA5);
        EXPECT_EQ(klcpKeyValPutSettingsCallList(packet.data(), c.list, c.first, c.last, 1), 0)
            << int(c.list) << " " << int(c.first) << " " << int(c.last);
        // nothing written past the packet limit
        for (size_t i = KLCP_MAX_PACKET_SIZE; i < packet.size(); ++i)
            ASSERT_EQ(packet[i], 0xA5) << i;
    }
}

TEST_F(SettingsMessages, IoChannelPacketsAndTheirChannelByte)
{
    uint8_t channel = 8;
    Packet packet(KLCP_MAX_PACKET_SIZE, 0);
    EXPECT_EQ(klcpKeyValPutSettingsIoChannel(packet.data(), &channel, 1), 0);

    channel = 2;
    packet = build([&channel](uint8_t *p) { return klcpKeyValPutSettingsIoChannel(p, &channel, 1); });
    ASSERT_EQ(packet.size(), 240u);
    EXPECT_EQ(packet[8], 2);
    const QList<uint16_t> keys = pairsOf(packet, 1).keys();
    EXPECT_EQ(keys.size(), 33);
    EXPECT_EQ(keys.first(), 5201);
    EXPECT_EQ(keys.last(), 5233);

    // the unit's side answers a GET in the request's own buffer
    packet.assign(KLCP_MAX_PACKET_SIZE, 0);
    packet[8] = 6;
    // Tells the builder to take the channel from byte 8 of the buffer and to report it through the
    // pointer. That byte has to be read before the answer overwrites the request.
    channel = KLCP_CHANNEL_FROM_BUFFER;
    EXPECT_EQ(klcpKeyValPutSettingsIoChannel(packet.data(), &channel, 0), 240);
    EXPECT_EQ(channel, 6);
    EXPECT_EQ(klcpGetSettingsKind(packet.data()), GET_IO_CHANNEL);
}

TEST_F(SettingsMessages, WidthDifferingFromTheSchemaSizeIsNothingToSend)
{
    std::vector<SchemaEntry> rows = tableWithoutKey(5, 0);
    for (SchemaEntry &row : rows) {
        if (row.key == 2010)
            row.size = 4; // the builder writes serverPort with 2 bytes
    }
    m_image.openWithTable(QStringLiteral("odd.kls"), rows.data(), static_cast<uint16_t>(rows.size()), 5);
    Packet packet(KLCP_MAX_PACKET_SIZE, 0);
    // One pair of the wrong width cancels the whole packet, while the GSM group, which does not
    // hold key 2010, is still built.
    EXPECT_EQ(klcpKeyValPutSettingsEthernet(packet.data(), 1), 0);
    EXPECT_GT(klcpKeyValPutSettingsGsm(packet.data(), 1), 0);
}

TEST_F(SettingsMessages, KeyMissingFromTheTableIsNothingToSend)
{
    // a schema type that claims version 4 keys under the version-3 table
    m_image.open(QStringLiteral("v3.kls"), 3);
    // The builder chooses its keys by schema type but finds them in the installed table. The GSM
    // group is longer from version 4 on, 57 bytes against 51, and the lookup of what was added
    // fails here.
    altSettingsSetSchemaType(4);
    Packet packet(KLCP_MAX_PACKET_SIZE, 0);
    EXPECT_EQ(klcpKeyValPutSettingsGsm(packet.data(), 1), 0);
}

TEST_F(SettingsMessages, ScrambledPacketsAreBuiltWhenTheFlagIsOn)
{
    const Packet plain = build([](uint8_t *p) { return klcpKeyValPutSettingsGsm(p, 1); });
    klcpSetEncrypt(1);
    const Packet scrambled = build([](uint8_t *p) { return klcpKeyValPutSettingsGsm(p, 1); });
    // The flag outlives the test, so it is cleared before the ASSERT below can return early.
    klcpSetEncrypt(0);
    ASSERT_EQ(plain.size(), scrambled.size());
    EXPECT_NE(plain, scrambled);
}

TEST_F(SettingsMessages, ParsersRefuseDamagedPackets)
{
    Packet packet = build([](uint8_t *p) { return klcpKeyValPutSettingsSystem(p, 1); });

    Packet badLength = packet;
    badLength[0] = 0x02; // 0x02xx: beyond the packet limit
    EXPECT_LT(klcpKeyValGetSettingsSystem(badLength.data()), 0);

    Packet tooShort = packet;
    // A length of 5 is less than the 8 header bytes.
    tooShort[0] = 0;
    tooShort[1] = 5;
    EXPECT_LT(klcpKeyValGetSettingsSystem(tooShort.data()), 0);
    EXPECT_LT(klcpKeyValGetSettingsIoChannel(tooShort.data(), nullptr), 0);

    // a length that cuts the last value in half
    Packet cut = packet;
    // The system packet has 317 bytes in version 5, so the shortened length is 297, written as
    // 0x01 and 0x29.
    const size_t cutLength = packet.size() - 20;
    cut[0] = static_cast<uint8_t>(cutLength >> 8);
    cut[1] = static_cast<uint8_t>(cutLength & 0xFF);
    EXPECT_EQ(klcpKeyValGetSettingsSystem(cut.data()), KLCP_ERR_MALFORMED);

    // an empty body
    Packet empty(KLCP_MIN_PACKET_SIZE, 0);
    // A packet without a pair is refused, not taken as a success with nothing to store.
    empty[1] = KLCP_MIN_PACKET_SIZE;
    EXPECT_EQ(klcpKeyValGetSettingsGsm(empty.data()), -1);

    EXPECT_LT(klcpKeyValGetSettingsSystem(nullptr), 0);
    // No result is checked here; the call only has to come back.
    klcpKeyValGetSettingsFixed(nullptr, 1);
}

// The fixed (production) group.
class FixedSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_image.open(QStringLiteral("fixed.kls"), 5);
        putU8Key(KEY_ALLOW_EDIT_FIXED, 1);
        putU8Key(KEY_SETTINGS_VERSION, 5);
        const uint8_t mac[6] = {0x02, 0x00, 0x11, 0xFF, 0xD0, 0x0A};
        ASSERT_GE(setKeyValue(KEY_MAC, const_cast<uint8_t *>(mac), 6), 0);
        putTextKey(KEY_SERIAL, "SN12345678");
        putTextKey(KEY_FIXED_HWTYPE, "KLT4401");
        putU16Key(KEY_VLKTYPE, 0x1234);
        putU8Key(KEY_FIXED_HWREVISION, 6);
        putU8Key(KEY_HWMODIFICATION, 2);
        putTextKey(KEY_SWVERSION, "1.2.3");
        putTextKey(KEY_SWSPECIAL, "ab");
        putU8Key(KEY_NEW_SW_AVAILABLE, 1);
        DbStoreInit(0);
    }

    static QMap<uint16_t, QByteArray> fixedValues()
    {
        QMap<uint16_t, QByteArray> values;
        // Relies on the fixed keys being consecutive numbers, from allow-edit to new-software.
        for (uint16_t key = KEY_ALLOW_EDIT_FIXED; key <= KEY_NEW_SW_AVAILABLE; ++key)
            values.insert(key, storedBytes(key));
        return values;
    }

    StoreImage m_image;
};

TEST_F(FixedSettings, GetFixedCarriesItsArgumentsAndTheStoredIdentity)
{
    const Packet packet = build(
        [](uint8_t *p) { return klcpKeyValPutSettingsFixed(p, 0, "sw_dummy", "sp_dummy", 0, 0, 0); });
    ASSERT_EQ(packet.size(), 100u);
    EXPECT_EQ(klcpGetSettingsKind(packet.data()), GET_FIXED);
    const QMap<uint16_t, QByteArray> pairs = pairsOf(packet, 0);
    ASSERT_EQ(pairs.size(), 11);
    // The store holds 1, 5 and 1 for these three keys, so the zeros show that a GET does not take
    // them from there.
    EXPECT_EQ(pairs.value(KEY_ALLOW_EDIT_FIXED), QByteArray(1, '\0'));
    EXPECT_EQ(pairs.value(KEY_SETTINGS_VERSION), QByteArray(1, '\0'));
    EXPECT_EQ(pairs.value(KEY_NEW_SW_AVAILABLE), QByteArray(1, '\0'));
    EXPECT_EQ(pairs.value(KEY_MAC), QByteArray::fromHex("020011ffd00a"));
    EXPECT_EQ(pairs.value(KEY_SERIAL), storedBytes(KEY_SERIAL));
    EXPECT_EQ(pairs.value(KEY_FIXED_HWTYPE), storedBytes(KEY_FIXED_HWTYPE));
    EXPECT_EQ(pairs.value(KEY_VLKTYPE), QByteArray::fromHex("1234"));
    // The field is 17 bytes wide, so 8 characters are followed by 9 zeros. The special text below
    // has a 5-byte field, which holds its first 5 characters and no terminator.
    EXPECT_EQ(pairs.value(KEY_SWVERSION), QByteArray("sw_dummy") + QByteArray(9, '\0'));
    EXPECT_EQ(pairs.value(KEY_SWSPECIAL), QByteArray("sp_du"));
}

TEST_F(FixedSettings, GetFixedCutsItsTexts)
{
    const Packet packet = build([](uint8_t *p) {
        return klcpKeyValPutSettingsFixed(p, 0, "a-version-text-longer-than-17", "sp", 1, 4, 1);
    });
    ASSERT_EQ(packet.size(), 100u);
    const QMap<uint16_t, QByteArray> pairs = pairsOf(packet, 0);
    // The last argument is 1, yet a GET carries 0 for allow-edit.
    EXPECT_EQ(pairs.value(KEY_ALLOW_EDIT_FIXED), QByteArray(1, '\0'));
    EXPECT_EQ(pairs.value(KEY_SETTINGS_VERSION), QByteArray(1, 4));
    EXPECT_EQ(pairs.value(KEY_NEW_SW_AVAILABLE), QByteArray(1, 1));
    EXPECT_EQ(pairs.value(KEY_SWVERSION), QByteArray("a-version-text-lo"));
    // The explicit length is needed, since a plain literal would end at its first zero.
    EXPECT_EQ(pairs.value(KEY_SWSPECIAL), QByteArray("sp\0\0\0", 5));
}

TEST_F(FixedSettings, PutFixedCarriesAllowEditAndTheStoredValues)
{
    const Packet packet = build([](uint8_t *p) { return klcpKeyValPutSettingsFixed(p, 1, "x", "y", 9, 9, 0); });
    ASSERT_EQ(packet.size(), 100u);
    EXPECT_EQ(klcpGetSettingsKind(packet.data()), PUT_FIXED);
    const QMap<uint16_t, QByteArray> pairs = pairsOf(packet, 0);
    // Only allow-edit comes from the arguments in this form, 0 against the stored 1; the texts and
    // the 9s give way to the stored values.
    EXPECT_EQ(pairs.value(KEY_ALLOW_EDIT_FIXED), QByteArray(1, '\0'));
    EXPECT_EQ(pairs.value(KEY_SETTINGS_VERSION), QByteArray(1, 5));
    EXPECT_EQ(pairs.value(KEY_SWVERSION), storedBytes(KEY_SWVERSION));
    EXPECT_EQ(pairs.value(KEY_NEW_SW_AVAILABLE), QByteArray(1, 1));
}

struct WriteAllowCase {
    uint8_t reportedAllowEdit;
    int writeAllow;
    bool stored;
};

class FixedWriteAllow : public FixedSettings, public ::testing::WithParamInterface<WriteAllowCase> {};

TEST_P(FixedWriteAllow, ReplyIsStoredOnlyWhenWritingIsAllowed)
{
    const WriteAllowCase c = GetParam();
    const uint8_t allowEdit = c.reportedAllowEdit;
    const Packet reply =
        build([allowEdit](uint8_t *p) { return klcpKeyValPutSettingsFixed(p, 1, "", "", 0, 0, allowEdit); });
    QMap<uint16_t, QByteArray> sent = fixedValues();
    // fixedValues reads the store, where allow-edit is 1, but the reply carries the value of the
    // case, so the expectation is adjusted to it.
    sent[KEY_ALLOW_EDIT_FIXED] = QByteArray(1, static_cast<char>(allowEdit));

    m_image.open(QStringLiteral("blank.kls"), 5);
    klcpKeyValGetSettingsFixed(reply.data(), c.writeAllow);
    DbStoreInit(0);
    const QMap<uint16_t, QByteArray> stored = fixedValues();
    for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
        // A refused reply must leave all the fixed keys empty, allow-edit included.
        if (c.stored)
            EXPECT_EQ(stored.value(it.key()).toHex(), it.value().toHex()) << it.key();
        else
            EXPECT_TRUE(stored.value(it.key()).isEmpty()) << it.key();
    }
}

// Either condition is enough: a reply that reports allow-edit 1, or a caller that passes
// writeAllow 1. Only when both are 0 is nothing stored.
INSTANTIATE_TEST_SUITE_P(Rules, FixedWriteAllow,
                         ::testing::Values(WriteAllowCase{0, 0, false}, WriteAllowCase{0, 1, true},
                                           WriteAllowCase{1, 0, true}, WriteAllowCase{1, 1, true}));

TEST_F(FixedSettings, ReplyWalkStopsAtAKeyItCannotDelimit)
{
    Packet reply = build([](uint8_t *p) { return klcpKeyValPutSettingsFixed(p, 1, "", "", 0, 0, 1); });
    // The key sits at 8 header bytes plus two pairs of 3 bytes, which is offset 14. It changes
    // from 0xFDEB to 0xFF00.
    reply[14] = 0xFF; // the third pair's key (65003) becomes one no table holds
    reply[15] = 0x00;
    m_image.open(QStringLiteral("blank.kls"), 5);
    klcpKeyValGetSettingsFixed(reply.data(), 1);
    DbStoreInit(0);
    // Pairs ahead of the unknown key stay stored; nothing is rolled back.
    EXPECT_EQ(storedBytes(KEY_SETTINGS_VERSION), QByteArray(1, 5));
    EXPECT_TRUE(storedBytes(KEY_MAC).isEmpty());
    EXPECT_TRUE(storedBytes(KEY_SERIAL).isEmpty());
}

TEST_F(FixedSettings, ReplyParsingLeavesThePacketAsReceived)
{
    Packet reply = build([](uint8_t *p) { return klcpKeyValPutSettingsFixed(p, 1, "", "", 0, 0, 1); });
    // Integers are big-endian in the packet and in host order in the store, so a parser that
    // swapped them in place would be noticed here.
    const Packet before = reply;
    klcpKeyValGetSettingsFixed(reply.data(), 1);
    EXPECT_EQ(reply, before);
}

} // namespace
