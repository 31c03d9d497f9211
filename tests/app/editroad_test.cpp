// The editing stretch of the user's road: Tarn finds a simulated unit of settings version 5,
// logs in to it from the unit list, passes the firmware check and enters the editing
// session, which reads every settings group of the unit into its image and then keeps
// polling the unit's status.
#include "app/tarnapp.h"
#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "settings/typedsettings.h"
#include "statemachine/states/kleditsettings.h"
#include "store/dbschema.h"
#include "tests/desktop/desktoptestsupport.h"
#include "tests/support/networkisolation.h"
#include "tests/support/simunitprocess.h"

#include <QDir>
#include <QSettings>
#include <QState>
#include <QStateMachine>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <string>

namespace {

const QString discoveryAddress = QStringLiteral("127.255.255.255");
const QString unitMac = QStringLiteral("02:AB:00:00:00:5A");

// A send port that no other test program holds, neither on the tool's address nor on the
// shared discovery address.
int freeBroadcastOffset()
{
    for (int offset = 160 + (QCoreApplication::applicationPid() % 400); offset < 7000; offset += 7) {
        const quint16 port = quint16(KLCP_SEND_PORT + offset);
        QUdpSocket onTool, onDiscovery;
        if (onTool.bind(QHostAddress(QStringLiteral("127.0.0.1")), port, QAbstractSocket::DontShareAddress)
            && onDiscovery.bind(QHostAddress(discoveryAddress), port, QAbstractSocket::DontShareAddress))
            return offset;
    }
    return 0;
}

QString active(const UnitSession &session)
{
    return session.activeState ? session.activeState->objectName() : QString();
}

class EditRoadTest : public DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        QString why;
        ASSERT_TRUE(tarntest::isNetworkIsolated(&why)) << why.toStdString();
        ASSERT_TRUE(work.isValid());
        savedCwd = QDir::currentPath();
        QDir::setCurrent(work.path()); // the unit's settings image lands here
        TarnConfig::setTimerScale(0.1);
        TarnConfig::setBroadcastAddress(discoveryAddress);
        // The loopback adapter, chosen in an earlier run.
        QSettings().setValue(SelectedNetworkAdapterDescription, "lo");
        QSettings().setValue(SelectedNetworkAdapterName, "lo");
        offset = freeBroadcastOffset();
        ASSERT_NE(offset, 0);
    }
    void TearDown() override
    {
        unit.stop();
        QDir::setCurrent(savedCwd);
        DesktopTest::TearDown();
    }

    QTemporaryDir work;
    QString savedCwd;
    int offset = 0;
    SimUnitProcess unit;
};

TEST_F(EditRoadTest, AFoundUnitIsReadCompletelyAndItsStatusPolled)
{
    const QStringList arguments{"--address", loopbackAddress(90), "--discovery-address", discoveryAddress,
                                "--listen-port", QString::number(KLCP_SEND_PORT + offset), "--serial", "KL0000090",
                                "--mac", unitMac, "--settings-version", "5"};
    ASSERT_TRUE(unit.start(arguments)) << unit.lastError().toStdString();
    TarnApp app({"Tarn", "-udp_broadcast_nr", QString::number(offset)});
    UnitSession &session = *app.session;
    ASSERT_TRUE(QTest::qWaitFor([&] { return active(session) == "WaitSelectKLN"; }, 20000))
        << "stuck in " << active(session).toStdString();
    auto *edit = session.stateMachine->findChild<KL_EditSettings *>("KL_EditSettings");
    ASSERT_NE(edit, nullptr);
    QState *check = session.stateMachine->findChild<QState *>("CheckSwUpdate");
    ASSERT_NE(check, nullptr);
    int checks = 0;
    QObject::connect(check, &QState::entered, [&] { ++checks; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.dialerList.contains(unitMac); }, 15000));

    QString mac = unitMac;
    session.macAddressSelected(mac);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.editSettingsState == edit; }, 15000))
        << "stuck in " << active(session).toStdString();
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(active(session).toStdString(), "KL_EditSettings");
    EXPECT_TRUE(edit->settingsRead());

    // Every group once, the system settings for the login too (the unit's reports trail its
    // answers).
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit.countFrames(TP_SETTINGS, GET_MODEM) == 1; }, 3000));
    for (const int kind : {GET_ETHERNET, GET_SERVER, GET_GPRS, GET_GSM, GET_SYS_INPUTS, GET_MODEM})
        EXPECT_EQ(unit.countFrames(TP_SETTINGS, kind), 1) << kind;
    EXPECT_EQ(unit.countFrames(TP_SETTINGS, GET_SYSTEM), 2);
    EXPECT_EQ(unit.countFrames(TP_SETTINGS, GET_IO_CHANNEL), 8);
    EXPECT_EQ(unit.countFrames(TP_SETTINGS, GET_CALLLISTS), 6);
    EXPECT_EQ(altSettingsGetSchemaType(), 5);
    // The unit's own names of its channels and call-list entries are in the image.
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(getQStringSettingValue(quint16(5006 + 100 * c)).toStdString(), "Sim channel " + std::to_string(c));
    EXPECT_EQ(getQStringSettingValue(4001).toStdString(), "List 0 entry 0");
    EXPECT_EQ(getQStringSettingValue(4222).toStdString(), "List 2 entry 7");

    // The status poll goes on, every 3 s (scaled), the unit's firmware counting as older.
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit.countFrames(TP_ALL_STATUS, ALLSTAT_GET) >= 1; }, 5000));
    const int polls = unit.countFrames(TP_ALL_STATUS, ALLSTAT_GET);
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit.countFrames(TP_ALL_STATUS, ALLSTAT_GET) >= polls + 3; }, 5000));
    EXPECT_EQ(active(session).toStdString(), "KL_EditSettings");
    EXPECT_EQ(edit->waitAcks, 0);

    // A new search ends the session and lets the unit go.
    session.postMachineEvent(StartNewDiscover, true, session.selectedIp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return active(session) == "WaitSelectKLN"; }, 5000));
    EXPECT_TRUE(unit.waitForFrame(TP_COMMAND, CMD_STOP_CONFIG, 3000));
    EXPECT_EQ(session.editSettingsState, nullptr);
}

} // namespace
