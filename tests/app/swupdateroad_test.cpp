// The firmware stretch of the user's road: Tarn logs in to a simulated unit with older
// firmware, finds a newer image in its application-data folder, programs it after the
// user's yes, has it activated, finds the restarted unit again and logs in to it, now with
// the new version. Without "-noswupgr" the firmware version still decides the status poll.
#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "frame/tarnconstants.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "session/unitsession.h"
#include "tests/app/swupdateroad.h"
#include "tests/statemachine/statuspollbound.h"
#include "update/firmwareimage.h"

#include <QApplication>
#include <QProgressBar>
#include <QState>
#include <QStateMachine>
#include <QTest>

namespace {

using approad::activeState;

TEST_F(SwUpdateRoadTest, AUnitIsUpdatedAndLoggedInToAgainWithTheNewVersion)
{
    const QByteArray image = firmware(128 * 1024);
    ASSERT_TRUE(startRoad(image));
    UnitSession &session = *app->session;

    QString mac = unitMac;
    session.macAddressSelected(mac);
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates == 1; }, 15000))
        << "stuck in " << activeState(session).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit->unparsedLines().contains("rebooted"); }, 20000))
        << "stuck in " << activeState(session).toStdString();
    EXPECT_EQ(unit->countFrames(TP_SW_UPDATE, UPD_WRITE_BLK), 512);
    EXPECT_EQ(unit->countFrames(TP_SW_UPDATE, UPD_ACTIVATE_IMG), 1);
    ASSERT_TRUE(unit->command("upd image"));
    EXPECT_TRUE(unit->unparsedLines().contains(QStringLiteral("updimage 131072 %1 1.6.5").arg(md5Hex(image))));
    QStringList titles;
    for (const auto &request : boxes->requests)
        titles << request.title;
    EXPECT_EQ(titles, QStringList({"Software update !", "CRC OK"}));

    // The restarted unit is found again and logged in to; its new version is not offered
    // again and the editing begins.
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.dialerList.contains(unitMac); }, 15000));
    mac = unitMac;
    session.macAddressSelected(mac);
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "KL_EditSettings"; }, 15000))
        << "stuck in " << activeState(session).toStdString();
    EXPECT_EQ(session.klSwVersion, 10605);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(boxes->requests.size(), 2);
}

TEST_F(SwUpdateRoadTest, WithoutAnUpdateCheckAUnitWithNewFirmwareIsPolledByKeyAndValue)
{
    const QString mac = QStringLiteral("02:AB:00:00:00:60");
    SimUnitProcess *started = startUnit(96, {"--serial", "KL0000096", "--mac", mac, "--swversion", "1.6.3"});
    ASSERT_NE(started, nullptr);
    SimUnitProcess &unit = *started;
    TarnApp app({"Tarn", "-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
    UnitSession &session = *app.session;
    ASSERT_TRUE(approad::selectWhenFound(session, mac)) << "stuck in " << activeState(session).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "KL_EditSettings"; }, 15000))
        << "stuck in " << activeState(session).toStdString();
    EXPECT_EQ(session.klSwVersion, 10603);
    // Two cycles of the four key/value requests.
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit.countFrames(TP_ALL_STATUS, ALLSTAT_COUNTERS_GET) >= 2; },
                                2 * tarntest::pollBoundMs(4)));
    EXPECT_EQ(unit.countFrames(TP_ALL_STATUS, ALLSTAT_GET), 0);
}

// Under X11 the main window is often not yet the active one when the update begins: the
// progress window is then placed by the main window instead of not being shown at all.
TEST_F(SwUpdateRoadTest, TheProgressWindowShowsWhenNoWindowIsActive)
{
    ASSERT_TRUE(startRoad(firmware(16 * 1024)));
    UnitSession &session = *app->session;
    QWidget *mainWindow = app->window.get();
    ASSERT_TRUE(mainWindow->isVisible());

    QString shownTitle;
    int shownWidth = 0;
    QObject::connect(session.stateMachine->findChild<QState *>("DoSwUpdate"), &QState::entered, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QProgressBar *>(widget) && widget->isVisible()) {
                shownTitle = widget->windowTitle();
                shownWidth = widget->width();
            }
        }
    });
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    QString mac = unitMac;
    session.macAddressSelected(mac);
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates == 1; }, 15000))
        << "stuck in " << activeState(session).toStdString();
    EXPECT_EQ(shownTitle, "Update software ...");
    EXPECT_EQ(shownWidth, mainWindow->width() / 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit->unparsedLines().contains("rebooted"); }, 20000))
        << "stuck in " << activeState(session).toStdString();
}

// The unit restarts as another settings version during the update, which then fails: the
// editing that follows finds the unit changed and ends, instead of reading it with the
// version read before and asking again without end.
TEST_F(SwUpdateRoadTest, AFailedUpdateOfAUnitThatRestartedChangedEndsTheSession)
{
    ASSERT_TRUE(startRoad(firmware(128 * 1024)));
    UnitSession &session = *app->session;
    QString mac = unitMac;
    session.macAddressSelected(mac);
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates == 1; }, 15000))
        << "stuck in " << activeState(session).toStdString();
    ASSERT_TRUE(unit->waitForFrame(TP_SW_UPDATE, UPD_WRITE_BLK, 15000));
    unit->stop();
    unit = startUnit(95, {"--serial", "KL0000095", "--mac", unitMac, "--swversion", "1.6.3", "--settings-version", "1"});
    ASSERT_NE(unit, nullptr);

    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "KL_EditSettings"; }, 60000))
        << "stuck in " << activeState(session).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 15000))
        << "the editing of the changed unit goes on in " << activeState(session).toStdString();
    unit->clearFrames();
    QTest::qWait(3000);
    EXPECT_EQ(unit->countFrames(TP_SETTINGS, GET_SYSTEM), 0) << "the unit is still asked";
}

} // namespace
