// Discovery against the simulated unit: the broadcast, the offer and what the main window
// receives of it.
#include "klnbptestsupport.h"

#include "frame/tarnconfig.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcpdiscovery.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"

#include <QHostAddress>
#include <QUdpSocket>

namespace {

// One unit configuration and the offer expected from it. `options` are appended to the identity
// options that all cases share, and `name` becomes part of the test's name, so it must be unique
// and made of letters and digits.
struct OfferCase
{
    const char *name;
    QStringList options;
    QString expectedPort;
    bool passwdNeeded;
    DbStatus dbStatus;
    bool staticKlInNw;
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const OfferCase &c, std::ostream *os)
{
    *os << c.name;
}

class DiscoveryTest : public KlnBpTest, public ::testing::WithParamInterface<OfferCase>
{
};

TEST_P(DiscoveryTest, OfferReachesTheMainWindowWithEveryField)
{
    const OfferCase &c = GetParam();
    QStringList options{"--location", "Pump station 7", "--serial", "KL0001234", "--type", "KLQ8",
                        "--mac", "02:aa:bb:cc:dd:ee"};
    // The unit must be running before the discovery, because the broadcast is sent just once here
    // and a unit started later would miss it.
    ASSERT_TRUE(startUnit(options + c.options)) << unit.lastError().toStdString();
    createEndpoint();
    ASSERT_TRUE(endpoint->socketsOk);

    endpoint->broadcastDiscovery();
    EXPECT_EQ(mainWindow->checkDialersCalls, 1);

    SimUnitProcess::Frame discover;
    // A discover has no subtype to ask for: byte 7, where other packets carry it, is already the
    // first octet of the tool's address. Hence -1.
    ASSERT_TRUE(unit.waitForFrame(TP_DISCOVER, -1, 5000, &discover));
    ASSERT_EQ(discover.bytes.size(), int(KLCP_DISCOVER_SIZE));
    EXPECT_EQ(klcpGetDestIp(reinterpret_cast<const uint8_t *>(discover.bytes.constData())), 0u);
    // The body names the tool's address, first octet first.
    EXPECT_EQ(QHostAddress(discover.bytes.mid(7, 4).toHex().toUInt(nullptr, 16)).toString(), toolAddress);
    // The datagram's source must match the address in the body, which shows that the endpoint
    // sends from the tool's own address and not from another loopback address.
    EXPECT_EQ(discover.from.toString(), toolAddress);

    ASSERT_TRUE(waitForOffers(1));
    const FakeMainWindow::Offer &offer = mainWindow->offers.first();
    EXPECT_EQ(offer.locName, "Pump station 7");
    EXPECT_EQ(offer.type, "KLQ8");
    EXPECT_EQ(offer.serial, "KL0001234");
    EXPECT_EQ(offer.ip, unitAddress);
    EXPECT_EQ(offer.mac, "02:aa:bb:cc:dd:ee");
    EXPECT_EQ(offer.port, c.expectedPort);
    EXPECT_EQ(offer.passwdNeeded, c.passwdNeeded);
    EXPECT_EQ(offer.dbStatus, c.dbStatus);
    EXPECT_EQ(endpoint->staticKlInNw, c.staticKlInNw);
    // The offer has ended the wait for a reply, so the endpoint is free for the next request.
    EXPECT_FALSE(endpoint->waitAck);
}

// Cases without --dbstatus expect 0x08 and cases without --port expect KLCP_OFFER_WEB_PORT, the
// values of a plain unit. Port 0 in an offer must arrive as "80", while 8080 passes through
// unchanged. Only the unit that reports itself unreachable sets `staticKlInNw`.
INSTANTIATE_TEST_SUITE_P(
    Offers, DiscoveryTest,
    ::testing::Values(
        OfferCase{"Plain", {}, QString::number(KLCP_OFFER_WEB_PORT), false, 0x08, false},
        OfferCase{"PasswordAndBlank", {"--password", "1", "--dbstatus", "3"}, QString::number(KLCP_OFFER_WEB_PORT),
                  true, 0x03, false},
        OfferCase{"CalibrationBits", {"--dbstatus", "0x68"}, QString::number(KLCP_OFFER_WEB_PORT), false, 0x68, false},
        OfferCase{"PortZeroMeans80", {"--port", "0"}, "80", false, 0x08, false},
        OfferCase{"OwnPort", {"--port", "8080"}, "8080", false, 0x08, false},
        OfferCase{"Unreachable", {"--reachable", "0", "--dbstatus", "4"}, QString::number(KLCP_OFFER_WEB_PORT),
                  false, 0x04, true}),
    [](const ::testing::TestParamInfo<OfferCase> &info) { return std::string(info.param.name); });

TEST_F(KlnBpTest, UnreachableUnitIsAddressedByBroadcastUntilTheNextDiscovery)
{
    ASSERT_TRUE(startUnit({"--reachable", "0"}));
    createEndpoint();
    endpoint->broadcastDiscovery();
    ASSERT_TRUE(waitForOffers(1));
    ASSERT_TRUE(endpoint->staticKlInNw);

    // A unicast request now goes to the broadcast address, here a socket of the test.
    QUdpSocket catcher;
    // Bound before the request is sent, as a datagram to an unbound port is lost. The port is the
    // unit's as well, but the address differs, so the two sockets do not collide.
    ASSERT_TRUE(catcher.bind(QHostAddress(catcherAddress), KLCP_SEND_PORT));
    // The endpoint already exists, so the test relies on the broadcast address being looked up at
    // each send and not kept from construction.
    TarnConfig::setBroadcastAddress(catcherAddress);
    endpoint->unitAddress = QHostAddress(unitAddress);
    // A command writes the unit: it goes out once the unit was compared.
    endpoint->writeGate.grant(endpoint->unitAddress, QStringLiteral("02:ab:00:00:00:01"));
    uint8_t request[KLCP_COMMAND_SIZE];
    klcpBuildCommand(request, CMD_BEEP);
    EXPECT_EQ(endpoint->sendMessage(request, KLCP_COMMAND_SIZE, false), int(KLCP_COMMAND_SIZE));
    // The request was meant for `unitAddress`, so its arrival at the catcher shows that the
    // destination was replaced.
    EXPECT_TRUE(SimUnitProcess::waitFor([&] { return catcher.hasPendingDatagrams(); }, 5000));

    // The next discovery clears the mark; a reachable unit's offer leaves it clear.
    TarnConfig::setBroadcastAddress(unitAddress);
    ASSERT_TRUE(unit.command("offer reachable 1"));
    // Nobody answers the beep at the catcher, so the endpoint would still be waiting. The flag is
    // cleared by hand to let the discovery start from an idle endpoint.
    endpoint->waitAck = false;
    endpoint->broadcastDiscovery();
    // Offers are counted from the start of the test, so the second discovery is complete at 2, not
    // at 1.
    ASSERT_TRUE(waitForOffers(2));
    EXPECT_FALSE(endpoint->staticKlInNw);
}

TEST_F(KlnBpTest, BroadcastAnswerOfTheUnitReachesTheEndpoint)
{
    // The unit's broadcast address is the one createEndpoint() gives the endpoint. With two
    // different addresses the answer would never arrive.
    ASSERT_TRUE(startUnit({"--broadcast-address", "127.255.255.255"}));
    createEndpoint();
    ASSERT_TRUE(unit.command("mode broadcast"));
    endpoint->broadcastDiscovery();
    ASSERT_TRUE(waitForOffers(1));
    EXPECT_EQ(mainWindow->offers.first().ip, unitAddress);
}

TEST_F(KlnBpTest, OffersAreAcceptedFromAnyAddressEvenDuringASession)
{
    ASSERT_TRUE(startUnit());
    createEndpoint();
    endpoint->unitAddress = QHostAddress(catcherAddress); // another unit is in session
    // Neither the unit's own address nor its foreign one equals the session address set above, so
    // this offer comes from outside the session. A response from there would be refused.
    ASSERT_TRUE(unit.command("mode foreign"));
    endpoint->broadcastDiscovery();
    ASSERT_TRUE(waitForOffers(1));
}

TEST_F(KlnBpTest, ScrambledDiscoveryFindsAScramblingUnit)
{
    // Must precede startUnit(), which passes --encrypt to the unit only if the flag is already
    // set. Set later, the tool would scramble and the unit would not.
    klcpSetEncrypt(1);
    ASSERT_TRUE(startUnit());
    createEndpoint();
    endpoint->broadcastDiscovery();
    ASSERT_TRUE(waitForOffers(1));
    EXPECT_EQ(mainWindow->offers.first().ip, unitAddress);
}

} // namespace
