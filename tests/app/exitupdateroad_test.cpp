// Ending Tarn while the firmware update holds the unit: the window closed, Ctrl+C or SIGTERM
// while the update sends its blocks, and SIGTERM while its question box is open. The update
// is broken off (the unit keeps the firmware it runs: no activation), the unit is let go
// with CMD_STOP_CONFIG before the program ends, and a new Tarn logs in to it. The signals
// reach the program as its main() wires them; each case ends the program's event loop, so
// each runs as a case of its own.
#include "app/exitsignals.h"
#include "app/tarnapp.h"
#include "desktop/messagebox.h"
#include "desktop/tarnmainwindow.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "tests/app/swupdateroad.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <ostream>
#include <unistd.h>

namespace {

using approad::activeState;

enum class Road { WindowClosed, Sigterm, Sigint };
enum class Moment { Blocks, QuestionBox };

struct ExitRow
{
    const char *name;
    Road road;
    Moment moment;
};

void PrintTo(const ExitRow &row, std::ostream *out)
{
    *out << row.name;
}

class ExitDuringUpdateTest : public SwUpdateRoadTest, public ::testing::WithParamInterface<ExitRow>
{
protected:
    void endTarn(Road road)
    {
        switch (road) {
        case Road::WindowClosed:
            app->window->close();
            break;
        case Road::Sigterm:
            ::kill(::getpid(), SIGTERM);
            break;
        case Road::Sigint:
            ::kill(::getpid(), SIGINT);
            break;
        }
    }

    // Runs the program's event loop until the program ends it; false when it did not
    // within `ms`.
    static bool runUntilTheProgramEnds(int ms)
    {
        QEventLoop programLoop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &programLoop, &QEventLoop::quit);
        guard.start(ms);
        programLoop.exec(); // QCoreApplication::exit() ends it
        return guard.isActive();
    }
};

TEST_P(ExitDuringUpdateTest, TheUpdateIsBrokenOffAndTheUnitLetGoBeforeTheProgramEnds)
{
    const ExitRow row = GetParam();
    ASSERT_TRUE(startRoad(firmware(128 * 1024)));
    UnitSession &session = *app->session;
    ExitSignals exitSignals;
    QObject::connect(&exitSignals, &ExitSignals::exitRequested, app->window.get(),
                     &TarnMainWindow::on_actionExit_triggered);
    exitSignals.start();

    bool boxOpen = false;
    if (row.moment == Moment::QuestionBox) {
        // The box holds the program in an event loop of its own, as the real one does.
        TarnMessageBox::setHook([&](const TarnMessageBox::Request &request) {
            if (request.title != QLatin1String("Software update !"))
                return QMessageBox::Yes;
            boxOpen = true;
            endTarn(row.road);
            QEventLoop box;
            box.exec();
            return QMessageBox::No;
        });
    } else {
        // Slow blocks, so that the update is still sending them when the program is ended.
        ASSERT_TRUE(unit->command("delay 20"));
    }

    QString mac = unitMac;
    session.macAddressSelected(mac);
    if (row.moment == Moment::Blocks) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return unit->countFrames(TP_SW_UPDATE, UPD_WRITE_BLK) >= 8; }, 20000))
            << "stuck in " << activeState(session).toStdString();
        ASSERT_EQ(activeState(session), "DoSwUpdate");
        endTarn(row.road);
    }
    ASSERT_TRUE(runUntilTheProgramEnds(30000)) << "the program did not end, in " << activeState(session).toStdString();
    if (row.moment == Moment::QuestionBox)
        EXPECT_TRUE(boxOpen);
    EXPECT_TRUE(unit->waitForFrame(TP_COMMAND, CMD_STOP_CONFIG, 5000)) << "the unit was not let go";
    app.reset();

    // The update was broken off: no further block, no activation.
    const int blocks = unit->countFrames(TP_SW_UPDATE, UPD_WRITE_BLK);
    QTest::qWait(300);
    EXPECT_EQ(unit->countFrames(TP_SW_UPDATE, UPD_WRITE_BLK), blocks);
    EXPECT_EQ(unit->countFrames(TP_SW_UPDATE, UPD_ACTIVATE_IMG), 0);

    // A new Tarn logs in and edits the unit, which still runs its own firmware.
    ASSERT_TRUE(unit->command("delay 0"));
    app = std::make_unique<TarnApp>(QStringList{"Tarn", "-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
    UnitSession &next = *app->session;
    ASSERT_TRUE(selectWhenFound(next, unitMac)) << "stuck in " << activeState(next).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(next) == "KL_EditSettings"; }, 15000))
        << "stuck in " << activeState(next).toStdString();
    EXPECT_FALSE(next.otherUserLoggedIn);
    EXPECT_EQ(next.klSwVersion, 10603);
}

INSTANTIATE_TEST_SUITE_P(Exit, ExitDuringUpdateTest,
                         ::testing::Values(ExitRow{"WindowClosedDuringTheBlocks", Road::WindowClosed, Moment::Blocks},
                                           ExitRow{"SigtermDuringTheBlocks", Road::Sigterm, Moment::Blocks},
                                           ExitRow{"CtrlCDuringTheBlocks", Road::Sigint, Moment::Blocks},
                                           ExitRow{"SigtermAtTheQuestionBox", Road::Sigterm, Moment::QuestionBox}),
                         [](const ::testing::TestParamInfo<ExitRow> &info) { return info.param.name; });

} // namespace
