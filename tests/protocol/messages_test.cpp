/*
 * Builds each kind of message, passes it through the receive steps and parses it again, once plain
 * and once scrambled. The scrambling flag and the destination address are module state, set before
 * each of these tests and cleared after it. A second group frames packets with a good checksum but
 * a wrong length or kind and checks that the parsers refuse them and leave their outputs as they
 * were.
 */
#include "protocol/klcpbytes.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcpdiscovery.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"
#include "protocol/klcpupdate.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string.h>
#include <string>
#include <vector>

namespace {

// Every message test runs with scrambling off and on: the receiving side unscrambles
// and validates before it parses, as the endpoint does.
class MessagesTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        klcpSetEncrypt(static_cast<uint8_t>(GetParam()));
        // With a null buffer the call only stores the address that later builders put in the
        // header.
        klcpSetDestIp(nullptr, inet_addr("127.0.0.9"));
    }
    void TearDown() override
    {
        klcpSetEncrypt(0);
        klcpSetDestIp(nullptr, 0);
    }
    // The receive path: unscramble in place, validate against the bytes received.
    static bool receive(uint8_t *pkt, size_t size)
    {
        // Validation reads the length and checksum, which make sense only once the packet is
        // plain, so the order matters. A failed unscramble skips it.
        return klcpUnscrambleIfEnabled(pkt, size) == 0 && klcpValidate(pkt, size) == 1;
    }
    uint8_t buf[KLCP_MAX_PACKET_SIZE + 16] = {};
};

} // namespace

TEST_P(MessagesTest, DiscoverBothSides)
{
    const uint16_t n = klcpBuildDiscover(buf, 0x7F000001u);
    ASSERT_EQ(n, KLCP_DISCOVER_SIZE);
    ASSERT_TRUE(receive(buf, n));
    EXPECT_EQ(klcpGetType(buf), TP_DISCOVER);
    // A discover carries destination 0 although SetUp stored an address.
    EXPECT_EQ(klcpGetDestIp(buf), 0u);
    uint32_t tool = 0;
    ASSERT_EQ(klcpParseDiscover(buf, &tool), 0);
    EXPECT_EQ(tool, 0x7F000001u);
}

TEST_P(MessagesTest, OfferBothSides)
{
    // Addresses go in as numbers and come out as dotted text. The web port is not an argument; the
    // builder supplies it.
    const uint16_t n = klcpBuildOffer(buf, 0x7F000002u, 0x7F000003u, 0x28, "Pumping station 4",
                                      "KL0012345678", "KLQ-8", "02:00:11:ff:d0:0a", 1, 7);
    ASSERT_EQ(n, KLCP_OFFER_SIZE);
    ASSERT_TRUE(receive(buf, n));
    // Each size includes the closing NUL; 16 holds the longest dotted IPv4 address.
    char ip[16], ip2[16], location[48], serial[13], type[21], mac[30];
    uint16_t port = 0;
    uint8_t reachable = 0, pwd = 0, status = 0;
    ASSERT_EQ(klcpParseOffer(buf, ip, ip2, location, serial, type, mac, &port, &reachable, &pwd, &status), 0);
    EXPECT_STREQ(ip, "127.0.0.2");
    EXPECT_STREQ(ip2, "127.0.0.3");
    EXPECT_STREQ(location, "Pumping station 4");
    EXPECT_STREQ(serial, "KL0012345678");
    EXPECT_STREQ(type, "KLQ-8");
    EXPECT_STREQ(mac, "02:00:11:ff:d0:0a");
    EXPECT_EQ(port, KLCP_OFFER_WEB_PORT);
    EXPECT_EQ(reachable, 1);
    EXPECT_EQ(pwd, 1);  // any non-zero becomes 1
    EXPECT_EQ(status, 0x28);
}

TEST_P(MessagesTest, OfferTextsAreCutAndAlwaysEnded)
{
    // Longer than any text field of the offer, so every one of them has to be cut.
    const std::string longText(60, 'x');
    klcpBuildOffer(buf, 1, 2, 3, longText.c_str(), longText.c_str(), longText.c_str(),
                   longText.c_str(), 0, 0);
    ASSERT_TRUE(receive(buf, KLCP_OFFER_SIZE));
    // A unit may fill a field to its end without a NUL.
    klcpSetEncrypt(0);
    // Overwrites the whole location field, bytes 16 to 63. The buffer can be edited directly
    // because receive left it plain.
    memset(buf + 16, 'L', 48);
    buf[KLCP_OFFER_SIZE - 1] = klcpChecksum(buf, KLCP_OFFER_SIZE - 1);
    char ip[16], ip2[16], location[48], serial[13], type[21], mac[30];
    uint16_t port;
    uint8_t reachable, pwd, status;
    ASSERT_EQ(klcpParseOffer(buf, ip, ip2, location, serial, type, mac, &port, &reachable, &pwd, &status), 0);
    // The parser keeps 47 of the 48 characters to make room for the NUL.
    EXPECT_EQ(std::string(location), std::string(47, 'L'));
    EXPECT_EQ(strlen(serial), 12u);
    EXPECT_EQ(strlen(type), 20u);
    EXPECT_EQ(strlen(mac), 29u);
}

TEST_P(MessagesTest, CommandAndResponseBothSides)
{
    // The same buffer is reused, so each build must replace what the last receive left in it.
    for (uint8_t cmd : {CMD_REBOOT, CMD_START_CONFIG, CMD_STOP_CONFIG, CMD_PROG_SETTINGS}) {
        ASSERT_EQ(klcpBuildCommand(buf, cmd), KLCP_COMMAND_SIZE);
        ASSERT_TRUE(receive(buf, KLCP_COMMAND_SIZE));
        EXPECT_EQ(klcpGetType(buf), TP_COMMAND);
        EXPECT_EQ(klcpGetCommand(buf), cmd);
    }
    ASSERT_EQ(klcpBuildResponse(buf, RESP_ACK_PUT_FIXED), KLCP_RESPONSE_SIZE);
    ASSERT_TRUE(receive(buf, KLCP_RESPONSE_SIZE));
    EXPECT_EQ(klcpGetType(buf), TP_RESPONSE);
    EXPECT_EQ(klcpGetResponseCode(buf), RESP_ACK_PUT_FIXED);
}

TEST_P(MessagesTest, TemporaryCodeBothSides)
{
    // Six digits padded with zeros to the fixed 12 bytes of the code field.
    const uint8_t plain[12] = {'8', '3', '7', '1', '0', '2', 0, 0, 0, 0, 0, 0};
    uint8_t code[12];
    // The builder scrambles its argument in place, so it gets a copy and plain stays available for
    // comparison.
    memcpy(code, plain, sizeof code);
    ASSERT_EQ(klcpBuildSendTempPwd(buf, code), KLCP_TEMPPWD_SIZE);
    EXPECT_NE(0, memcmp(code, plain, 12));  // the caller's code is left scrambled
    ASSERT_TRUE(receive(buf, KLCP_TEMPPWD_SIZE));
    // The code has a scrambling of its own, present even when packet scrambling is off. Receiving
    // the packet removes only the outer one, so the field still equals the caller's scrambled
    // copy.
    EXPECT_EQ(0, memcmp(buf + 8, code, 12));
    const uint8_t flag = klcpGetEncrypt();
    uint8_t received[12] = {};
    ASSERT_EQ(klcpGetTempPwd(received, buf), 0);
    EXPECT_EQ(0, memcmp(received, plain, 12));
    // Recovering the code must leave the module's flag as it was, or later packets would be
    // handled in the wrong mode.
    EXPECT_EQ(klcpGetEncrypt(), flag);
}

TEST_P(MessagesTest, CliCommandBothSides)
{
    // A writable array rather than a literal, because the builder may shorten the text in place.
    char text[64] = "dbs list";
    ASSERT_EQ(klcpBuildCliCommand(buf, text), KLCP_CLI_COMMAND_SIZE);
    ASSERT_TRUE(receive(buf, KLCP_CLI_COMMAND_SIZE));
    char field[KLCP_CLI_FIELD_SIZE];
    ASSERT_EQ(klcpParseCliCommand(buf, field), 0);
    EXPECT_STREQ(field, "dbs list");

    // The 45 characters are cut to 40, both in the caller's array and in the packet.
    std::string longText(45, 'c');
    strcpy(text, longText.c_str());
    ASSERT_EQ(klcpBuildCliCommand(buf, text), KLCP_CLI_COMMAND_SIZE);
    EXPECT_EQ(strlen(text), 40u);  // the caller's text is shortened
    ASSERT_TRUE(receive(buf, KLCP_CLI_COMMAND_SIZE));
    ASSERT_EQ(klcpParseCliCommand(buf, field), 0);
    EXPECT_EQ(std::string(field), std::string(40, 'c'));
}

TEST_P(MessagesTest, SetOutputBothSides)
{
    ASSERT_EQ(klcpBuildSetOutput(buf, 3, 1), KLCP_SET_OUTPUT_SIZE);
    ASSERT_TRUE(receive(buf, KLCP_SET_OUTPUT_SIZE));
    uint8_t output = 0, value = 0;
    ASSERT_EQ(klcpParseSetOutput(buf, &output, &value), 0);
    EXPECT_EQ(output, 3);
    EXPECT_EQ(value, 1);
}

TEST_P(MessagesTest, UpdateStepsBothSides)
{
    ASSERT_EQ(klcpBuildUpdEraseImg(buf), KLCP_UPD_STEP_SIZE);
    ASSERT_TRUE(receive(buf, KLCP_UPD_STEP_SIZE));
    EXPECT_EQ(klcpGetUpdateStep(buf), UPD_ERASE_IMG);
    ASSERT_EQ(klcpBuildUpdActivateImg(buf), KLCP_UPD_STEP_SIZE);
    ASSERT_TRUE(receive(buf, KLCP_UPD_STEP_SIZE));
    EXPECT_EQ(klcpGetUpdateStep(buf), UPD_ACTIVATE_IMG);

    // An empty block, a partial one and the largest allowed.
    for (uint16_t n : {uint16_t(0), uint16_t(10), uint16_t(256)}) {
        KlcpUpdBlock block{};
        block.blockNr = 77;
        block.n = n;
        // The same CRC goes with three different payloads and still parses, so these calls carry
        // it without comparing it to the data.
        block.crc = 0xBEEF;
        for (unsigned i = 0; i < n; ++i)
            block.data[i] = static_cast<uint8_t>(i * 7);
        const uint16_t length = klcpBuildUpdWriteBlk(buf, &block);
        // Only the n used bytes are sent, not the whole data array: 10 bytes make a packet of 25,
        // and 256 make 271.
        ASSERT_EQ(length, n + 15u);
        ASSERT_TRUE(receive(buf, length));
        KlcpUpdBlock parsed{};
        ASSERT_EQ(klcpParseUpdWriteBlk(buf, &parsed), 0);
        EXPECT_EQ(parsed.blockNr, 77);
        EXPECT_EQ(parsed.n, n);
        EXPECT_EQ(parsed.crc, 0xBEEF);
        EXPECT_EQ(0, memcmp(parsed.data, block.data, n));
    }
    KlcpUpdBlock tooBig{};
    tooBig.n = 257;
    // One byte over the limit gives length 0 instead of a truncated block.
    EXPECT_EQ(klcpBuildUpdWriteBlk(buf, &tooBig), 0);

    // 123456 does not fit in 16 bits, so a length field cut to two bytes would fail here.
    ASSERT_EQ(klcpBuildUpdVerifyCrc(buf, 123456, 0x1D0F), KLCP_UPD_VERIFY_SIZE);
    ASSERT_TRUE(receive(buf, KLCP_UPD_VERIFY_SIZE));
    uint32_t length = 0;
    uint16_t crc = 0;
    ASSERT_EQ(klcpParseUpdVerifyCrc(buf, &length, &crc), 0);
    EXPECT_EQ(length, 123456u);
    EXPECT_EQ(crc, 0x1D0F);
}

INSTANTIATE_TEST_SUITE_P(ScramblingOffAndOn, MessagesTest, ::testing::Values(0, 1));

namespace {

// A validated packet of the given type, subtype and length (checksum correct).
std::vector<uint8_t> framed(uint8_t type, uint8_t subtype, unsigned length)
{
    // The buffer has the full packet size whatever length is stated. A parser reading beyond a
    // short packet would find zeros there and still be inside the vector.
    std::vector<uint8_t> pkt(KLCP_MAX_PACKET_SIZE, 0);
    pkt[0] = static_cast<uint8_t>(length >> 8);
    pkt[1] = static_cast<uint8_t>(length);
    pkt[6] = type;
    pkt[7] = subtype;
    // Needs a length of at least 9, or the checksum would overwrite the type or subtype.
    pkt[length - 1] = klcpChecksum(pkt.data(), length - 1);
    return pkt;
}

// Selects the parser to call, since their signatures differ too much for one function pointer.
enum class Parser { Discover, Offer, TempPwd, Cli, SetOutput, WriteBlk, VerifyCrc };

// A discover has no subtype: its address starts at byte 7, so the subtype given for it is really
// the first address byte.
struct ShortCase {
    Parser parser;
    uint8_t type;
    uint8_t subtype;
    unsigned length;
};

class ShortPacketTest : public ::testing::TestWithParam<ShortCase> {};

} // namespace

// Each parser refuses a packet shorter than its layout, or of another kind, and writes
// nothing into its outputs.
TEST_P(ShortPacketTest, ParserRefusesAndLeavesOutputs)
{
    const ShortCase &c = GetParam();
    auto pkt = framed(c.type, c.subtype, c.length);
    // The packet passes the general check, so a refusal below comes from the parser's own test of
    // kind and length.
    ASSERT_EQ(klcpValidate(pkt.data(), c.length), 1);
    // Starting from 0 makes a case that sets no result fail the final check.
    int result = 0;
    switch (c.parser) {
    case Parser::Discover: {
        uint32_t ip = 0xAAAAAAAA;
        result = klcpParseDiscover(pkt.data(), &ip);
        EXPECT_EQ(ip, 0xAAAAAAAAu);
        break;
    }
    case Parser::Offer: {
        // The outputs get recognisable values before the call, here and in the other cases, so
        // that a partial write would show.
        char ip[16] = "-", ip2[16] = "-", loc[48] = "-", ser[13] = "-", typ[21] = "-", mac[30] = "-";
        uint16_t port = 1;
        uint8_t r = 2, p = 3, s = 4;
        result = klcpParseOffer(pkt.data(), ip, ip2, loc, ser, typ, mac, &port, &r, &p, &s);
        EXPECT_STREQ(loc, "-");
        EXPECT_STREQ(ip, "-");
        EXPECT_EQ(port, 1);
        break;
    }
    case Parser::TempPwd: {
        uint8_t code[12] = {7};
        result = klcpGetTempPwd(code, pkt.data());
        EXPECT_EQ(code[0], 7);
        break;
    }
    case Parser::Cli: {
        char text[KLCP_CLI_FIELD_SIZE] = "-";
        result = klcpParseCliCommand(pkt.data(), text);
        EXPECT_STREQ(text, "-");
        break;
    }
    case Parser::SetOutput: {
        uint8_t o = 9, v = 9;
        result = klcpParseSetOutput(pkt.data(), &o, &v);
        EXPECT_EQ(o, 9);
        break;
    }
    case Parser::WriteBlk: {
        KlcpUpdBlock block{};
        block.n = 99;
        result = klcpParseUpdWriteBlk(pkt.data(), &block);
        EXPECT_EQ(block.n, 99);
        break;
    }
    case Parser::VerifyCrc: {
        uint32_t length = 5;
        uint16_t crc = 5;
        result = klcpParseUpdVerifyCrc(pkt.data(), &length, &crc);
        EXPECT_EQ(length, 5u);
        break;
    }
    }
    EXPECT_EQ(result, -1);
}

// Most parsers get a packet one byte short and one of another type or subtype. For a write block
// 14 is below the 15 bytes of an empty block, and 272 is one above the 271 of a full one.
INSTANTIATE_TEST_SUITE_P(
    EveryFixedLayout, ShortPacketTest,
    ::testing::Values(ShortCase{Parser::Discover, TP_DISCOVER, 0, 11},
                      ShortCase{Parser::Discover, TP_OFFER, 0, 12},
                      ShortCase{Parser::Offer, TP_OFFER, 0, 132},
                      ShortCase{Parser::Offer, TP_OFFER, 0, 9},
                      ShortCase{Parser::Offer, TP_COMMAND, CMD_BEEP, 133},
                      ShortCase{Parser::TempPwd, TP_COMMAND, CMD_SEND_TEMPPWD, 20},
                      ShortCase{Parser::TempPwd, TP_COMMAND, CMD_BEEP, 21},
                      ShortCase{Parser::Cli, TP_COMMAND, CMD_CLI_COMMAND, 49},
                      ShortCase{Parser::Cli, TP_RESPONSE, CMD_CLI_COMMAND, 50},
                      ShortCase{Parser::SetOutput, TP_COMMAND, CMD_SET_OUTPUT, 10},
                      ShortCase{Parser::WriteBlk, TP_SW_UPDATE, UPD_WRITE_BLK, 14},
                      ShortCase{Parser::WriteBlk, TP_SW_UPDATE, UPD_WRITE_BLK, 272},
                      ShortCase{Parser::WriteBlk, TP_SW_UPDATE, UPD_VERIFY_CRC, 20},
                      ShortCase{Parser::VerifyCrc, TP_SW_UPDATE, UPD_VERIFY_CRC, 14}));
