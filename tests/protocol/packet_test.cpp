/*
 * Fixes the exact bytes of a packet and the rules for accepting one. The header is a big-endian
 * length, four address bytes, the type and, for most kinds, a subtype; a checksum byte closes the
 * packet and is counted in the length. Builders take the destination address and scrambling flag
 * from module state, which the fixture resets. The last tests need no such state: they cover the
 * byte helpers and the names used in the log.
 */
#include "protocol/klcpbytes.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcpdiscovery.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <vector>

namespace {

// Clears the stored address and the scrambling flag, which would otherwise change the bytes of
// packets built by later tests.
class PacketTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        klcpSetEncrypt(0);
        klcpSetDestIp(nullptr, 0);
    }
};

std::vector<uint8_t> bytes(const uint8_t *p, size_t n)
{
    return std::vector<uint8_t>(p, p + n);
}

// A packet of length L with a correct checksum.
std::vector<uint8_t> packetOfLength(unsigned length)
{
    // The 8 spare bytes leave room for the length field even when the length is 0 or 1, and make
    // the buffer larger than the stated length.
    std::vector<uint8_t> pkt(length + 8, 0x11);
    pkt[0] = static_cast<uint8_t>(length >> 8);
    pkt[1] = static_cast<uint8_t>(length);
    // A length of 0 has no last byte to hold a checksum.
    if (length > 0)
        pkt[length - 1] = klcpChecksum(pkt.data(), length - 1);
    return pkt;
}

} // namespace

TEST_F(PacketTest, RebootPacketToAUnitByteForByte)
{
    klcpSetDestIp(nullptr, inet_addr("192.168.1.20"));
    uint8_t buf[KLCP_MAX_PACKET_SIZE] = {};
    ASSERT_EQ(klcpBuildCommand(buf, CMD_REBOOT), 9);
    // The checksum is the low byte of the sum of the bytes before it: here they add up to 0x18C,
    // so 0x8C is sent.
    const std::vector<uint8_t> expected = {0x00, 0x09, 0x14, 0x01, 0xA8, 0xC0, 0x03, 0x03, 0x8C};
    EXPECT_EQ(bytes(buf, 9), expected);
    EXPECT_EQ(klcpValidate(buf, 9), 1);
}

TEST_F(PacketTest, DiscoverPacketByteForByte)
{
    klcpSetDestIp(nullptr, inet_addr("10.0.0.7"));  // the discover ignores it
    uint8_t buf[KLCP_MAX_PACKET_SIZE] = {};
    ASSERT_EQ(klcpBuildDiscover(buf, 0xC0A80105u), 12);
    // No subtype here: the address follows the type directly, high byte first. The sum 0x17B gives
    // the checksum 0x7B.
    const std::vector<uint8_t> expected = {0x00, 0x0C, 0x00, 0x00, 0x00, 0x00,
                                           0x01, 0xC0, 0xA8, 0x01, 0x05, 0x7B};
    EXPECT_EQ(bytes(buf, 12), expected);
}

TEST_F(PacketTest, DestinationAddressIsWrittenBigEndian)
{
    EXPECT_EQ(klcpSetDestIp(nullptr, inet_addr("10.0.0.7")), nullptr);
    uint8_t buf[KLCP_MAX_PACKET_SIZE] = {};
    klcpBuildCommand(buf, CMD_BEEP);
    // inet_addr keeps network order in memory, which a little-endian host reads as 0x0700000A.
    // Writing that number high byte first puts the address on the wire reversed.
    EXPECT_EQ(bytes(buf + 2, 4), (std::vector<uint8_t>{0x07, 0x00, 0x00, 0x0A}));
    EXPECT_EQ(klcpGetDestIp(buf), 0x0700000Au);
    uint8_t field[4] = {};
    EXPECT_EQ(klcpSetDestIp(field, 0xDEADBEEF), field + 4);  // writes, does not change it
    EXPECT_EQ(bytes(field, 4), (std::vector<uint8_t>{0x07, 0x00, 0x00, 0x0A}));
    // Still the first address, so the call that was given a buffer stored nothing.
    EXPECT_EQ(klcpGetModuleDestIp(), inet_addr("10.0.0.7"));
}

TEST_F(PacketTest, ValidationAtTheLengthLimits)
{
    struct Case {
        unsigned length;
        int valid;
    };
    // The smallest valid packet is 9 bytes, an 8-byte header and the checksum; the largest is 384.
    const Case cases[] = {{0, 0}, {1, 0}, {8, 0}, {9, 1}, {383, 1}, {384, 1}, {385, 0}, {65535, 0}};
    for (const Case &c : cases) {
        const auto pkt = packetOfLength(c.length);
        // The size passed is 8 more than the stated length, so the refusals are not caused by too
        // few bytes received.
        EXPECT_EQ(klcpValidate(pkt.data(), pkt.size()), c.valid) << "L=" << c.length;
    }
    EXPECT_EQ(klcpValidate(nullptr, 100), 0);
}

TEST_F(PacketTest, ValidationRefusesBadChecksumAndLengthBeyondTheBytesReceived)
{
    auto pkt = packetOfLength(50);
    EXPECT_EQ(klcpValidate(pkt.data(), 50), 1);
    // The length field still says 50, one more than the bytes received.
    EXPECT_EQ(klcpValidate(pkt.data(), 49), 0);
    // A single byte cannot even hold the length field.
    EXPECT_EQ(klcpValidate(pkt.data(), 1), 0);
    // Flips one bit of the checksum itself and leaves the other bytes alone.
    pkt[49] ^= 1;
    EXPECT_EQ(klcpValidate(pkt.data(), 50), 0);
}

TEST_F(PacketTest, ScrambledPacketRestoresAndValidates)
{
    klcpSetEncrypt(1);
    klcpSetDestIp(nullptr, inet_addr("192.168.1.20"));
    uint8_t buf[KLCP_MAX_PACKET_SIZE] = {};
    ASSERT_EQ(klcpBuildCommand(buf, CMD_REBOOT), 9);
    EXPECT_NE(bytes(buf, 9), (std::vector<uint8_t>{0x00, 0x09, 0x14, 0x01, 0xA8, 0xC0, 0x03, 0x03, 0x8C}));
    // The size given is that of the whole buffer, not 9, and the first nine bytes must still come
    // out as the plain packet.
    EXPECT_EQ(klcpUnscrambleIfEnabled(buf, 0, sizeof buf), 0);
    EXPECT_EQ(bytes(buf, 9), (std::vector<uint8_t>{0x00, 0x09, 0x14, 0x01, 0xA8, 0xC0, 0x03, 0x03, 0x8C}));
    EXPECT_EQ(klcpValidate(buf, 9), 1);
}

TEST_F(PacketTest, FinishRefusesARunningLengthThatDisagrees)
{
    uint8_t buf[32] = {};
    uint8_t *p = klcpBeginPacket(buf, TP_SETTINGS);
    // klcpBeginPacket stops after the type, so the subtype is written here as the eighth header
    // byte.
    p = putU8(p, GET_SYSTEM);
    p = putU16Be(p, 1005);
    p = putU8(p, 1);
    EXPECT_EQ(klcpFinishPacket(buf, p, 8 + 2 + 2), 0);  // 2-byte schema size, 1 byte written
    // The running length leaves out the checksum: 8 + 2 + 1 = 11 matches the bytes written, and
    // the finished packet is 12.
    EXPECT_EQ(klcpFinishPacket(buf, p, 8 + 2 + 1), 12);
    EXPECT_EQ(klcpValidate(buf, 12), 1);
}

TEST(KlcpBytes, HelpersInBothByteOrders)
{
    uint8_t buf[16] = {};
    // Each helper returns the position after what it wrote, so calls chain: 2 + 2 + 4 + 4 + 1 = 13
    // bytes.
    uint8_t *p = putU16Be(buf, 0x1234);
    p = putU16Le(p, 0x1234);
    p = putU32Be(p, 0xA1B2C3D4);
    p = putU32Le(p, 0xA1B2C3D4);
    p = putU8(p, 0x5A);
    EXPECT_EQ(p, buf + 13);
    EXPECT_EQ(bytes(buf, 13), (std::vector<uint8_t>{0x12, 0x34, 0x34, 0x12, 0xA1, 0xB2, 0xC3, 0xD4,
                                                    0xD4, 0xC3, 0xB2, 0xA1, 0x5A}));
    uint16_t a, b;
    uint32_t c, d;
    uint8_t e;
    const uint8_t *q = getU16Be(buf, &a);
    q = getU16Le(q, &b);
    q = getU32Be(q, &c);
    q = getU32Le(q, &d);
    q = getU8(q, &e);
    EXPECT_EQ(q, buf + 13);
    EXPECT_EQ(a, 0x1234);
    EXPECT_EQ(b, 0x1234);
    EXPECT_EQ(c, 0xA1B2C3D4u);
    EXPECT_EQ(d, 0xA1B2C3D4u);
    EXPECT_EQ(e, 0x5A);
    uint8_t dst[4] = {};
    const uint8_t src[4] = {1, 2, 3, 4};
    // 65538 modulo 65536 is 2, so two bytes are copied and dst[2] keeps its zero.
    EXPECT_EQ(putBytes(dst, src, 65536 + 2), dst + 2);  // n taken modulo 65536
    EXPECT_EQ(dst[1], 2);
    EXPECT_EQ(dst[2], 0);
}

// A number without an entry gives the UNKNOWN text of its group, not a null pointer. Two commands
// that have constants, CMD_SET_OUTPUT and CMD_RESET_PULSE_COUNTERS, are logged that way too.
TEST(KlcpNames, NamesForTheLog)
{
    EXPECT_STREQ(klcpTypeName(TP_ALL_STATUS), "TP_ALL_STATUS");
    EXPECT_STREQ(klcpTypeName(0), "TP_UNKNOWN");
    EXPECT_STREQ(klcpTypeName(8), "TP_UNKNOWN");
    EXPECT_STREQ(klcpCommandName(CMD_STOP_CONFIG), "CMD_STOP_CONFIG");
    EXPECT_STREQ(klcpCommandName(CMD_SET_OUTPUT), "CMD_UNKNOWN");
    EXPECT_STREQ(klcpCommandName(CMD_RESET_PULSE_COUNTERS), "CMD_UNKNOWN");
    EXPECT_STREQ(klcpCommandName(19), "CMD_UNKNOWN");
    EXPECT_STREQ(klcpSettingsKindName(PUT_MODEM), "PUT_MODEM");
    EXPECT_STREQ(klcpSettingsKindName(21), "ST_UNKNOWN");
    EXPECT_STREQ(klcpAllStatusKindName(ALLSTAT_COUNTERS_PUT), "ALLSTAT_COUNTERS_PUT");
    EXPECT_STREQ(klcpAllStatusKindName(11), "ALLSTAT_UNKNOWN");
}
