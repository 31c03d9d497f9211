// What the status line says on the roads whose texts would otherwise be hidden at once: a
// selection refused for another tool's login keeps its reason until the user acts, and an
// exit that waits to let a silent unit go says so while it waits.
#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "tests/app/exitroads.h"
#include "tests/app/restroad.h"
#include "tests/support/simunitprocess.h"
#include "tests/support/statusline.h"
#include "ui_tarnmainwindow.h"

#include <QElapsedTimer>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <ostream>
#include <string>

namespace {

using restroad::Rest;

// The reason, with what to do.
const QString otherUserSaid = QStringLiteral(
    "Other user logged in ...: wait until the other user logs out, or ask them to; then select the dialer again");
const QString waitingSaid = QStringLiteral("Waiting for select KL ...");

QString macOf(int host)
{
    return QStringLiteral("02:AB:00:00:0C:%1").arg(host, 2, 16, QLatin1Char('0')).toUpper();
}

class StatusLineRoadTest : public RestToolTest
{
protected:
    StatusLineRoadTest() { timerScale = 0.25; }

    QStatusBar *bar() const { return app->window->findChild<QStatusBar *>(); }
    QString statusLine() const { return tarntest::statusLineText(bar()); }
};

struct RefusalCase
{
    const char *name;
    int host;
    // Makes the unit refuse this Tarn's login as another tool's.
    QString unitCommand;
};

void PrintTo(const RefusalCase &c, std::ostream *out)
{
    *out << c.name;
}

class OtherToolsLoginTest : public StatusLineRoadTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(OtherToolsLoginTest, TheReasonStaysUntilTheUserSearches)
{
    const RefusalCase &c = GetParam();
    const QString mac = macOf(c.host);
    SimUnitProcess *unit = startUnitAs(c.host, mac, 5);
    ASSERT_NE(unit, nullptr);
    app = startTool();
    rest = std::make_unique<Rest>(httpPort);
    ASSERT_TRUE(unit->command(c.unitCommand));
    ASSERT_TRUE(rest->searchUntilListed(mac));

    int status = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (status = rest->post(restroad::selectTarget(mac)).status) != 362; },
                                20000));
    EXPECT_EQ(status, 353);
    ASSERT_TRUE(app->session->otherUserLoggedIn);
    // Back at the unit list, whose own text comes beside the reason.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return approad::activeState(*app->session) == "WaitSelectKLN" && statusLine().contains(waitingSaid); },
        10000))
        << statusLine().toStdString();
    EXPECT_TRUE(tarntest::shownWhole(bar(), otherUserSaid)) << statusLine().toStdString();

    rest->post("/searchLocations");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !statusLine().contains(otherUserSaid); }, 5000))
        << statusLine().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, OtherToolsLoginTest,
    ::testing::Values(RefusalCase{"FlagFoundSet", 236, QStringLiteral("otheruser claim")},
                      // The claim itself is refused: another tool claimed the unit first.
                      RefusalCase{"ClaimRefused", 237,
                                  QStringLiteral("nackat %1 %2 1").arg(TP_COMMAND).arg(CMD_START_CONFIG)}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.name); });

TEST_F(StatusLineRoadTest, AnExitThatWaitsForASilentUnitSaysItLetsTheUnitGo)
{
    const QString mac = macOf(238);
    SimUnitProcess *unit = startUnitAs(238, mac, 5);
    ASSERT_NE(unit, nullptr);
    app = startTool();
    rest = std::make_unique<Rest>(httpPort);
    ASSERT_TRUE(rest->logIn(mac));
    ASSERT_TRUE(unit->command(QStringLiteral("silencefor 600000 %1 %2").arg(TP_COMMAND).arg(CMD_STOP_CONFIG)));

    // Every text the status line shows from the exit to the program's end.
    QStringList shown;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const QString now = statusLine();
        if (shown.isEmpty() || shown.last() != now)
            shown << now;
    });
    sampler.start(10);
    QElapsedTimer exit;
    exit.start();
    app->window->ui->actionExit->trigger();
    ASSERT_TRUE(ExitRoads::runUntilTheProgramEnds(30000));
    sampler.stop();
    const std::string seen = shown.join(QStringLiteral("\n----\n")).toStdString();

    EXPECT_GE(exit.elapsed(), 2000) << "the exit did not wait for the unit";
    const QString lettingGo = QStringLiteral("lets the dialer go");
    const auto saysIt = [&](const QString &text) { return text.contains(lettingGo); };
    const auto said = std::find_if(shown.cbegin(), shown.cend(), saysIt);
    ASSERT_TRUE(said != shown.cend()) << "never said: " << seen;
    EXPECT_TRUE(std::all_of(said, shown.cend(), saysIt)) << "said, then no longer: " << seen;
    const auto waits = [](const QString &text) { return text.contains(waitingSaid); };
    EXPECT_TRUE(std::none_of(shown.cbegin(), shown.cend(), waits)) << seen;
}

} // namespace
