// A login this Tarn claimed and saw acknowledged stays its own while the unit has not
// restarted since, as the unit's counters tell. A release the unit did not confirm (the link
// dropped in a session, the unit silent at the logout) goes once the unit answers again, if
// the counters say it has not restarted; a unit that restarted holds no login of this Tarn,
// and the flag another tool set meanwhile stays. Until the unit is let go the logout answers
// 504 and the status line says it. The temporary code's road never opens a session beside
// another tool's login, and the request for the code is refused (403) when another tool
// holds the unit.
#include "app/tarnapp.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "statemachine/login/unitrelease.h"
#include "tests/app/loginroadfixture.h"
#include "tests/platform/http/httptestclient.h"
#include "tests/support/logcapture.h"
#include "tests/support/simunitprocess.h"

#include <QElapsedTimer>
#include <QTest>

#include <ostream>
#include <string>

namespace {

enum class Road {
    LinkDrop,           // the link drops in a ready session and comes back while the unit is silent
    SilentAtLogout,     // the unit is silent for a while from the logout's release on
    RestartedMeanwhile, // the release went unconfirmed; the unit restarts and another tool logs in
    RestartInSession,   // the unit restarts in the session; another tool logs in
    SelectionWhileLogoutHeld, // the same unit is selected while the logout waits for its release
    TempCodeBeforeTheCode,    // another tool logs in while this Tarn's login waits for a password
    TempCodeBeforeTheSession, // another tool logs in once the code reached the unit
};

struct RoadCase
{
    const char *name;
    Road road;
    int version;
    int host;
    int silentMs = 0; // real time
};

void PrintTo(const RoadCase &c, std::ostream *out)
{
    *out << c.name;
}

class OwnLoginRoadTest : public LoginRoadTest, public ::testing::WithParamInterface<RoadCase>
{
protected:
    OwnLoginRoadTest() { macBlock = 0x0D; }

    // The unit is silent for ms from its next status request on (a poll comes every 3 s).
    static void silentFromNextPoll(SimUnitProcess &unit, int ms)
    {
        ASSERT_TRUE(unit.command(QStringLiteral("silencefor %1 %2 %3").arg(ms).arg(TP_ALL_STATUS).arg(ALLSTAT_IOCHANNEL_GET)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return reported(unit, "^silent "); }, 15000));
    }

    bool ownLoginSaid(const QString &mac) const { return !app->session->ownLoginLeftOn(mac).isEmpty(); }

    // The release could not be confirmed; the unit answers a search again and is let go (or,
    // restarted meanwhile, is left with the other tool's login).
    void releaseNotConfirmed(SimUnitProcess &unit, const RoadCase &c)
    {
        const QString mac = unitMac(c.host);
        rest->answerWithinMs = 40000;
        ASSERT_NO_FATAL_FAILURE(loggedInWithCounters(mac));
        QElapsedTimer silence;
        ASSERT_NO_FATAL_FAILURE(silentFromNextPoll(unit, c.silentMs));
        silence.start();
        if (c.road == Road::LinkDrop) {
            // The adapter loses its carrier: the session ends with the link, its release is lost.
            app->session->networkCableDisonnected();
            ASSERT_TRUE(QTest::qWaitFor([&] { return ownLoginSaid(mac); }, 30000))
                << "nothing says the unit may keep this Tarn's login";
            EXPECT_TRUE(statusLine().contains(QStringLiteral("may keep the login of this Tarn"))) << statusLine().toStdString();
        }
        // While the unit may keep it, the logout says so.
        const auto logout = rest->post("/login/logoutUser");
        EXPECT_EQ(logout.status, 504) << logout.body.toStdString();
        ASSERT_TRUE(ownLoginSaid(mac));
        ASSERT_EQ(unitLoginFlag(unit), 1) << "the unit was let go within its silence";

        ASSERT_TRUE(QTest::qWaitFor([&] { return silence.elapsed() > c.silentMs; }, c.silentMs + 5000));
        const bool restarted = c.road == Road::RestartedMeanwhile;
        if (restarted) {
            // A power cut; the other engineer's tool finds the unit free and logs in.
            const int restarts = restartsOf(unit);
            ASSERT_TRUE(unit.command(QStringLiteral("reboot")));
            ASSERT_TRUE(QTest::qWaitFor([&] { return restartsOf(unit) > restarts; }, 20000));
            ASSERT_NO_FATAL_FAILURE(otherToolClaims(unit, c.version));
        }
        const int releases = releasesSent(unit, c.version);

        // The unit answers a search again.
        tarntest::LogCapture log;
        ASSERT_TRUE(rest->searchUntilListed(mac));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ownLoginSaid(mac); }, 20000)) << statusLine().toStdString();
        if (restarted) {
            expectOtherLoginKept(unit, "after the unit answered again");
            // Said on the status line until the user's next search, and in the log.
            const QStringList said = log.lines().filter(QStringLiteral("restarted since this Tarn's login"));
            EXPECT_FALSE(said.isEmpty()) << statusLine().toStdString();
            EXPECT_FALSE(said.filter(QStringLiteral("Select it again")).isEmpty()) << "no advice: "
                                                                                   << said.join('\n').toStdString();
        } else {
            EXPECT_EQ(unitLoginFlag(unit), 0) << "this Tarn's own login was not let go";
            EXPECT_GT(releasesSent(unit, c.version), releases);
        }
        EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
    }

    // The unit restarts in the session (a power dip) and another tool logs in: the session's
    // poll sees the restart, its login is over, and its end clears nothing.
    void restartInSession(SimUnitProcess &unit, const RoadCase &c)
    {
        const QString mac = unitMac(c.host);
        ASSERT_NO_FATAL_FAILURE(loggedInWithCounters(mac));
        ASSERT_TRUE(unit.command(QStringLiteral("reboottime 300")));
        const int restarts = restartsOf(unit);
        ASSERT_TRUE(unit.command(QStringLiteral("reboot")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return restartsOf(unit) > restarts; }, 20000));
        ASSERT_NO_FATAL_FAILURE(otherToolClaims(unit, c.version));

        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return statusLine().contains(QStringLiteral("The dialer restarted: its login ended; select it again")); },
            15000))
            << statusLine().toStdString();
        EXPECT_FALSE(app->session->holdsLoginOf(mac));
        EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
        expectOtherLoginKept(unit, "after the logout");
        // Selected again, the unit is another user's.
        ASSERT_TRUE(rest->searchUntilListed(mac));
        EXPECT_EQ(selectUntilAnswered(mac), 353);
        expectOtherLoginKept(unit, "after the selection");
    }

    // The same unit is selected while the logout waits for its release: the flag is this
    // Tarn's, and the unit has not restarted (no other tool can have claimed it), so it is let
    // go once it answers again, and a later selection logs in anew.
    void selectionWhileLogoutHeld(SimUnitProcess &unit, const RoadCase &c)
    {
        const QString mac = unitMac(c.host);
        ASSERT_NO_FATAL_FAILURE(loggedInWithCounters(mac));
        const int silentMs = unitrelease::boundMs() + 3000;
        ASSERT_TRUE(unit.command(QStringLiteral("silencefor %1 %2").arg(silentMs).arg(releaseKind(c.version))));
        const int releasesAtStart = releasesSent(unit, c.version);
        httptest::Client logout(httpPort);
        ASSERT_TRUE(logout.connected());
        logout.send(postRequest("/login/logoutUser"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return releasesSent(unit, c.version) > releasesAtStart; }, 10000));
        httptest::Client select(httpPort);
        ASSERT_TRUE(select.connected());
        select.send(postRequest(restroad::selectTarget(mac)));
        ASSERT_TRUE(logout.waitAnswers(1, 40000));
        EXPECT_EQ(logout.answer(0).status, 504) << "the release was never confirmed";
        ASSERT_TRUE(select.waitAnswers(1, 40000));

        ASSERT_EQ(unitLoginFlag(unit), 1) << "the unit took a release";
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                rest->post("/searchLocations");
                return unitLoginFlag(unit) == 0;
            },
            40000))
            << "the unit was never let go: " << statusLine().toStdString();
        EXPECT_FALSE(ownLoginSaid(mac));
        ASSERT_TRUE(rest->logIn(mac));
        EXPECT_EQ(unitLoginFlag(unit), 1);
        EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
        EXPECT_EQ(unitLoginFlag(unit), 0);
    }

    // Another engineer logs in with the password while this Tarn's login goes the way of the
    // temporary code: the unit is another user's, and nothing of this Tarn's reaches it.
    void tempCodeBesideOtherTool(SimUnitProcess &unit, const RoadCase &c)
    {
        const QString mac = unitMac(c.host);
        ASSERT_TRUE(rest->searchUntilListed(mac));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rest->post(restroad::selectTarget(mac)).status == 362; }, 15000));
        const int codes = unit.countFrames(TP_COMMAND, CMD_SEND_TEMPPWD);
        if (c.road == Road::TempCodeBeforeTheCode) {
            ASSERT_NO_FATAL_FAILURE(otherToolClaims(unit, c.version));
            // The flag is read before the code would go: none goes, the login ends, and the
            // request is answered so.
            EXPECT_EQ(rest->post("/login/forgotpasswd").status, 353) << "answered as if a code went";
            ASSERT_TRUE(QTest::qWaitFor([&] { return app->session->otherUserLoggedIn; }, 15000));
            EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_SEND_TEMPPWD), codes) << "the code went to another user's unit";
        } else {
            // The flag is clear: answered once the code is on its way.
            ASSERT_EQ(rest->post("/login/forgotpasswd").status, 200);
            QString code;
            ASSERT_TRUE(unit.waitForTempCode(15000, &code));
            ASSERT_NO_FATAL_FAILURE(otherToolClaims(unit, c.version));
            const auto entered = rest->post("/login/tempPasswd", restroad::passwordBody(code));
            EXPECT_EQ(entered.status, 353) << "the code opened a session beside another user's login";
        }
        EXPECT_FALSE(rest->ready());
        expectNoFlagWrite(unit, "after the temporary code");
        expectNoClaim(unit, "after the temporary code");
        EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
        expectOtherLoginKept(unit, "after the logout");
    }
};

TEST_P(OwnLoginRoadTest, ThisTarnsLoginIsLetGoAndNoOtherToolsIsTouched)
{
    const RoadCase &c = GetParam();
    const bool tempCode = c.road == Road::TempCodeBeforeTheCode || c.road == Road::TempCodeBeforeTheSession;
    SimUnitProcess *unit = startRoad(c.host, c.version, tempCode ? QStringLiteral("secret-1") : QString());
    ASSERT_NE(unit, nullptr);
    switch (c.road) {
    case Road::LinkDrop:
    case Road::SilentAtLogout:
    case Road::RestartedMeanwhile:
        return releaseNotConfirmed(*unit, c);
    case Road::RestartInSession:
        return restartInSession(*unit, c);
    case Road::SelectionWhileLogoutHeld:
        return selectionWhileLogoutHeld(*unit, c);
    case Road::TempCodeBeforeTheCode:
    case Road::TempCodeBeforeTheSession:
        return tempCodeBesideOtherTool(*unit, c);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, OwnLoginRoadTest,
    ::testing::Values(RoadCase{"LinkDrop8sVersion1", Road::LinkDrop, 1, 10, 8000},
                      RoadCase{"LinkDrop8sVersion5", Road::LinkDrop, 5, 11, 8000},
                      RoadCase{"LinkDrop60sVersion1", Road::LinkDrop, 1, 12, 60000},
                      RoadCase{"LinkDrop60sVersion5", Road::LinkDrop, 5, 13, 60000},
                      RoadCase{"SilentAtLogoutVersion1", Road::SilentAtLogout, 1, 14, 3000},
                      RoadCase{"SilentAtLogoutVersion5", Road::SilentAtLogout, 5, 15, 3000},
                      RoadCase{"RestartedMeanwhileVersion1", Road::RestartedMeanwhile, 1, 16, 14000},
                      RoadCase{"RestartedMeanwhileVersion5", Road::RestartedMeanwhile, 5, 17, 14000},
                      RoadCase{"RestartInSessionVersion1", Road::RestartInSession, 1, 20},
                      RoadCase{"RestartInSessionVersion5", Road::RestartInSession, 5, 21},
                      RoadCase{"SelectionWhileLogoutHeldVersion1", Road::SelectionWhileLogoutHeld, 1, 22},
                      RoadCase{"SelectionWhileLogoutHeldVersion5", Road::SelectionWhileLogoutHeld, 5, 23},
                      RoadCase{"TempCodeBeforeTheCodeVersion1", Road::TempCodeBeforeTheCode, 1, 30},
                      RoadCase{"TempCodeBeforeTheCodeVersion5", Road::TempCodeBeforeTheCode, 5, 31},
                      RoadCase{"TempCodeBeforeTheSessionVersion1", Road::TempCodeBeforeTheSession, 1, 32},
                      RoadCase{"TempCodeBeforeTheSessionVersion5", Road::TempCodeBeforeTheSession, 5, 33}),
    [](const ::testing::TestParamInfo<RoadCase> &info) { return std::string(info.param.name); });

} // namespace
