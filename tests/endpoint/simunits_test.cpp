// Several simulated units on one loopback network: one discovery from the endpoint reaches
// them all, each answers with its own offer, and each unit's control channel reports the
// discovery frame it heard.
//
// The units share the discovery address 127.255.255.255 (simunit --discovery-address), the
// broadcast address of the loopback interface, which the endpoint is told to use as its
// broadcast address. Linux hands a datagram to that address to every socket bound to it and
// the port, so every unit gets its copy. The port is one that no other test program holds
// there, so concurrent tests do not hear each other's discoveries.
#include "klnbptestsupport.h"

#include "frame/tarnconfig.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcpdiscovery.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"
#include "protocol/settingsmessages.h"

#include <QHostAddress>

#include <memory>
#include <vector>

namespace {

const QString discoveryAddress = QStringLiteral("127.255.255.255");

// One unit: what its offer announces.
struct UnitSetup
{
    QString location, serial, type, mac;
    DbStatus dbStatus;
    bool passwordNeeded;
};

struct UnitsCase
{
    const char *name;
    std::vector<UnitSetup> units;
    bool scrambling;
    // The offer values go to the units through their control channel instead of options.
    bool setByCommand;
};

void PrintTo(const UnitsCase &c, std::ostream *os)
{
    *os << c.name;
}

class SimUnitsTest : public KlnBpTest, public ::testing::WithParamInterface<UnitsCase>
{
protected:
    void SetUp() override
    {
        KlnBpTest::SetUp();
        if (HasFatalFailure())
            return;
        port = SimUnitProcess::unusedPort(QHostAddress(discoveryAddress));
        ASSERT_NE(port, 0);
        mainWindow->unitPort = port;
        TarnConfig::setBroadcastAddress(discoveryAddress);
    }

    void TearDown() override
    {
        for (auto &started : units)
            started->stop();
        KlnBpTest::TearDown();
    }

    static QString addressOf(int index) { return loopbackAddress(250 + index); }

    // Starts one unit per setup on its own address, all listening on the discovery address.
    void startUnits(const UnitsCase &c)
    {
        for (size_t i = 0; i < c.units.size(); ++i) {
            const UnitSetup &setup = c.units[i];
            const QStringList offerValues{"location", setup.location,
                                          "serial",   setup.serial,
                                          "type",     setup.type,
                                          "mac",      setup.mac,
                                          "dbstatus", QString::number(setup.dbStatus),
                                          "password", setup.passwordNeeded ? "1" : "0"};
            QStringList arguments{"--address",     addressOf(int(i)),        "--discovery-address", discoveryAddress,
                                  "--listen-port", QString::number(port)};
            if (c.scrambling)
                arguments << "--encrypt";
            if (!c.setByCommand) {
                for (int v = 0; v < offerValues.size(); v += 2)
                    arguments << "--" + offerValues.at(v) << offerValues.at(v + 1);
            }
            units.push_back(std::make_unique<SimUnitProcess>());
            SimUnitProcess &unitProcess = *units.back();
            ASSERT_TRUE(unitProcess.start(arguments)) << unitProcess.lastError().toStdString();
            if (c.setByCommand) {
                for (int v = 0; v < offerValues.size(); v += 2)
                    ASSERT_TRUE(unitProcess.command("offer " + offerValues.at(v) + ' ' + offerValues.at(v + 1)))
                        << unitProcess.lastError().toStdString();
            }
        }
    }

    const FakeMainWindow::Offer *offerFrom(const QString &address) const
    {
        for (const FakeMainWindow::Offer &offer : mainWindow->offers) {
            if (offer.ip == address)
                return &offer;
        }
        return nullptr;
    }

    quint16 port = 0;
    std::vector<std::unique_ptr<SimUnitProcess>> units;
};

TEST_P(SimUnitsTest, OneDiscoveryBringsEveryUnitsOwnOffer)
{
    const UnitsCase &c = GetParam();
    klcpSetEncrypt(c.scrambling ? 1 : 0);
    startUnits(c);
    ASSERT_FALSE(HasFatalFailure());
    createEndpoint();
    ASSERT_TRUE(endpoint->socketsOk);

    endpoint->broadcastDiscovery();

    const int count = int(c.units.size());
    ASSERT_TRUE(waitForOffers(count)) << mainWindow->offers.size() << " offers";
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(addressOf(i).toStdString());
        const UnitSetup &setup = c.units[size_t(i)];
        const FakeMainWindow::Offer *offer = offerFrom(addressOf(i));
        ASSERT_NE(offer, nullptr);
        EXPECT_EQ(offer->locName, setup.location);
        EXPECT_EQ(offer->serial, setup.serial);
        EXPECT_EQ(offer->type, setup.type);
        EXPECT_EQ(offer->mac, setup.mac);
        EXPECT_EQ(offer->dbStatus, setup.dbStatus);
        EXPECT_EQ(offer->passwdNeeded, setup.passwordNeeded);

        // The unit reported the one discovery, heard at the shared address from the tool.
        SimUnitProcess &unitProcess = *units[size_t(i)];
        SimUnitProcess::Frame discover;
        ASSERT_TRUE(unitProcess.waitForFrame(TP_DISCOVER, -1, 5000, &discover));
        EXPECT_EQ(discover.kind, "TP_DISCOVER");
        EXPECT_EQ(discover.at.toString(), discoveryAddress);
        EXPECT_EQ(discover.from.toString(), toolAddress);
        EXPECT_EQ(discover.bytes.size(), int(KLCP_DISCOVER_SIZE));
        EXPECT_EQ(unitProcess.frames().size(), 1);
    }
    EXPECT_EQ(mainWindow->offers.size(), count);
}

TEST_P(SimUnitsTest, AfterTheDiscoveryARequestReachesOnlyTheChosenUnit)
{
    const UnitsCase &c = GetParam();
    klcpSetEncrypt(c.scrambling ? 1 : 0);
    startUnits(c);
    ASSERT_FALSE(HasFatalFailure());
    createEndpoint();
    endpoint->broadcastDiscovery();
    ASSERT_TRUE(waitForOffers(int(c.units.size())));

    const int chosen = int(c.units.size()) - 1;
    endpoint->unitAddress = QHostAddress(addressOf(chosen));
    QByteArray request = getSettingsRequest(addressOf(chosen), GET_FIXED);
    ASSERT_EQ(endpoint->sendMessage(reinterpret_cast<uint8_t *>(request.data()), request.size(), false),
              request.size());
    ASSERT_TRUE(waitForSettings(1));

    SimUnitProcess::Frame heard;
    ASSERT_TRUE(units[size_t(chosen)]->waitForFrame(TP_SETTINGS, GET_FIXED, 5000, &heard));
    EXPECT_EQ(heard.kind, "TP_SETTINGS/GET_FIXED");
    EXPECT_EQ(heard.at.toString(), addressOf(chosen));
    for (int i = 0; i < chosen; ++i)
        EXPECT_EQ(units[size_t(i)]->countFrames(TP_SETTINGS), 0) << addressOf(i).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Units, SimUnitsTest,
    ::testing::Values(
        UnitsCase{"BlankGoodAndCorrupt",
                  {{"Pump station 1", "KL0000101", "KLQ8", "02:00:00:00:01:01", 0x03, false},
                   {"Pump station 2", "KL0000102", "KLT4", "02:00:00:00:01:02", 0x08, true},
                   {"Water tower", "KL0000103", "KLQ8", "02:00:00:00:01:03", 0x04, false}},
                  false,
                  false},
        UnitsCase{"SettingsEmptyAndProtected",
                  {{"Reservoir north", "KL0000201", "KLQ8", "02:00:00:00:02:01", 0x02, true},
                   {"Reservoir south", "KL0000202", "KLQ8", "02:00:00:00:02:02", 0x08, false}},
                  false,
                  false},
        UnitsCase{"Scrambling",
                  {{"Sluice A", "KL0000301", "KLT4", "02:00:00:00:03:01", 0x08, true},
                   {"Sluice B", "KL0000302", "KLT4", "02:00:00:00:03:02", 0x03, true}},
                  true,
                  false},
        UnitsCase{"SetThroughTheControlChannel",
                  {{"Weir 1", "KL0000401", "KLQ8", "02:00:00:00:04:01", 0x04, true},
                   {"Weir 2", "KL0000402", "KLT4", "02:00:00:00:04:02", 0x02, false},
                   {"Weir 3", "KL0000403", "KLQ8", "02:00:00:00:04:03", 0x08, false}},
                  false,
                  true}),
    [](const ::testing::TestParamInfo<UnitsCase> &info) { return std::string(info.param.name); });

} // namespace
