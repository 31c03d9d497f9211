// The first stretch of the user's road: Tarn starts on the loopback adapter, finds two
// simulated units with one discovery, lists them, and selecting each moves the machine
// as the unit's DbStatus asks.
#include "app/tarnapp.h"
#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "session/unitsession.h"
#include "tests/app/approadtest.h"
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

using approad::activeState;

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

class DiscoveryRoadTest : public AppRoadTest
{
protected:
    DiscoveryRoadTest() { timerScale = 0.05; }

    void startUnits()
    {
        for (const UnitSetup &setup : unitSetups) {
            ASSERT_NE(startUnit(setup.host, {"--location", setup.location, "--serial", setup.serial, "--type",
                                             setup.type, "--mac", setup.mac, "--dbstatus",
                                             QString::number(setup.dbStatus), "--password",
                                             setup.passwordNeeded ? "1" : "0"}),
                      nullptr);
        }
    }
};

TEST_F(DiscoveryRoadTest, TwoUnitsAreFoundListedAndSelectedByTheirDbStatus)
{
    startUnits();
    ASSERT_FALSE(HasFatalFailure());
    TarnApp app({"Tarn", "-udp_broadcast_nr", QString::number(offset)});
    UnitSession &session = *app.session;

    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 20000))
        << "stuck in " << activeState(session).toStdString();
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "CheckLogin"; }, 5000));
    EXPECT_EQ(session.settingsFile, "KL0001234.kls");
    EXPECT_EQ(session.selectedIp, loopbackAddress(unitSetups[0].host));
    EXPECT_TRUE(log.contains("evt=KlSelected"));

    // Back to the selection, then a blank unit: its fixed settings are to be programmed,
    // and the KlSelected that follows finds no transition there.
    session.postMachineEvent(StartNewDiscover, true, session.selectedIp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 5000));
    log.clear();
    // Outside production mode the programming of fixed settings warns that it waits for
    // them; the box is answered here.
    BoxRecorder boxes;
    mac = unitSetups[1].mac;
    session.macAddressSelected(mac);
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "KL_ProgInit"; }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(activeState(session), "KL_ProgInit");
    EXPECT_EQ(session.settingsFile, "Empty-Serial.kls");
    const QStringList events = log.lines().filter("evt=");
    ASSERT_EQ(events.size(), 2) << events.join('\n').toStdString();
    EXPECT_TRUE(events[0].endsWith("evt=FixedSettingsEmpty"));
    EXPECT_TRUE(events[1].endsWith("evt=KlSelected"));
}

// The check of an emptied unit list starts a search of its own 2 s later. When a search
// has found the unit meanwhile and the user chose it, that late search must not throw the
// login away (the web page then waits for a login that never comes).
class EmptyListCheckTest : public AppRoadTest
{
protected:
    // The check's 2 s leave time enough for a search and a choice in between.
    EmptyListCheckTest() { timerScale = 0.5; }
};

TEST_F(EmptyListCheckTest, ASearchAfterAnEmptyListDoesNotCutShortTheLoginOfAUnitChosenMeanwhile)
{
    const UnitSetup &setup = unitSetups[0];
    ASSERT_NE(startUnit(setup.host, {"--serial", setup.serial, "--mac", setup.mac}), nullptr);
    TarnApp app({"Tarn", "-udp_broadcast_nr", QString::number(offset)});
    UnitSession &session = *app.session;
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 20000))
        << "stuck in " << activeState(session).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.dialerList.contains(setup.mac); }, 10000));

    // The list empties; its check finds it empty and plans a search.
    tarntest::LogCapture log;
    session.clearDialers();
    session.startCheckDialersTmr();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("checkDialersDiscovered(): dlr sz= 0"); },
                                TarnConfig::scaledMs(10000) + 5000));
    // Meanwhile a search finds the unit again and the user chooses it.
    session.startNewDiscovery();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.dialerList.contains(setup.mac); }, 5000));
    log.clear();
    QString mac = setup.mac;
    session.macAddressSelected(mac);
    // Past the planned search, the login goes on.
    QTest::qWait(TarnConfig::scaledMs(2000) + 200);
    EXPECT_EQ(log.count("evt=StartNewDiscover"), 0) << log.lines().filter("evt=").join('\n').toStdString();
    EXPECT_NE(activeState(session), "WaitSelectKLN");
}

} // namespace
