// Ending Tarn while it logs in to a unit that answers slowly, each answer later than the
// exit's usual wait: with the claim of the login out and unanswered, the claim is answered
// first, or waited out within its time-out, and the unit then let go with CMD_STOP_CONFIG
// before the program ends; before the claim, nothing is claimed. No other request reaches the unit once the exit began, and a
// new Tarn logs in to it. Each case ends the program's event loop, so each runs as a case of
// its own.
#include "app/tarnapp.h"
#include "frame/tarnconfig.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "statemachine/states/checklogin.h"
#include "tests/app/approadtest.h"
#include "tests/app/exitroads.h"

#include <QTest>

#include <memory>

namespace {

using approad::activeState;

// Later than the 750 ms the exit gives the unit, within the login's time-out.
constexpr int slowAnswerMs = 1500;

// What the unit was asked last when the program is ended; a claim waited out is answered
// only after its time-out.
enum class Moment { SystemSettings, Claim, ClaimWaitedOut };
using Row = ExitRow<Moment>;

class ExitDuringLoginTest : public AppRoadTest, public ::testing::WithParamInterface<Row>
{
protected:
    // Unscaled enough that the login's time-out outlasts the unit's slow answers.
    ExitDuringLoginTest() { timerScale = 0.5; }

    void SetUp() override
    {
        AppRoadTest::SetUp();
        httpPort = approad::freeHttpPort();
        ASSERT_NE(httpPort, 0);
        TarnConfig::setHttpPort(httpPort);
    }

    void TearDown() override
    {
        app.reset();
        boxes.reset();
        AppRoadTest::TearDown();
    }

    void startTarn()
    {
        app = std::make_unique<TarnApp>(QStringList{"Tarn", "-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
    }

    static const QString unitMac;
    quint16 httpPort = 0;
    std::unique_ptr<BoxRecorder> boxes = std::make_unique<BoxRecorder>(QMessageBox::Ok);
    std::unique_ptr<TarnApp> app;
};

const QString ExitDuringLoginTest::unitMac = QStringLiteral("02:AB:00:00:00:60");

TEST_P(ExitDuringLoginTest, NothingStaysClaimedAndNoFurtherRequestGoesOut)
{
    const Row row = GetParam();
    SimUnitProcess *unit = startUnit(96, {"--serial", "KL0000096", "--mac", unitMac});
    ASSERT_NE(unit, nullptr);
    startTarn();
    UnitSession &session = *app->session;
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.dialerList.contains(unitMac); }, 20000));
    ExitRoads roads(*app, httpPort);

    if (row.moment == Moment::ClaimWaitedOut) {
        const int afterTheTimeOut = TarnConfig::scaledMs(CheckLogin::respTimeoutMs) + 1000;
        ASSERT_TRUE(unit->command(
            QStringLiteral("late %1 %2 %3").arg(afterTheTimeOut).arg(int(TP_COMMAND)).arg(int(CMD_START_CONFIG))));
    } else {
        ASSERT_TRUE(unit->command(QStringLiteral("delay %1").arg(slowAnswerMs)));
    }
    ASSERT_TRUE(approad::selectWhenFound(session, unitMac));
    const bool claimed = row.moment != Moment::SystemSettings;
    ASSERT_TRUE(claimed ? unit->waitForFrame(TP_COMMAND, CMD_START_CONFIG, 15000)
                        : unit->waitForFrame(TP_SETTINGS, GET_SYSTEM, 15000))
        << "stuck in " << activeState(session).toStdString();
    const int askedBefore = unit->frames().size();
    roads.take(row.road);
    ASSERT_TRUE(ExitRoads::runUntilTheProgramEnds(20000))
        << "the program did not end, in " << activeState(session).toStdString();
    // Gone at once, as the program's main() ends after its loop: what the unit gets now was
    // sent before the end.
    app.reset();

    if (claimed) {
        EXPECT_TRUE(unit->waitForFrame(TP_COMMAND, CMD_STOP_CONFIG, 5000)) << "the unit was not let go";
    }
    // A claim waited out is let go once the unit answering is compared: it may have
    // restarted as another while the claim was out.
    const bool compared = row.moment == Moment::ClaimWaitedOut;
    QStringList askedAfter;
    for (const SimUnitProcess::Frame &frame : unit->frames().mid(askedBefore)) {
        if (frame.type != TP_DISCOVER && !(frame.type == TP_COMMAND && frame.subtype == CMD_STOP_CONFIG)
            && !(compared && frame.type == TP_SETTINGS && frame.subtype == GET_FIXED))
            askedAfter << frame.kind;
    }
    EXPECT_TRUE(askedAfter.isEmpty()) << "asked after the exit began: " << askedAfter.join(", ").toStdString();
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_START_CONFIG), claimed ? 1 : 0);

    // A new Tarn logs in and edits the unit.
    ASSERT_TRUE(unit->command("delay 0"));
    startTarn();
    UnitSession &next = *app->session;
    ASSERT_TRUE(approad::selectWhenFound(next, unitMac)) << "stuck in " << activeState(next).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(next) == "KL_EditSettings"; }, 15000))
        << "stuck in " << activeState(next).toStdString();
    EXPECT_FALSE(next.otherUserLoggedIn);
}

using R = ExitRoad;
using M = Moment;

INSTANTIATE_TEST_SUITE_P(Exit, ExitDuringLoginTest,
                         ::testing::Values(Row{"WindowClosedDuringTheClaim", R::WindowClosed, M::Claim},
                                           Row{"SigtermDuringTheClaim", R::Sigterm, M::Claim},
                                           Row{"QuitDuringTheClaim", R::Quit, M::Claim},
                                           Row{"SigtermDuringAClaimWaitedOut", R::Sigterm, M::ClaimWaitedOut},
                                           Row{"SigtermWhileTheSystemSettingsAreAsked", R::Sigterm,
                                               M::SystemSettings},
                                           Row{"QuitWhileTheSystemSettingsAreAsked", R::Quit, M::SystemSettings}),
                         [](const ::testing::TestParamInfo<Row> &info) { return info.param.name; });

} // namespace
