// A login this Tarn claimed and saw acknowledged stays its own while the unit has not
// restarted since, as the unit's counters tell. A release the unit did not confirm (the link
// dropped in a session, the unit silent at the logout) goes once the unit answers again, if
// the counters say it has not restarted; a unit that restarted holds no login of this Tarn,
// and the flag another tool set meanwhile stays. Until the unit is let go the logout answers
// 504 and the status line says it.
#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "frame/tarnconfig.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "session/unitsession.h"
#include "tests/app/restroad.h"
#include "tests/support/simunitprocess.h"
#include "tests/support/statusline.h"

#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>

#include <ostream>
#include <string>

namespace {

using restroad::Rest;

enum class Road {
    LinkDrop,          // the link drops in a ready session and comes back while the unit is silent
    SilentAtLogout,    // the unit is silent for a while from the logout's release on
    RestartedMeanwhile, // the release went unconfirmed; the unit restarts and another tool logs in
};

struct RoadCase
{
    const char *name;
    Road road;
    int version;
    int host;
    int silentMs; // real time
};

void PrintTo(const RoadCase &c, std::ostream *out)
{
    *out << c.name;
}

QString macOf(int host)
{
    return QStringLiteral("02:AB:00:00:0C:%1").arg(host, 2, 16, QLatin1Char('0')).toUpper();
}

class OwnLoginTest : public RestToolTest
{
protected:
    OwnLoginTest() { timerScale = 0.25; }

    QString statusLine() const { return tarntest::statusLineText(app->window->findChild<QStatusBar *>()); }

    // Frames that could clear the flag: CMD_STOP_CONFIG, or PUT_SYSTEM on versions 1 and 2.
    static int releasesSent(SimUnitProcess &unit, int version)
    {
        return version > 2 ? unit.countFrames(TP_COMMAND, CMD_STOP_CONFIG) : unit.countFrames(TP_SETTINGS, PUT_SYSTEM);
    }

    static bool reported(SimUnitProcess &unit, const QString &pattern)
    {
        return !unit.unparsedLines().filter(QRegularExpression(pattern)).isEmpty();
    }

    // Logged in and ready, with the unit's counters read since the login.
    void readySession(const QString &mac)
    {
        ASSERT_TRUE(rest->logIn(mac));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const UnitLogins::Login *login = app->session->logins().find(mac);
                return login && login->countersKnown;
            },
            15000))
            << "no counters were read in the session";
    }

    // The unit is silent for ms from its next status request on (a poll comes every 3 s).
    void silentFromNextPoll(SimUnitProcess &unit, int ms)
    {
        ASSERT_TRUE(unit.command(QStringLiteral("silencefor %1 %2 %3").arg(ms).arg(TP_ALL_STATUS).arg(ALLSTAT_IOCHANNEL_GET)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return reported(unit, "^silent "); }, 15000));
    }

    bool ownLoginSaid(const QString &mac) { return !app->session->ownLoginLeftOn(mac).isEmpty(); }
};

class OwnLoginRoadTest : public OwnLoginTest, public ::testing::WithParamInterface<RoadCase>
{
};

TEST_P(OwnLoginRoadTest, AReleaseNotConfirmedGoesOnceTheUnitAnswersAgainUnlessItRestarted)
{
    const RoadCase &c = GetParam();
    const QString mac = macOf(c.host);
    SimUnitProcess *unit = startUnitAs(c.host, mac, c.version);
    ASSERT_NE(unit, nullptr);
    app = startTool();
    rest = std::make_unique<Rest>(httpPort);
    rest->answerWithinMs = 40000;
    readySession(mac);
    ASSERT_EQ(unitLoginFlag(*unit), 1);

    QElapsedTimer silence;
    silentFromNextPoll(*unit, c.silentMs);
    silence.start();
    if (c.road == Road::LinkDrop) {
        // The adapter loses its carrier: the session ends with the link, its release is lost.
        app->session->networkCableDisonnected();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ownLoginSaid(mac); }, 30000))
            << "nothing says the unit may keep this Tarn's login";
        EXPECT_TRUE(statusLine().contains(QStringLiteral("may keep the login of this Tarn")))
            << statusLine().toStdString();
    }
    // While the unit may keep it, the logout says so.
    const auto logout = rest->post("/login/logoutUser");
    EXPECT_EQ(logout.status, 504) << logout.body.toStdString();
    ASSERT_TRUE(ownLoginSaid(mac));
    ASSERT_EQ(unitLoginFlag(*unit), 1) << "the unit was let go within its silence";

    ASSERT_TRUE(QTest::qWaitFor([&] { return silence.elapsed() > c.silentMs; }, c.silentMs + 5000));
    if (c.road == Road::RestartedMeanwhile) {
        // A power cut; the other engineer's tool finds the unit free and logs in.
        const int restarts = unit->unparsedLines().count(QStringLiteral("rebooted"));
        ASSERT_TRUE(unit->command(QStringLiteral("reboot")));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return unit->unparsedLines().count(QStringLiteral("rebooted")) > restarts; }, 20000));
        ASSERT_TRUE(unit->command(QStringLiteral("otheruser claim")));
    }
    const int releasesBefore = releasesSent(*unit, c.version);

    // The unit answers a search again.
    ASSERT_TRUE(rest->searchUntilListed(mac));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ownLoginSaid(mac); }, 20000)) << statusLine().toStdString();
    EXPECT_EQ(unitLoginFlag(*unit), 1 - int(c.road != Road::RestartedMeanwhile)) << "the unit's flag";
    if (c.road == Road::RestartedMeanwhile) {
        EXPECT_EQ(releasesSent(*unit, c.version), releasesBefore) << "a release went to the other tool's login";
        EXPECT_TRUE(statusLine().contains(QStringLiteral("restarted since this Tarn's login")))
            << statusLine().toStdString();
    } else {
        EXPECT_GT(releasesSent(*unit, c.version), releasesBefore);
    }
    EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, OwnLoginRoadTest,
    ::testing::Values(RoadCase{"LinkDrop8sVersion1", Road::LinkDrop, 1, 10, 8000},
                      RoadCase{"LinkDrop8sVersion5", Road::LinkDrop, 5, 11, 8000},
                      RoadCase{"LinkDrop60sVersion5", Road::LinkDrop, 5, 12, 60000},
                      RoadCase{"SilentAtLogoutVersion1", Road::SilentAtLogout, 1, 13, 3000},
                      RoadCase{"SilentAtLogoutVersion5", Road::SilentAtLogout, 5, 14, 3000},
                      RoadCase{"RestartedMeanwhileVersion1", Road::RestartedMeanwhile, 1, 15, 14000},
                      RoadCase{"RestartedMeanwhileVersion5", Road::RestartedMeanwhile, 5, 16, 14000}),
    [](const ::testing::TestParamInfo<RoadCase> &info) { return std::string(info.param.name); });

struct VersionCase
{
    const char *name;
    int version;
    int host;
};

void PrintTo(const VersionCase &c, std::ostream *out)
{
    *out << c.name;
}

class RestartInSessionTest : public OwnLoginTest, public ::testing::WithParamInterface<VersionCase>
{
};

// The unit restarts in the session (a power dip) and another tool logs in: the session's
// poll sees the restart, its login is over, and its end clears nothing.
TEST_P(RestartInSessionTest, TheSessionEndsAndTheOtherToolsLoginStays)
{
    const VersionCase &c = GetParam();
    const QString mac = macOf(c.host);
    SimUnitProcess *unit = startUnitAs(c.host, mac, c.version);
    ASSERT_NE(unit, nullptr);
    app = startTool();
    rest = std::make_unique<Rest>(httpPort);
    readySession(mac);

    ASSERT_TRUE(unit->command(QStringLiteral("reboottime 300")));
    ASSERT_TRUE(unit->command(QStringLiteral("reboot")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reported(*unit, "^rebooted$"); }, 20000));
    ASSERT_TRUE(unit->command(QStringLiteral("otheruser claim")));
    const int releasesBefore = releasesSent(*unit, c.version);

    ASSERT_TRUE(QTest::qWaitFor([&] { return statusLine().contains(QStringLiteral("The dialer restarted: its login ended; select it again")); }, 15000))
        << statusLine().toStdString();
    EXPECT_FALSE(app->session->holdsLoginOf(mac));
    EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
    EXPECT_EQ(unitLoginFlag(*unit), 1) << "the other tool's login flag was cleared";
    EXPECT_EQ(releasesSent(*unit, c.version), releasesBefore) << "a release went to the unit";

    // Selected again, the unit is another user's.
    int status = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (status = rest->post(restroad::selectTarget(mac)).status) != 362 && status != 412; },
                                20000));
    EXPECT_EQ(status, 353);
    EXPECT_EQ(unitLoginFlag(*unit), 1);
}

INSTANTIATE_TEST_SUITE_P(Versions, RestartInSessionTest,
                         ::testing::Values(VersionCase{"Version1", 1, 20}, VersionCase{"Version5", 5, 21}),
                         [](const ::testing::TestParamInfo<VersionCase> &info) { return std::string(info.param.name); });

} // namespace

namespace {

enum class OtherToolLogsIn {
    BeforeTheCode,    // while this Tarn's login waits for a password
    BeforeTheSession, // after the code reached the unit, before the user enters it
};

struct TempCodeCase
{
    const char *name;
    OtherToolLogsIn when;
    int version;
    int host;
};

void PrintTo(const TempCodeCase &c, std::ostream *out)
{
    *out << c.name;
}

class TempCodeBesideOtherToolTest : public OwnLoginTest, public ::testing::WithParamInterface<TempCodeCase>
{
};

// Another engineer logs in with the password while this Tarn's login goes the way of the
// temporary code: the unit is another user's, and nothing of this Tarn's reaches it.
TEST_P(TempCodeBesideOtherToolTest, TheLoginIsRefusedAsAnotherUsersAndNothingIsWritten)
{
    const TempCodeCase &c = GetParam();
    const QString mac = macOf(c.host);
    SimUnitProcess *unit = startUnitAs(c.host, mac, c.version, QStringLiteral("secret-1"));
    ASSERT_NE(unit, nullptr);
    app = startTool();
    rest = std::make_unique<Rest>(httpPort);
    ASSERT_TRUE(rest->searchUntilListed(mac));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest->post(restroad::selectTarget(mac)).status == 362; }, 15000));
    if (c.when == OtherToolLogsIn::BeforeTheCode)
        ASSERT_TRUE(unit->command(QStringLiteral("otheruser claim")));
    const int settingsWrites = unit->countFrames(TP_SETTINGS);
    const int codes = unit->countFrames(TP_COMMAND, CMD_SEND_TEMPPWD);

    const auto askedFor = rest->post("/login/forgotpasswd");
    QString code;
    if (c.when == OtherToolLogsIn::BeforeTheCode) {
        // The flag is read before the code would go: none goes, and the login ends.
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->session->otherUserLoggedIn; }, 15000)) << askedFor.status;
        EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_SEND_TEMPPWD), codes) << "the code went to another user's unit";
    } else {
        ASSERT_EQ(askedFor.status, 200);
        ASSERT_TRUE(unit->waitForTempCode(15000, &code));
        ASSERT_TRUE(unit->command(QStringLiteral("otheruser claim")));
        const auto entered = rest->post("/login/tempPasswd", restroad::passwordBody(code));
        EXPECT_EQ(entered.status, 353) << "the code opened a session beside another user's login";
    }
    EXPECT_FALSE(rest->ready());
    EXPECT_EQ(unitLoginFlag(*unit), 1) << "the other tool's login flag was cleared";
    // Reads of the system settings aside, nothing was written.
    EXPECT_EQ(unit->countFrames(TP_SETTINGS, PUT_SYSTEM), 0);
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_START_CONFIG), 0);
    EXPECT_GE(unit->countFrames(TP_SETTINGS), settingsWrites);
    EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
    EXPECT_EQ(unitLoginFlag(*unit), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, TempCodeBesideOtherToolTest,
    ::testing::Values(TempCodeCase{"BeforeTheCodeVersion1", OtherToolLogsIn::BeforeTheCode, 1, 30},
                      TempCodeCase{"BeforeTheCodeVersion5", OtherToolLogsIn::BeforeTheCode, 5, 31},
                      TempCodeCase{"BeforeTheSessionVersion1", OtherToolLogsIn::BeforeTheSession, 1, 32},
                      TempCodeCase{"BeforeTheSessionVersion5", OtherToolLogsIn::BeforeTheSession, 5, 33}),
    [](const ::testing::TestParamInfo<TempCodeCase> &info) { return std::string(info.param.name); });

} // namespace
