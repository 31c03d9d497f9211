// The first stretch of the user's road: Tarn starts on the loopback adapter, finds two
// simulated units with one discovery, lists them, and selecting each moves the machine
// as the unit's DbStatus asks.
#include "app/tarnapp.h"
#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "session/unitsession.h"
#include "tests/desktop/desktoptestsupport.h"
#include "tests/support/logcapture.h"
#include "tests/support/networkisolation.h"
#include "tests/support/simunitprocess.h"

#include <QDir>
#include <QSettings>
#include <QState>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <memory>
#include <vector>

namespace {

const QString discoveryAddress = QStringLiteral("127.255.255.255");

struct UnitSetup
{
    QString location, serial, type, mac;
    int dbStatus;
    bool passwordNeeded;
    int host; // the unit's loopback address: loopbackAddress(host)
};

const std::vector<UnitSetup> unitSetups = {
    {"Pump station 7", "KL0001234", "KLQ8", "02:AA:00:00:00:01", 8, true, 60},
    {"New unit", "KL0009999", "KLR7500Q", "02:AA:00:00:00:02", 3, false, 61},
};

// A send port that no other test program holds, neither on the tool's address nor on the
// shared discovery address.
int freeBroadcastOffset()
{
    for (int offset = 100 + (QCoreApplication::applicationPid() % 400); offset < 7000; offset += 7) {
        const quint16 port = quint16(KLCP_SEND_PORT + offset);
        QUdpSocket onTool, onDiscovery;
        if (onTool.bind(QHostAddress(QStringLiteral("127.0.0.1")), port, QAbstractSocket::DontShareAddress)
            && onDiscovery.bind(QHostAddress(discoveryAddress), port, QAbstractSocket::DontShareAddress))
            return offset;
    }
    return 0;
}

class DiscoveryRoadTest : public DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        QString why;
        ASSERT_TRUE(tarntest::isNetworkIsolated(&why)) << why.toStdString();
        ASSERT_TRUE(work.isValid());
        savedCwd = QDir::currentPath();
        QDir::setCurrent(work.path()); // the units' settings images land here
        TarnConfig::setTimerScale(0.05);
        TarnConfig::setBroadcastAddress(discoveryAddress);
        // The loopback adapter, chosen in an earlier run.
        QSettings().setValue(SelectedNetworkAdapterDescription, "lo");
        QSettings().setValue(SelectedNetworkAdapterName, "lo");
        offset = freeBroadcastOffset();
        ASSERT_NE(offset, 0);
    }
    void TearDown() override
    {
        for (auto &unit : units)
            unit->stop();
        QDir::setCurrent(savedCwd);
        DesktopTest::TearDown();
    }

    void startUnits()
    {
        for (const UnitSetup &setup : unitSetups) {
            units.push_back(std::make_unique<SimUnitProcess>());
            ASSERT_TRUE(units.back()->start({"--address", loopbackAddress(setup.host), "--discovery-address",
                                             discoveryAddress, "--listen-port",
                                             QString::number(KLCP_SEND_PORT + offset), "--location", setup.location,
                                             "--serial", setup.serial, "--type", setup.type, "--mac", setup.mac,
                                             "--dbstatus", QString::number(setup.dbStatus), "--password",
                                             setup.passwordNeeded ? "1" : "0"}))
                << units.back()->lastError().toStdString();
        }
    }

    static QString active(const UnitSession &session)
    {
        return session.activeState ? session.activeState->objectName() : QString();
    }

    QTemporaryDir work;
    QString savedCwd;
    int offset = 0;
    std::vector<std::unique_ptr<SimUnitProcess>> units;
};

TEST_F(DiscoveryRoadTest, TwoUnitsAreFoundListedAndSelectedByTheirDbStatus)
{
    startUnits();
    ASSERT_FALSE(HasFatalFailure());
    TarnApp app({"Tarn", "-udp_broadcast_nr", QString::number(offset)});
    UnitSession &session = *app.session;

    ASSERT_TRUE(QTest::qWaitFor([&] { return active(session) == "WaitSelectKLN"; }, 20000))
        << "stuck in " << active(session).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.dialerList.count() == 2; }, 10000))
        << session.dialerList.count() << " units listed";
    for (const UnitSetup &setup : unitSetups) {
        SCOPED_TRACE(setup.mac.toStdString());
        EXPECT_EQ(session.dialerList.getLocName(setup.mac), setup.location);
        EXPECT_EQ(session.dialerList.getType(setup.mac), setup.type);
        EXPECT_EQ(session.dialerList.getSerial(setup.mac), setup.serial);
        EXPECT_EQ(session.dialerList.getIp(setup.mac), loopbackAddress(setup.host));
        EXPECT_EQ(session.dialerList.getPasswdNeeded(setup.mac), setup.passwordNeeded);
        EXPECT_EQ(session.dialerList.getDbStatus(setup.mac), setup.dbStatus);
    }

    // A unit with its settings in place goes to the login.
    tarntest::LogCapture log;
    QString mac = unitSetups[0].mac;
    session.macAddressSelected(mac);
    ASSERT_TRUE(QTest::qWaitFor([&] { return active(session) == "CheckLogin"; }, 5000));
    EXPECT_EQ(session.settingsFile, "KL0001234.kls");
    EXPECT_EQ(session.selectedIp, loopbackAddress(unitSetups[0].host));
    EXPECT_TRUE(log.contains("evt=KlSelected"));

    // Back to the selection, then a blank unit: its fixed settings are to be programmed,
    // and the KlSelected that follows finds no transition there.
    session.postMachineEvent(StartNewDiscover, true, session.selectedIp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return active(session) == "WaitSelectKLN"; }, 5000));
    log.clear();
    mac = unitSetups[1].mac;
    session.macAddressSelected(mac);
    ASSERT_TRUE(QTest::qWaitFor([&] { return active(session) == "KL_ProgInit"; }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(active(session), "KL_ProgInit");
    EXPECT_EQ(session.settingsFile, "Empty-Serial.kls");
    const QStringList events = log.lines().filter("evt=");
    ASSERT_EQ(events.size(), 2) << events.join('\n').toStdString();
    EXPECT_TRUE(events[0].endsWith("evt=FixedSettingsEmpty"));
    EXPECT_TRUE(events[1].endsWith("evt=KlSelected"));
}

} // namespace
