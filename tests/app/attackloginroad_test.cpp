// Two engineers on one LAN, each with a tool, one unit: the other tool claims the unit's
// login at the worst moment this Tarn's roads offer (a login that waits for a password, a
// release on its way, a session that ended with its unit restarting, a programming from the
// unit list). The other tool's flag stays set: no release of this Tarn reaches the unit
// once the other tool has claimed it, and Tarn's REST answers say what it knows.
#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "frame/tarnconfig.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "session/unitsession.h"
#include "statemachine/login/unitrelease.h"
#include "statemachine/programming/programmingengine.h"
#include "statemachine/states/kleditsettings.h"
#include "store/dbstore.h"
#include "tests/app/exitroads.h"
#include "tests/app/restroad.h"
#include "tests/platform/http/httptestclient.h"
#include "tests/support/simunitprocess.h"
#include "tests/support/statusline.h"

#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>

#include <ostream>
#include <string>

namespace {

using restroad::Rest;

QString macOf(int host)
{
    return QStringLiteral("02:AB:00:00:0C:%1").arg(host, 2, 16, QLatin1Char('0')).toUpper();
}

QString releaseKind(int version)
{
    return version > 2 ? QStringLiteral("%1 %2").arg(TP_COMMAND).arg(CMD_STOP_CONFIG)
                       : QStringLiteral("%1 %2").arg(TP_SETTINGS).arg(PUT_SYSTEM);
}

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

std::string caseName(const ::testing::TestParamInfo<VersionCase> &info)
{
    return info.param.name;
}

class HostileToolTest : public RestToolTest
{
protected:
    HostileToolTest() { timerScale = 0.25; }

    QString statusLine() const { return tarntest::statusLineText(app->window->findChild<QStatusBar *>()); }

    // Frames that clear the flag: CMD_STOP_CONFIG, or for versions 1 and 2 a PUT_SYSTEM that
    // carries the login flag alone (a programming's PUT_SYSTEM carries every system setting).
    int releasesSent(SimUnitProcess &unit, int version)
    {
        if (version > 2)
            return unit.countFrames(TP_COMMAND, CMD_STOP_CONFIG);
        uint8_t packet[KLCP_MAX_PACKET_SIZE] = {};
        const int releaseLength = unitrelease::build(packet, version);
        int count = 0;
        for (const SimUnitProcess::Frame &frame : unit.frames()) {
            if (frame.type == TP_SETTINGS && frame.subtype == PUT_SYSTEM && frame.bytes.size() <= releaseLength + 4)
                ++count;
        }
        return count;
    }

    int restarts(SimUnitProcess &unit) { return unit.unparsedLines().count(QStringLiteral("rebooted")); }

    // A POST with an empty JSON body, for a request whose answer is read later.
    QByteArray postRequest(const QByteArray &target) const
    {
        return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(httpPort)
            + "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
    }

    bool waitsForSelection() { return approad::activeState(*app->session) == QLatin1String("WaitSelectKLN"); }

    // Selected until the answer is no longer "not handed over yet".
    int selectUntilAnswered(const QString &mac, const QByteArray &body = "{}", int boundMs = 20000)
    {
        int status = 0;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (status = rest->post(restroad::selectTarget(mac), body).status) != 362; }, boundMs))
            << "the selection was still not handed over after " << boundMs << " ms";
        return status;
    }

    // Gives a release that Tarn might still send the time to reach the unit: the wait ends
    // early on a release.
    void releaseWindow(SimUnitProcess &unit, int version, int before)
    {
        EXPECT_FALSE(QTest::qWaitFor([&] { return releasesSent(unit, version) > before; }, unitrelease::boundMs() + 1000))
            << "a release went to the unit";
    }
};

// ---- a stale hold: the unit's session ended with a factory reset or a programming, whose
// unit restarts (which clears the flag, so nothing is let go), and the unit comes back with
// its settings empty; Tarn programs it from the unit list, which claims no flag.

enum class SessionEnd { FactoryReset, Programming };

struct StaleCase
{
    const char *name;
    SessionEnd end;
    int version;
    int host;
};

void PrintTo(const StaleCase &c, std::ostream *out)
{
    *out << c.name;
}

class ListProgrammingAfterRestartTest : public HostileToolTest, public ::testing::WithParamInterface<StaleCase>
{
};

TEST_P(ListProgrammingAfterRestartTest, ABrokenOffProgrammingFromTheListLeavesTheOtherToolsLogin)
{
    const StaleCase &c = GetParam();
    const QString mac = macOf(c.host);
    SimUnitProcess *unit = startUnitAs(c.host, mac, c.version);
    ASSERT_NE(unit, nullptr);
    app = startTool();
    rest = std::make_unique<Rest>(httpPort);

    ASSERT_TRUE(rest->logIn(mac));
    ASSERT_EQ(unitLoginFlag(*unit), 1) << "the login did not claim the unit";
    ASSERT_TRUE(unit->command(QStringLiteral("reboottime 1000")));
    const int restartsBefore = restarts(*unit);
    if (c.end == SessionEnd::FactoryReset) {
        ASSERT_EQ(rest->post("/resetToFactory").status, 200);
    } else {
        ASSERT_EQ(rest->put("/settings/gsm", R"({"pukcode": "12345678"})").status, 200);
        ASSERT_NE(app->session->editSettingsState, nullptr);
        ASSERT_TRUE(restroad::programAndRestart(*rest, *unit, c.version, *app->session->editSettingsState));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return restarts(*unit) > restartsBefore; }, 40000))
        << "in " << approad::activeState(*app->session).toStdString();
    ASSERT_EQ(unitLoginFlag(*unit), 0) << "the restart left the flag set";
    ASSERT_TRUE(QTest::qWaitFor([&] { return waitsForSelection(); }, restroad::sessionEndAfterProgrammingMs()))
        << "in " << approad::activeState(*app->session).toStdString();

    // The unit comes back with its settings empty; the other engineer's tool logs in.
    ASSERT_TRUE(unit->command(QStringLiteral("offer dbstatus %1").arg(DBS_STATUS_SETTINGS_EMPTY)));
    ASSERT_TRUE(unit->command(QStringLiteral("otheruser claim")));
    const int releasesBefore = releasesSent(*unit, c.version);

    // The programming from the unit list is refused by the unit and broken off.
    const int refusedType = c.version > 2 ? TP_COMMAND : TP_SETTINGS;
    const int refusedSubtype = c.version > 2 ? int(CMD_START_SETTINGS) : int(PUT_SYSTEM);
    ASSERT_TRUE(unit->command(
        QStringLiteral("nackat %1 %2 %3").arg(refusedType).arg(refusedSubtype).arg(ProgrammingEngine::maxNacks + 1)));
    ASSERT_TRUE(rest->searchUntilListed(mac));
    const int refusedBefore = unit->countFrames(refusedType, refusedSubtype);
    rest->post(restroad::selectTarget(mac));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return unit->countFrames(refusedType, refusedSubtype) >= refusedBefore + ProgrammingEngine::maxNacks + 1; },
        20000))
        << "the programming from the unit list did not start, in " << approad::activeState(*app->session).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return waitsForSelection(); }, 20000))
        << "in " << approad::activeState(*app->session).toStdString();
    releaseWindow(*unit, c.version, releasesBefore);

    EXPECT_EQ(releasesSent(*unit, c.version), releasesBefore)
        << "a release went to the unit after the programming from the unit list";
    EXPECT_EQ(unitLoginFlag(*unit), 1) << "the other tool's login flag was cleared";
}

INSTANTIATE_TEST_SUITE_P(
    Roads, ListProgrammingAfterRestartTest,
    ::testing::Values(StaleCase{"FactoryResetVersion1", SessionEnd::FactoryReset, 1, 177},
                      StaleCase{"FactoryResetVersion5", SessionEnd::FactoryReset, 5, 178},
                      StaleCase{"ProgrammingVersion1", SessionEnd::Programming, 1, 231},
                      StaleCase{"ProgrammingVersion5", SessionEnd::Programming, 5, 232}),
    [](const ::testing::TestParamInfo<StaleCase> &info) { return std::string(info.param.name); });

// ---- the other tool claims while this Tarn's login waits for the unit's password.

class ClaimDuringPasswordWaitTest : public HostileToolTest, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(ClaimDuringPasswordWaitTest, TheRightPasswordFindsAnotherUserAndNothingIsReleased)
{
    const VersionCase &c = GetParam();
    const QString mac = macOf(c.host);
    SimUnitProcess *unit = startUnitAs(c.host, mac, c.version, QStringLiteral("secret-1"));
    ASSERT_NE(unit, nullptr);
    app = startTool();
    rest = std::make_unique<Rest>(httpPort);
    ASSERT_TRUE(rest->searchUntilListed(mac));

    // The login starts and reads the unit's password.
    const int systemReads = unit->countFrames(TP_SETTINGS, GET_SYSTEM);
    EXPECT_EQ(rest->post(restroad::selectTarget(mac)).status, 362);
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit->countFrames(TP_SETTINGS, GET_SYSTEM) > systemReads; }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return approad::activeState(*app->session) == "CheckLogin"; }, 5000))
        << "in " << approad::activeState(*app->session).toStdString();

    ASSERT_TRUE(unit->command(QStringLiteral("otheruser claim")));
    const int releasesBefore = releasesSent(*unit, c.version);
    const int claimsBefore = unit->countFrames(TP_COMMAND, CMD_START_CONFIG);
    const auto flagKept = [&](const char *when) {
        EXPECT_EQ(unitLoginFlag(*unit), 1) << "the other tool's login flag was cleared " << when;
        EXPECT_EQ(releasesSent(*unit, c.version), releasesBefore) << "a release went to the unit " << when;
        EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_START_CONFIG), claimsBefore) << "a claim went to the unit " << when;
    };

    // The user gives the right password: the unit is read again and found held.
    EXPECT_EQ(selectUntilAnswered(mac, restroad::passwordBody(QStringLiteral("secret-1"))), 353);
    EXPECT_TRUE(app->session->otherUserLoggedIn);
    flagKept("after the password");

    // Tarn claimed nothing: its logout says no login of its own may remain.
    rest->answerWithinMs = 40000;
    EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
    releaseWindow(*unit, c.version, releasesBefore);
    flagKept("after the logout");

    ASSERT_TRUE(rest->searchUntilListed(mac));
    EXPECT_EQ(selectUntilAnswered(mac, restroad::passwordBody(QStringLiteral("secret-1"))), 353);
    flagKept("after a second search and selection");
    EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
    EXPECT_FALSE(statusLine().contains(QStringLiteral("may keep the login of this Tarn")))
        << "the user is told that a login of this Tarn may remain: " << statusLine().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Versions, ClaimDuringPasswordWaitTest,
                         ::testing::Values(VersionCase{"Version1", 1, 179}, VersionCase{"Version5", 5, 183}),
                         caseName);

// ---- a selection of the same unit while the logout is still held (its release unanswered);
// the other tool claims once the release is given up.

class SelectionWhileLogoutHeldTest : public HostileToolTest, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(SelectionWhileLogoutHeldTest, TheUnitIsAnotherUsersAndTheLogoutSaysTarnsMayRemain)
{
    const VersionCase &c = GetParam();
    const QString mac = macOf(c.host);
    SimUnitProcess *unit = startUnitAs(c.host, mac, c.version);
    ASSERT_NE(unit, nullptr);
    app = startTool();
    rest = std::make_unique<Rest>(httpPort);
    ASSERT_TRUE(rest->logIn(mac));

    // The release goes unanswered for longer than its sends wait.
    const int silentMs = unitrelease::boundMs() + 3000;
    ASSERT_TRUE(unit->command(QStringLiteral("silencefor %1 %2").arg(silentMs).arg(releaseKind(c.version))));
    const int releasesAtStart = releasesSent(*unit, c.version);
    httptest::Client logout(httpPort);
    ASSERT_TRUE(logout.connected());
    logout.send(postRequest("/login/logoutUser"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return releasesSent(*unit, c.version) > releasesAtStart; }, 10000));

    // The user selects the unit again while the logout waits.
    httptest::Client select(httpPort);
    ASSERT_TRUE(select.connected());
    select.send(postRequest(restroad::selectTarget(mac)));

    ASSERT_TRUE(logout.waitAnswers(1, 40000));
    EXPECT_EQ(logout.answer(0).status, 504) << "the release was never confirmed";
    ASSERT_TRUE(select.waitAnswers(1, 40000));
    const int releasesAfterGiveUp = releasesSent(*unit, c.version);

    // The other tool logs in (the flag, still this Tarn's, is set once more).
    ASSERT_EQ(unitLoginFlag(*unit), 1) << "the unit took a release";
    ASSERT_TRUE(unit->command(QStringLiteral("otheruser claim")));
    const int releasesBefore = releasesSent(*unit, c.version);
    EXPECT_EQ(releasesBefore, releasesAfterGiveUp);

    ASSERT_TRUE(rest->searchUntilListed(mac));
    EXPECT_EQ(selectUntilAnswered(mac), 353);
    EXPECT_TRUE(QTest::qWaitFor([&] { return statusLine().contains(QStringLiteral("may be this Tarn's")); }, 5000))
        << "the user is not told that the flag may be this Tarn's: " << statusLine().toStdString();
    EXPECT_EQ(rest->post("/login/logoutUser").status, 504) << "the unit selected last may keep this Tarn's login";
    releaseWindow(*unit, c.version, releasesBefore);
    EXPECT_EQ(releasesSent(*unit, c.version), releasesBefore) << "a release went to the unit";
    EXPECT_EQ(unitLoginFlag(*unit), 1) << "the other tool's login flag was cleared";
}

INSTANTIATE_TEST_SUITE_P(Versions, SelectionWhileLogoutHeldTest,
                         ::testing::Values(VersionCase{"Version1", 1, 198}, VersionCase{"Version5", 5, 199}),
                         caseName);

// ---- the other tool claims while this Tarn's login waits for the password; the user then
// gives it (or not) and ends the program.

enum class BeforeExit { Nothing, RightPassword };

struct ExitCase
{
    const char *name;
    ExitRoad road;
    BeforeExit before;
    int version;
    int host;
};

void PrintTo(const ExitCase &c, std::ostream *out)
{
    *out << c.name;
}

class ExitAfterClaimDuringPasswordWaitTest : public HostileToolTest, public ::testing::WithParamInterface<ExitCase>
{
};

TEST_P(ExitAfterClaimDuringPasswordWaitTest, TheProgramsEndSendsNoRelease)
{
    const ExitCase &c = GetParam();
    const QString mac = macOf(c.host);
    SimUnitProcess *unit = startUnitAs(c.host, mac, c.version, QStringLiteral("secret-1"));
    ASSERT_NE(unit, nullptr);
    app = startTool();
    rest = std::make_unique<Rest>(httpPort);
    ASSERT_TRUE(rest->searchUntilListed(mac));
    const int systemReads = unit->countFrames(TP_SETTINGS, GET_SYSTEM);
    EXPECT_EQ(rest->post(restroad::selectTarget(mac)).status, 362);
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit->countFrames(TP_SETTINGS, GET_SYSTEM) > systemReads; }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return approad::activeState(*app->session) == "CheckLogin"; }, 5000));

    ASSERT_TRUE(unit->command(QStringLiteral("otheruser claim")));
    const int releasesBefore = releasesSent(*unit, c.version);
    const int claimsBefore = unit->countFrames(TP_COMMAND, CMD_START_CONFIG);
    if (c.before == BeforeExit::RightPassword) {
        EXPECT_EQ(selectUntilAnswered(mac, restroad::passwordBody(QStringLiteral("secret-1"))), 353);
    }

    ExitRoads roads(*app, httpPort);
    roads.take(c.road);
    ASSERT_TRUE(ExitRoads::runUntilTheProgramEnds(20000))
        << "the program did not end, in " << approad::activeState(*app->session).toStdString();
    rest.reset();
    app.reset();

    EXPECT_EQ(releasesSent(*unit, c.version), releasesBefore) << "a release went to the unit";
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_START_CONFIG), claimsBefore) << "a claim went to the unit";
    EXPECT_EQ(unitLoginFlag(*unit), 1) << "the other tool's login flag was cleared";
}

INSTANTIATE_TEST_SUITE_P(
    Exits, ExitAfterClaimDuringPasswordWaitTest,
    ::testing::Values(ExitCase{"SigtermVersion1", ExitRoad::Sigterm, BeforeExit::Nothing, 1, 233},
                      ExitCase{"WindowClosedVersion5", ExitRoad::WindowClosed, BeforeExit::Nothing, 5, 248},
                      ExitCase{"RightPasswordThenSigtermVersion5", ExitRoad::Sigterm, BeforeExit::RightPassword, 5,
                               249},
                      ExitCase{"RightPasswordThenWindowClosedVersion1", ExitRoad::WindowClosed,
                               BeforeExit::RightPassword, 1, 251}),
    [](const ::testing::TestParamInfo<ExitCase> &info) { return std::string(info.param.name); });

// ---- the release's confirmation reaches Tarn twice, the copy behind Tarn's next request;
// the other tool claims in between, and this Tarn's user searches and selects the unit again.

class ReleaseAnsweredTwiceTest : public HostileToolTest, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(ReleaseAnsweredTwiceTest, TheCopyChangesNothing)
{
    const VersionCase &c = GetParam();
    const QString mac = macOf(c.host);
    SimUnitProcess *unit = startUnitAs(c.host, mac, c.version);
    ASSERT_NE(unit, nullptr);
    app = startTool();
    rest = std::make_unique<Rest>(httpPort);
    ASSERT_TRUE(rest->logIn(mac));

    ASSERT_TRUE(unit->command(QStringLiteral("doubleat %1 1 late").arg(releaseKind(c.version))));
    rest->answerWithinMs = 40000;
    EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
    ASSERT_EQ(unitLoginFlag(*unit), 0);
    ASSERT_TRUE(unit->command(QStringLiteral("otheruser claim")));
    const int releasesBefore = releasesSent(*unit, c.version);
    const int claimsBefore = unit->countFrames(TP_COMMAND, CMD_START_CONFIG);

    ASSERT_TRUE(rest->searchUntilListed(mac));
    EXPECT_EQ(selectUntilAnswered(mac), 353);
    releaseWindow(*unit, c.version, releasesBefore);
    EXPECT_EQ(releasesSent(*unit, c.version), releasesBefore) << "a release went to the unit";
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_START_CONFIG), claimsBefore) << "a claim went to the unit";
    EXPECT_EQ(unitLoginFlag(*unit), 1) << "the other tool's login flag was cleared";
    EXPECT_EQ(rest->post("/login/logoutUser").status, 200) << "no login of this Tarn's remains";
}

INSTANTIATE_TEST_SUITE_P(Versions, ReleaseAnsweredTwiceTest,
                         ::testing::Values(VersionCase{"Version1", 1, 113}, VersionCase{"Version5", 5, 117}),
                         caseName);

// ---- two selections of the same unit in quick succession; the session ends, and the
// other tool claims the unit.

class TwoQuickSelectionsTest : public HostileToolTest, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(TwoQuickSelectionsTest, OneClaimOneReleaseAndThenNothing)
{
    const VersionCase &c = GetParam();
    const QString mac = macOf(c.host);
    SimUnitProcess *unit = startUnitAs(c.host, mac, c.version);
    ASSERT_NE(unit, nullptr);
    app = startTool();
    rest = std::make_unique<Rest>(httpPort);
    ASSERT_TRUE(rest->searchUntilListed(mac));

    httptest::Client first(httpPort);
    httptest::Client second(httpPort);
    ASSERT_TRUE(first.connected());
    ASSERT_TRUE(second.connected());
    first.send(postRequest(restroad::selectTarget(mac)));
    second.send(postRequest(restroad::selectTarget(mac)));
    ASSERT_TRUE(first.waitAnswers(1, 20000));
    ASSERT_TRUE(second.waitAnswers(1, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, 20000))
        << "first " << first.answer(0).status << ", second " << second.answer(0).status;

    rest->answerWithinMs = 40000;
    EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
    ASSERT_EQ(unitLoginFlag(*unit), 0) << "the unit was not let go";
    ASSERT_TRUE(unit->command(QStringLiteral("otheruser claim")));
    const int releasesBefore = releasesSent(*unit, c.version);

    ASSERT_TRUE(rest->searchUntilListed(mac));
    EXPECT_EQ(selectUntilAnswered(mac), 353);
    rest->post(restroad::selectTarget(mac));
    releaseWindow(*unit, c.version, releasesBefore);
    EXPECT_EQ(releasesSent(*unit, c.version), releasesBefore) << "a release went to the unit";
    EXPECT_EQ(unitLoginFlag(*unit), 1) << "the other tool's login flag was cleared";
    EXPECT_EQ(rest->post("/login/logoutUser").status, 200) << "no login of this Tarn's remains";
}

INSTANTIATE_TEST_SUITE_P(Versions, TwoQuickSelectionsTest,
                         ::testing::Values(VersionCase{"Version1", 1, 118}, VersionCase{"Version5", 5, 119}),
                         caseName);

// ---- the claim's answer is lost and the user at once selects another unit of the list;
// the other tool claims the first unit right after this Tarn let it go.

class OtherUnitWhileClaimOutTest : public HostileToolTest, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(OtherUnitWhileClaimOutTest, TheFirstUnitStaysTheOtherToolsThroughLaterSelections)
{
    const VersionCase &c = GetParam();
    const QString mac = macOf(c.host);
    const QString otherMac = macOf(c.host + 1);
    SimUnitProcess *unit = startUnitAs(c.host, mac, c.version);
    SimUnitProcess *otherUnit = startUnitAs(c.host + 1, otherMac, c.version);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(otherUnit, nullptr);
    app = startTool();
    rest = std::make_unique<Rest>(httpPort);
    ASSERT_TRUE(rest->searchUntilAllListed({mac, otherMac}));

    const QString claim = c.version > 2 ? QStringLiteral("%1 %2").arg(TP_COMMAND).arg(CMD_START_CONFIG)
                                        : QStringLiteral("%1 %2").arg(TP_SETTINGS).arg(PUT_SYSTEM);
    ASSERT_TRUE(unit->command(QStringLiteral("loseat %1 1 0").arg(claim)));
    httptest::Client select(httpPort);
    ASSERT_TRUE(select.connected());
    select.send(postRequest(restroad::selectTarget(mac)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return unitLoginFlag(*unit) == 1; }, 15000)) << "the claim did not reach the unit";

    // The other unit of the list, at once.
    rest->answerWithinMs = 40000;
    const int chosen = selectUntilAnswered(otherMac, "{}", 40000);
    EXPECT_EQ(chosen, 200);
    ASSERT_TRUE(select.waitAnswers(1, 40000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, 20000));
    const int releasesOfFirst = releasesSent(*unit, c.version);
    const int flagOfFirst = unitLoginFlag(*unit);

    // The other engineer's tool logs in to the first unit.
    ASSERT_TRUE(unit->command(QStringLiteral("otheruser claim")));
    const int releasesBefore = releasesSent(*unit, c.version);

    EXPECT_EQ(rest->post("/login/logoutUser").status, 200) << "the unit selected last was let go";
    ASSERT_TRUE(rest->searchUntilAllListed({mac, otherMac}));
    EXPECT_EQ(selectUntilAnswered(mac), 353);
    const bool mayBeOwn = flagOfFirst == 1;
    if (mayBeOwn) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return statusLine().contains(QStringLiteral("may be this Tarn's")); }, 5000))
            << "the user is not told that the flag may be this Tarn's: " << statusLine().toStdString();
    }
    EXPECT_EQ(rest->post("/login/logoutUser").status, mayBeOwn ? 504 : 200)
        << "released " << releasesOfFirst << " times, flag then " << flagOfFirst;
    releaseWindow(*unit, c.version, releasesBefore);
    EXPECT_EQ(releasesSent(*unit, c.version), releasesBefore) << "a release went to the unit";
    EXPECT_EQ(unitLoginFlag(*unit), 1) << "the other tool's login flag was cleared";
}

INSTANTIATE_TEST_SUITE_P(Versions, OtherUnitWhileClaimOutTest,
                         ::testing::Values(VersionCase{"Version1", 1, 108}, VersionCase{"Version5", 5, 130}),
                         caseName);

// ---- the unit restarts after its programming and the other tool claims it at once, before
// this Tarn's session of it has ended; the user logs out, searches and selects it.

class ClaimRightAfterProgrammingTest : public HostileToolTest, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(ClaimRightAfterProgrammingTest, TheProgrammedSessionsEndSendsNoRelease)
{
    const VersionCase &c = GetParam();
    const QString mac = macOf(c.host);
    SimUnitProcess *unit = startUnitAs(c.host, mac, c.version);
    ASSERT_NE(unit, nullptr);
    app = startTool();
    rest = std::make_unique<Rest>(httpPort);
    ASSERT_TRUE(rest->logIn(mac));
    ASSERT_EQ(rest->put("/settings/gsm", R"({"pukcode": "12345678"})").status, 200);
    ASSERT_TRUE(unit->command(QStringLiteral("reboottime 300")));
    ASSERT_NE(app->session->editSettingsState, nullptr);
    ASSERT_TRUE(restroad::programAndRestart(*rest, *unit, c.version, *app->session->editSettingsState));
    ASSERT_EQ(unitLoginFlag(*unit), 0) << "the restart left the flag set";

    ASSERT_TRUE(unit->command(QStringLiteral("otheruser claim")));
    const int releasesBefore = releasesSent(*unit, c.version);
    const int claimsBefore = unit->countFrames(TP_COMMAND, CMD_START_CONFIG);

    rest->answerWithinMs = 40000;
    EXPECT_EQ(rest->post("/login/logoutUser").status, 200) << "a programmed unit was let go by its restart";
    ASSERT_TRUE(QTest::qWaitFor([&] { return waitsForSelection(); }, restroad::sessionEndAfterProgrammingMs()))
        << "in " << approad::activeState(*app->session).toStdString();
    ASSERT_TRUE(rest->searchUntilListed(mac));
    EXPECT_EQ(selectUntilAnswered(mac), 353);
    EXPECT_FALSE(statusLine().contains(QStringLiteral("may be this Tarn's"))) << statusLine().toStdString();
    releaseWindow(*unit, c.version, releasesBefore);
    EXPECT_EQ(releasesSent(*unit, c.version), releasesBefore) << "a release went to the unit";
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_START_CONFIG), claimsBefore) << "a claim went to the unit";
    EXPECT_EQ(unitLoginFlag(*unit), 1) << "the other tool's login flag was cleared";
    EXPECT_EQ(rest->post("/login/logoutUser").status, 200) << "no login of this Tarn's remains";
}

INSTANTIATE_TEST_SUITE_P(Versions, ClaimRightAfterProgrammingTest,
                         ::testing::Values(VersionCase{"Version1", 1, 131}, VersionCase{"Version5", 5, 139}),
                         caseName);

} // namespace
