// The editing stretch of the user's road: Tarn finds a simulated unit of settings version 5,
// logs in to it from the unit list, passes the firmware check and enters the editing
// session, which reads every settings group of the unit into its image and then keeps
// polling the unit's status.
#include "app/tarnapp.h"
#include "endpoint/klnbp.h"
#include "frame/tarnconstants.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "settings/typedsettings.h"
#include "statemachine/states/kleditsettings.h"
#include "store/dbschema.h"
#include "tests/app/approadtest.h"
#include "tests/statemachine/statuspollbound.h"

#include <QState>
#include <QStateMachine>
#include <QTest>

#include <string>

namespace {

using approad::activeState;

const QString unitMac = QStringLiteral("02:AB:00:00:00:5A");

class EditRoadTest : public AppRoadTest
{
};

TEST_F(EditRoadTest, AFoundUnitIsReadCompletelyAndItsStatusPolled)
{
    SimUnitProcess *started = startUnit(90, {"--serial", "KL0000090", "--mac", unitMac, "--settings-version", "5",
                                                 "--swversion", "1.1.9"}); // older firmware: status by ALLSTAT_GET
    ASSERT_NE(started, nullptr);
    SimUnitProcess &unit = *started;
    TarnApp app({"Tarn", "-udp_broadcast_nr", QString::number(offset)});
    UnitSession &session = *app.session;
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 20000))
        << "stuck in " << activeState(session).toStdString();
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
        << "stuck in " << activeState(session).toStdString();
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(activeState(session).toStdString(), "KL_EditSettings");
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit.countFrames(TP_ALL_STATUS, ALLSTAT_GET) >= 1; }, tarntest::pollBoundMs()));
    const int polls = unit.countFrames(TP_ALL_STATUS, ALLSTAT_GET);
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit.countFrames(TP_ALL_STATUS, ALLSTAT_GET) >= polls + 3; },
                                3 * tarntest::pollBoundMs()));
    EXPECT_EQ(activeState(session).toStdString(), "KL_EditSettings");
    EXPECT_EQ(edit->waitAcks, 0);

    // A new search ends the session and lets the unit go.
    session.postMachineEvent(StartNewDiscover, true, session.selectedIp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 5000));
    EXPECT_TRUE(unit.waitForFrame(TP_COMMAND, CMD_STOP_CONFIG, 3000));
    EXPECT_EQ(session.editSettingsState, nullptr);
}

} // namespace
