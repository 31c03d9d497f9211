// Dispatch of packets handed to the endpoint directly, the packet descriptions of the log,
// and the packet builders of the endpoint.
#include "klnbptestsupport.h"

#include "protocol/klcpdiscovery.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"

#include <QHostAddress>

namespace {

// A valid packet of the given type and subtype addressed to `to`, `size` bytes long.
QByteArray packet(const QString &to, uint8_t type, uint8_t subtype, int size = 9)
{
    // `size` must be at least 9: eight header bytes and the checksum. Extra bytes stay zero.
    QByteArray bytes(size, '\0');
    auto *p = reinterpret_cast<uint8_t *>(bytes.data());
    // The length goes in high byte first, so a size of 40 is stored as 0, 40.
    p[0] = uint8_t(size >> 8);
    p[1] = uint8_t(size);
    const quint32 address = inetValue(to);
    p[2] = uint8_t(address >> 24);
    p[3] = uint8_t(address >> 16);
    p[4] = uint8_t(address >> 8);
    p[5] = uint8_t(address);
    p[6] = type;
    p[7] = subtype;
    // The sum covers everything before the last byte, so it has to be written last. A byte changed
    // afterwards makes the packet invalid.
    p[size - 1] = klcpChecksum(p, size_t(size - 1));
    return bytes;
}

QByteArray offerPacket(const QString &to, uint8_t reachable)
{
    // klcpBuildOffer() takes no destination; it uses the one set here, which stays in force for
    // later builders until it is set again.
    klcpSetDestIp(nullptr, inetValue(to));
    uint8_t buf[KLCP_OFFER_SIZE];
    klcpBuildOffer(buf, QHostAddress(QStringLiteral("127.1.1.1")).toIPv4Address(), 0, 8, "loc", "serial", "KLQ8",
                   "02:00:00:00:00:09", reachable, 0);
    return QByteArray(reinterpret_cast<const char *>(buf), KLCP_OFFER_SIZE);
}

class DispatchTest : public KlnBpTest
{
protected:
    void SetUp() override
    {
        KlnBpTest::SetUp();
        // A failed ASSERT in the base SetUp() only leaves that function. Without this test the
        // endpoint would be created on a half-built fixture.
        if (!HasFatalFailure())
            createEndpoint();
    }
    // Takes the packet by value because the handler may change the buffer. Tests that look at the
    // changed bytes call messageHandler() themselves.
    int handle(QByteArray bytes)
    {
        return endpoint->messageHandler(reinterpret_cast<uint8_t *>(bytes.data()), bytes.size());
    }
};

TEST_F(DispatchTest, EachTypeGoesToItsSignal)
{
    LogCapture log;
    EXPECT_EQ(handle(packet(toolAddress, TP_RESPONSE, RESP_ACK)), 0);
    EXPECT_EQ(handle(packet(toolAddress, TP_SETTINGS, GET_SYSTEM)), 0);
    EXPECT_EQ(handle(packet(toolAddress, TP_ALL_STATUS, ALLSTAT_GET)), 0);
    EXPECT_EQ(handle(packet(toolAddress, TP_SW_UPDATE, UPD_VERIFY_CRC)), 0);
    // A discover or a command addressed to the tool is accepted with 0 as well, but adds nothing
    // to the recorded lists.
    EXPECT_EQ(handle(packet(toolAddress, TP_DISCOVER, 0)), 0);
    EXPECT_EQ(handle(packet(toolAddress, TP_COMMAND, CMD_BEEP)), 0);
    EXPECT_EQ(dispatched.responses.size(), 1);
    // Two entries, because TP_ALL_STATUS is delivered through the settings signal too. A receiver
    // must tell the two apart by the type in byte 6.
    ASSERT_EQ(dispatched.settings.size(), 2);
    EXPECT_EQ(uint8_t(dispatched.settings[1].at(6)), TP_ALL_STATUS);
    EXPECT_EQ(dispatched.updates.size(), 1);
    EXPECT_FALSE(log.contains("UNKNOWN"));
}

TEST_F(DispatchTest, UnknownTypesAreReported)
{
    for (uint8_t type : {uint8_t(0), uint8_t(8), uint8_t(255)}) {
        // A new capture for each type, so the message of an earlier pass cannot satisfy the check
        // for a later one. An unknown type is only logged; the result is still 0.
        LogCapture log;
        EXPECT_EQ(handle(packet(toolAddress, type, 1)), 0);
        EXPECT_TRUE(log.contains("KlnBp::messageHandler(): KLCP Type: UNKNOWN")) << int(type);
    }
    EXPECT_TRUE(dispatched.settings.isEmpty());
    EXPECT_TRUE(dispatched.responses.isEmpty());
}

TEST_F(DispatchTest, PacketsForAnotherAddressAreDroppedQuietly)
{
    LogCapture log;
    // Set by hand, so that the later check shows the handler clearing it: even a packet for
    // someone else ends the wait, although it is dropped with -1 and no log entry.
    endpoint->waitAck = true;
    EXPECT_EQ(handle(packet(catcherAddress, TP_RESPONSE, RESP_ACK)), -1);
    EXPECT_FALSE(endpoint->waitAck);
    EXPECT_TRUE(dispatched.responses.isEmpty());
    EXPECT_FALSE(log.contains("Package invalid"));
    // The discover of another tool carries destination 0.
    EXPECT_EQ(handle(packet(QStringLiteral("0.0.0.0"), TP_DISCOVER, 0)), -1);
}

TEST_F(DispatchTest, SenderOutsideTheSessionIsRefusedButOffersAreNot)
{
    endpoint->unitAddress = QHostAddress(unitAddress);
    QByteArray response = packet(toolAddress, TP_RESPONSE, RESP_ACK);
    EXPECT_EQ(endpoint->messageHandler(reinterpret_cast<uint8_t *>(response.data()), response.size(),
                                       QHostAddress(foreignAddress)),
              -1);
    EXPECT_TRUE(dispatched.responses.isEmpty());
    // Built afresh, since the handler works in the caller's buffer and the first call may have
    // changed it.
    response = packet(toolAddress, TP_RESPONSE, RESP_ACK);
    EXPECT_EQ(endpoint->messageHandler(reinterpret_cast<uint8_t *>(response.data()), response.size(),
                                       QHostAddress(unitAddress)),
              0);
    EXPECT_EQ(dispatched.responses.size(), 1);

    // The same foreign sender as above, and the session is still set, but an offer passes:
    // discovery has to find units other than the one in session.
    QByteArray offer = offerPacket(toolAddress, 1);
    EXPECT_EQ(endpoint->messageHandler(reinterpret_cast<uint8_t *>(offer.data()), offer.size(),
                                       QHostAddress(foreignAddress)),
              0);
    EXPECT_EQ(mainWindow->offers.size(), 1);
}

TEST_F(DispatchTest, UnreachableMarkStaysUntilTheNextDiscovery)
{
    // Reachable 0 sets the mark, and the following offer with reachable 1 does not remove it. With
    // several units answering one discovery, the order of their offers therefore does not matter.
    // No unit runs here, so the new discovery brings no third offer.
    EXPECT_EQ(handle(offerPacket(toolAddress, 0)), 0);
    EXPECT_TRUE(endpoint->staticKlInNw);
    EXPECT_EQ(handle(offerPacket(toolAddress, 1)), 0);
    EXPECT_TRUE(endpoint->staticKlInNw);
    endpoint->broadcastDiscovery();
    EXPECT_FALSE(endpoint->staticKlInNw);
    EXPECT_EQ(mainWindow->offers.size(), 2);
}

TEST_F(DispatchTest, OfferShorterThanItsLayoutIsDropped)
{
    LogCapture log;
    // Length field and checksum are right for 40 bytes, so the packet gets past the general checks
    // and is dropped only for being shorter than an offer. The result is 0 all the same.
    EXPECT_EQ(handle(packet(toolAddress, TP_OFFER, 0, 40)), 0);
    EXPECT_TRUE(mainWindow->offers.isEmpty());
    EXPECT_TRUE(log.contains("offer too short"));
}

TEST_F(DispatchTest, ScrambledPacketIsUnscrambledInPlace)
{
    klcpSetEncrypt(1);
    QByteArray bytes = packet(toolAddress, TP_RESPONSE, RESP_NACK);
    // QByteArray shares its data until one side writes. The data() call below detaches `bytes`, so
    // `plain` keeps the unscrambled packet.
    const QByteArray plain = bytes;
    klcpScrambleIfEnabled(reinterpret_cast<uint8_t *>(bytes.data()), size_t(bytes.size()));
    // If scrambling changed nothing, the comparisons below would hold without any unscrambling.
    ASSERT_NE(bytes, plain);
    EXPECT_EQ(endpoint->messageHandler(reinterpret_cast<uint8_t *>(bytes.data()), bytes.size()), 0);
    EXPECT_EQ(bytes, plain);
    ASSERT_EQ(dispatched.responses.size(), 1);
    EXPECT_EQ(dispatched.responses.first(), plain);
}

TEST_F(DispatchTest, NullOrNegativeInputIsInvalid)
{
    LogCapture log;
    endpoint->waitAck = true;
    // A null pointer with a plausible length and a real pointer with a negative length are both
    // refused before anything is read, logged once each, and end the wait for a reply.
    EXPECT_EQ(endpoint->messageHandler(nullptr, 20), -1);
    uint8_t byte = 0;
    EXPECT_EQ(endpoint->messageHandler(&byte, -5), -1);
    EXPECT_EQ(log.count("Package invalid"), 2);
    EXPECT_FALSE(endpoint->waitAck);
}

TEST(KlnBpDescriptions, PacketsAreDescribedByTypeAndSubtype)
{
    const struct
    {
        QByteArray bytes;
        const char *text;
    } cases[] = {
        {packet(QStringLiteral("192.168.1.10"), TP_SETTINGS, GET_SYSTEM), "destIp=167880896, TP_SETTINGS:GET_SYSTEM"},
        {packet(QStringLiteral("192.168.1.10"), TP_COMMAND, 13), "destIp=167880896, TP_COMMAND:CMD_UNKNOWN"},
        {packet(QStringLiteral("192.168.1.10"), TP_COMMAND, CMD_STOP_CONFIG),
         "destIp=167880896, TP_COMMAND:CMD_STOP_CONFIG"},
        {packet(QStringLiteral("0.0.0.0"), TP_OFFER, 5), "destIp=0, TP_OFFER:"},
        {packet(QStringLiteral("0.0.0.0"), TP_RESPONSE, RESP_ACK), "destIp=0, TP_RESPONSE:"},
        {packet(QStringLiteral("0.0.0.0"), TP_ALL_STATUS, ALLSTAT_COUNTERS_PUT),
         "destIp=0, TP_ALL_STATUS:ALLSTAT_COUNTERS_PUT"},
        {packet(QStringLiteral("0.0.0.0"), TP_ALL_STATUS, 11), "destIp=0, TP_ALL_STATUS:ALLSTAT_UNKNOWN"},
        {packet(QStringLiteral("0.0.0.0"), TP_SETTINGS, 0), "destIp=0, TP_SETTINGS:ST_UNKNOWN"},
        {packet(QStringLiteral("0.0.0.0"), 9, 1), "destIp=0, TP_UNKNOWN:"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KlnBp::describePacket(reinterpret_cast<const uint8_t *>(c.bytes.constData())), c.text);
    EXPECT_EQ(KlnBp::settingsKindName(PUT_MODEM), "PUT_MODEM");
    EXPECT_EQ(KlnBp::settingsKindName(21), "ST_UNKNOWN");
    EXPECT_EQ(KlnBp::commandName(14), "CMD_UNKNOWN");
    EXPECT_EQ(KlnBp::commandName(CMD_DHCP_RENEW), "CMD_DHCP_RENEW");
    EXPECT_EQ(KlnBp::tpTypeName(0), "TP_UNKNOWN");
    // Cut down to eight bits, this value would be TP_OFFER. The unknown name shows that the full
    // value is compared.
    EXPECT_EQ(KlnBp::tpTypeName(256 + TP_OFFER), "TP_UNKNOWN");
    EXPECT_EQ(KlnBp::allStatusKindName(0), "ALLSTAT_UNKNOWN");
}

TEST_F(DispatchTest, DiscoverNeedsTwelveBytes)
{
    uint8_t buf[16];
    int len = -1;
    // Twelve bytes are two for the length, four for the destination, one for the type, four for
    // the tool's address and one for the sum. With 11 the call fails and sets `len` to 0, not
    // leaving the old -1.
    EXPECT_FALSE(endpoint->createDiscover(buf, 11, &len, "127.1.2.3"));
    EXPECT_EQ(len, 0);
    EXPECT_TRUE(endpoint->createDiscover(buf, 12, &len, "127.1.2.3"));
    EXPECT_EQ(len, 12);
    EXPECT_EQ(klcpGetType(buf), TP_DISCOVER);
    EXPECT_EQ(klcpGetDestIp(buf), 0u);
    EXPECT_EQ(buf[7], 127);
    EXPECT_EQ(buf[10], 3);
}

TEST(KlnBpAddressPacket, LayoutWithFirstOctetsFirstAndSum)
{
    uint8_t buf[32];
    int len = -1;
    EXPECT_FALSE(KlnBp::createAddressPacket(buf, 20, &len, "1.2.3.4", "5.6.7.8", 7, 123, "9.10.11.12", 0x1234));
    EXPECT_EQ(len, 0);
    ASSERT_TRUE(KlnBp::createAddressPacket(buf, 21, &len, "1.2.3.4", "5.6.7.8", 7, 123, "9.10.11.12", 0x1234));
    ASSERT_EQ(len, 21);
    // The 20 bytes are the length (0, 21), a fixed 3, the first two addresses, the 7, 123 in two
    // bytes, the third address and 0x1234, high bytes first. The sum makes it 21, so a buffer of
    // 20 is refused above.
    const uint8_t expected[20] = {0, 21, 3, 1, 2, 3, 4, 5, 6, 7, 8, 7, 0, 123, 9, 10, 11, 12, 0x12, 0x34};
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(buf), 20),
              QByteArray(reinterpret_cast<const char *>(expected), 20));
    EXPECT_EQ(buf[20], klcpChecksum(buf, 20));
}

} // namespace
