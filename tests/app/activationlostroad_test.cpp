// The activation of new firmware against the weather: the unit does not answer it and
// restarts into the image, so a lost activation would leave the old firmware running
// without a word. It goes again until the restarted unit shows it took it, or is said.
#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "statemachine/login/unitrelease.h"
#include "tests/app/swupdateroad.h"
#include "tests/support/statusline.h"

#include <QStatusBar>
#include <QTest>

namespace {

using approad::activeState;

QString activation()
{
    return QStringLiteral("%1 %2").arg(TP_SW_UPDATE).arg(UPD_ACTIVATE_IMG);
}

TEST_F(SwUpdateRoadTest, ALostActivationGoesAgainAndTheUnitRunsTheNewFirmware)
{
    ASSERT_TRUE(startRoad(firmware(16 * 1024)));
    ASSERT_TRUE(unit->command(QStringLiteral("dropat %1").arg(activation())));
    QString mac = unitMac;
    app->session->macAddressSelected(mac);
    EXPECT_TRUE(QTest::qWaitFor([&] { return unit->unparsedLines().contains("upd activate 1.6.5"); }, 20000))
        << "the unit keeps its old firmware, in " << activeState(*app->session).toStdString();
    EXPECT_TRUE(unit->unparsedLines().contains(QStringLiteral("dropped %1").arg(activation())));
    EXPECT_EQ(unit->countFrames(TP_SW_UPDATE, UPD_ACTIVATE_IMG), 2);
}

// The restart into the new firmware cleared the unit's login flag: nothing of this Tarn's is
// held there any more, and no offer of it is answered with a write.
TEST_F(SwUpdateRoadTest, AUnitThatRunsItsNewFirmwareKeepsNothingOfThisTarn)
{
    ASSERT_TRUE(startRoad(firmware(16 * 1024)));
    QString mac = unitMac;
    app->session->macAddressSelected(mac);
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit->unparsedLines().contains("upd activate 1.6.5"); }, 20000));
    // Once the restarted unit showed it runs the new firmware.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->session->ownLoginLeftOn(unitMac).isEmpty(); }, 20000));
    // Its offer to a search is taken as it comes.
    app->session->startNewDiscovery();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->session->dialerList.contains(unitMac); }, 10000));
    EXPECT_FALSE(unitrelease::pending(app->session->klnBp));
    const QList<SimUnitProcess::Frame> frames = unit->frames();
    int activation = -1;
    for (int i = 0; i < frames.size(); ++i) {
        if (frames.at(i).type == TP_SW_UPDATE && frames.at(i).subtype == UPD_ACTIVATE_IMG)
            activation = i;
    }
    ASSERT_GE(activation, 0);
    for (const SimUnitProcess::Frame &frame : frames.mid(activation + 1))
        EXPECT_FALSE(frame.type == TP_COMMAND || (frame.type == TP_SETTINGS && frame.subtype > GET_MODEM))
            << "written: " << frame.kind.toStdString();
}

TEST_F(SwUpdateRoadTest, AUnitThatNeverShowsTheActivationIsSaid)
{
    ASSERT_TRUE(startRoad(firmware(16 * 1024)));
    // From the activation on the unit takes nothing.
    ASSERT_TRUE(unit->command(QStringLiteral("silencefor 600000 %1").arg(activation())));
    QString mac = unitMac;
    app->session->macAddressSelected(mac);
    const auto statusLine = [&] { return tarntest::statusLineText(app->window->findChild<QStatusBar *>()); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return statusLine().contains("did not confirm the activation"); }, 30000))
        << statusLine().toStdString() << ", in " << activeState(*app->session).toStdString();
    EXPECT_TRUE(statusLine().contains(unitMac) && statusLine().contains("Select it again"))
        << statusLine().toStdString();
}

// The activation lost, the unit restarts before the check (a power dip) and another
// engineer's tool logs in to it: the unit still holds the image unactivated, but its flag is
// the other tool's now, and a second activation would restart the unit under it. Nothing goes
// again, and the user is told why.
// Response time-outs of 5 s: the unit's restart and the other tool's claim fit between the
// check's first request and its next however slowly the machine runs.
class ActivationThenOtherToolTest : public SwUpdateRoadTest
{
protected:
    ActivationThenOtherToolTest() { timerScale = 0.5; }
};

TEST_F(ActivationThenOtherToolTest, ALostActivationIsNotSentAgainIntoAnotherToolsLogin)
{
    ASSERT_TRUE(startRoad(firmware(16 * 1024)));
    ASSERT_TRUE(unit->command(QStringLiteral("dropat %1").arg(activation())));
    ASSERT_TRUE(unit->command("reboottime 100"));
    QString mac = unitMac;
    app->session->macAddressSelected(mac);
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit->unparsedLines().contains(QStringLiteral("dropped %1").arg(activation())); },
                                20000))
        << "in " << activeState(*app->session).toStdString();
    // The check whether the unit took it meets a unit silent for a while, which restarts and
    // is claimed by the other tool meanwhile.
    ASSERT_TRUE(unit->command(QStringLiteral("silencefor 2000 %1 %2").arg(TP_SETTINGS).arg(GET_FIXED)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit->unparsedLines().filter(QStringLiteral("silent ")).size() > 0; }, 10000));
    ASSERT_TRUE(unit->command("reboot"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit->unparsedLines().contains(QStringLiteral("rebooted")); }, 10000));
    ASSERT_TRUE(unit->command("otheruser claim"));

    const auto statusLine = [&] { return tarntest::statusLineText(app->window->findChild<QStatusBar *>()); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return statusLine().contains("did not confirm the activation"); }, 30000))
        << statusLine().toStdString();
    EXPECT_TRUE(statusLine().contains("may have restarted since this Tarn's login")) << statusLine().toStdString();
    EXPECT_EQ(unit->countFrames(TP_SW_UPDATE, UPD_ACTIVATE_IMG), 1) << "the activation went again into the other login";
}

} // namespace
