// The other engineer's tool logs in to a unit that this Tarn has just updated: the update's
// activation restarted it, which cleared this Tarn's flag, and nothing of it was let go.
// The unit comes back with its settings empty and Tarn programs it from the unit list; the
// unit refuses that programming. The other tool's flag stays set.
#include "app/tarnapp.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "session/unitsession.h"
#include "statemachine/login/unitrelease.h"
#include "statemachine/programming/programmingengine.h"
#include "desktop/tarnmainwindow.h"
#include "store/dbstore.h"
#include "tests/app/swupdateroad.h"
#include "tests/support/simunitprocess.h"
#include "tests/support/statusline.h"

#include <QStatusBar>
#include <QTest>

namespace {

using approad::activeState;

class UpdateThenOtherToolTest : public SwUpdateRoadTest
{
};

TEST_F(UpdateThenOtherToolTest, AProgrammingFromTheListAfterAnUpdateLeavesTheOtherToolsLogin)
{
    const QByteArray image = firmware(128 * 1024);
    ASSERT_TRUE(startRoad(image));
    UnitSession &session = *app->session;

    QString mac = unitMac;
    session.macAddressSelected(mac);
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates == 1; }, 15000)) << "stuck in " << activeState(session).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit->unparsedLines().contains("rebooted"); }, 20000))
        << "stuck in " << activeState(session).toStdString();
    ASSERT_EQ(unit->countFrames(TP_SW_UPDATE, UPD_ACTIVATE_IMG), 1);
    ASSERT_EQ(unitLoginFlag(*unit), 0) << "the restart left the flag set";
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 5000))
        << "stuck in " << activeState(session).toStdString();

    // Back with its settings empty; the other tool logs in.
    ASSERT_TRUE(unit->command(QStringLiteral("offer dbstatus %1").arg(DBS_STATUS_SETTINGS_EMPTY)));
    ASSERT_TRUE(unit->command(QStringLiteral("otheruser claim")));
    const int releasesBefore = unit->countFrames(TP_COMMAND, CMD_STOP_CONFIG);
    ASSERT_TRUE(unit->command(
        QStringLiteral("nackat %1 %2 %3").arg(TP_COMMAND).arg(CMD_START_SETTINGS).arg(ProgrammingEngine::maxNacks + 1)));
    session.startNewDiscovery();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.dialerList.contains(unitMac); }, 15000));
    const int writesBefore = unit->countFrames(TP_COMMAND, CMD_START_SETTINGS) + unit->countFrames(TP_SETTINGS, PUT_SYSTEM);
    mac = unitMac;
    session.macAddressSelected(mac);
    // The programming from the unit list reads the flag first: set, with no login of this
    // Tarn's, it is the other tool's, and nothing is written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tarntest::statusLineText(app->window->findChild<QStatusBar *>()).contains(QStringLiteral("Other user logged in")); }, 20000))
        << "the user was not told of the other tool, in " << activeState(session).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 20000))
        << "stuck in " << activeState(session).toStdString();
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_START_SETTINGS) + unit->countFrames(TP_SETTINGS, PUT_SYSTEM), writesBefore)
        << "the programming from the unit list wrote beside the other tool's login";
    // A release that Tarn might still send is given the time to reach the unit.
    EXPECT_FALSE(QTest::qWaitFor([&] { return unit->countFrames(TP_COMMAND, CMD_STOP_CONFIG) > releasesBefore; },
                                 unitrelease::boundMs() + 1000))
        << "a release went to the unit after the programming from the unit list";
    EXPECT_EQ(unitLoginFlag(*unit), 1) << "the other tool's login flag was cleared";
}

} // namespace
