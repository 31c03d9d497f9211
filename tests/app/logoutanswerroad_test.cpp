// The logout's answer through the REST interface tells a script what became of the unit's
// release: it comes once the unit confirmed it (the release lost once and asked again), and
// says when the unit could not be let go.
#include "app/tarnapp.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "session/unitsession.h"
#include "statemachine/login/unitlogin.h"
#include "tests/app/restroad.h"
#include "tests/support/simunitprocess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <ostream>
#include <string>

namespace {

using restroad::Rest;

struct LogoutCase
{
    const char *name;
    int version;
    int host;
    int silenceMs;  // the unit takes no release for so long (past the logout's bound however
                    // slowly the machine runs, where the answer is 504)
    int status;     // the logout's answer
    int delayMs = 0; // the unit answers every request so late, the release too
};

void PrintTo(const LogoutCase &c, std::ostream *out)
{
    *out << c.name;
}

class LogoutAnswerTest : public RestToolTest, public ::testing::WithParamInterface<LogoutCase>
{
protected:
    LogoutAnswerTest() { timerScale = 0.25; }

    bool loginFlagHeld(SimUnitProcess &unit) { return unitDump(unit).value(keyLoginActive) != QByteArray(1, '\0'); }

    static QString macOf(const LogoutCase &c)
    {
        return QStringLiteral("02:AB:00:00:02:%1").arg(c.host, 2, 16, QLatin1Char('0')).toUpper();
    }

    // The case's unit and Tarn with its REST client; null when the unit did not start.
    SimUnitProcess *startRoad(const LogoutCase &c)
    {
        SimUnitProcess *unit = startUnitAs(c.host, macOf(c), c.version);
        if (!unit)
            return nullptr;
        app = startTool();
        rest = std::make_unique<Rest>(httpPort);
        return unit;
    }
};

TEST_P(LogoutAnswerTest, TheAnswerSaysWhetherTheUnitWasLetGo)
{
    const LogoutCase &c = GetParam();
    const QString mac = macOf(c);
    SimUnitProcess *unit = startRoad(c);
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(rest->logIn(mac));
    ASSERT_TRUE(loginFlagHeld(*unit));
    // The unit's counters are read in the session: a release it never confirms is owed.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const UnitLogins::Login *login = app->session->logins().find(mac);
            return login && login->countersKnown;
        },
        15000));
    const QString release = c.version > 2 ? QStringLiteral("%1 %2").arg(TP_COMMAND).arg(CMD_STOP_CONFIG)
                                          : QStringLiteral("%1 %2").arg(TP_SETTINGS).arg(PUT_SYSTEM);
    if (c.silenceMs > 0) {
        ASSERT_TRUE(unit->command(QStringLiteral("silencefor %1 %2").arg(c.silenceMs).arg(release)));
    }
    if (c.delayMs > 0) {
        ASSERT_TRUE(unit->command(QStringLiteral("delay %1").arg(c.delayMs)));
    }

    rest->answerWithinMs = 30000;
    const tarntest::HttpAnswer logout = rest->post("/login/logoutUser");
    EXPECT_EQ(logout.status, c.status);
    if (c.status == 200) {
        // Answered once the unit confirmed it: its flag is clear by then.
        EXPECT_FALSE(loginFlagHeld(*unit)) << "answered before the release was confirmed";
        return;
    }
    const QString error = QJsonDocument::fromJson(logout.body).object().value("error").toString();
    // Tarn lets it go once it answers again, since the login was this Tarn's and the unit has
    // not restarted since.
    EXPECT_TRUE(error.contains(mac) && error.contains("was not let go") && error.contains("answers again"))
        << logout.body.toStdString();
    EXPECT_TRUE(loginFlagHeld(*unit));
}

INSTANTIATE_TEST_SUITE_P(Versions, LogoutAnswerTest,
                         ::testing::Values(LogoutCase{"LostOnceVersion1", 1, 81, 200, 200},
                                           LogoutCase{"LostOnceVersion5", 5, 82, 200, 200},
                                           LogoutCase{"NeverVersion1", 1, 83, 60000, 504},
                                           LogoutCase{"NeverVersion5", 5, 84, 60000, 504},
                                           // Within the response time-out: let go, however the
                                           // release's own waits fell.
                                           LogoutCase{"SlowUnitVersion1", 1, 85, 0, 200, 3000},
                                           LogoutCase{"SlowUnitVersion5", 5, 86, 0, 200, 3000}),
                         [](const ::testing::TestParamInfo<LogoutCase> &info) { return std::string(info.param.name); });

using LogoutAtClaimTest = LogoutAnswerTest;

// A logout while the login's claim is out: the unit may take it whatever becomes of its
// answer, so the logout waits for it and lets the unit go; answered 200 once it is let go.
TEST_P(LogoutAtClaimTest, TheLogoutWaitsForTheClaimAndLetsTheUnitGo)
{
    const LogoutCase &c = GetParam();
    const QString mac = macOf(c);
    SimUnitProcess *unit = startRoad(c);
    ASSERT_NE(unit, nullptr);
    const int claimType = c.version > 2 ? TP_COMMAND : TP_SETTINGS;
    const int claimKind = c.version > 2 ? int(CMD_START_CONFIG) : int(PUT_SYSTEM);
    ASSERT_TRUE(unit->command(QStringLiteral("late %1 %2 %3").arg(c.delayMs).arg(claimType).arg(claimKind)));
    ASSERT_TRUE(rest->searchUntilListed(mac));
    rest->answerWithinMs = 1000; // the selection's answer waits for the claim's
    rest->post(restroad::selectTarget(mac));
    ASSERT_TRUE(unit->waitForFrame(claimType, claimKind, 10000));
    ASSERT_TRUE(app->session->claimOutstanding());

    rest->answerWithinMs = 40000;
    const tarntest::HttpAnswer logout = rest->post("/login/logoutUser");
    EXPECT_EQ(logout.status, 200) << logout.body.toStdString();
    EXPECT_FALSE(loginFlagHeld(*unit)) << "the logout said 200, the unit keeps the login flag";
    EXPECT_FALSE(rest->ready());
    EXPECT_TRUE(QTest::qWaitFor([&] { return approad::activeState(*app->session) == "WaitSelectKLN"; }, 10000))
        << approad::activeState(*app->session).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Versions, LogoutAtClaimTest,
                         ::testing::Values(LogoutCase{"Version1", 1, 87, 0, 200, 1000},
                                           LogoutCase{"Version5", 5, 88, 0, 200, 1000}),
                         [](const ::testing::TestParamInfo<LogoutCase> &info) { return std::string(info.param.name); });

} // namespace
