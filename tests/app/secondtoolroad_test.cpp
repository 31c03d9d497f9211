// Two engineers on one LAN, each with a tool, one unit. This Tarn loses its hold of the unit
// on one road or another (a claim lost, a claim's answer lost, a power cut in the session,
// its link down after a give-up, a release never confirmed, a programming or a factory
// reset whose unit restarts slowly); the unit then answers again with its flag clear and the
// other tool logs in. The other tool's flag stays set through this Tarn's later searches,
// offers and selections: Tarn refuses the unit as another user's and tells its user what it
// knows, and sends the unit no release.
#include "app/tarnapp.h"
#include "frame/tarnconfig.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "statemachine/states/kleditsettings.h"
#include "tests/app/loginroadfixture.h"
#include "tests/support/logcapture.h"
#include "tests/support/simunitprocess.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <ostream>
#include <string>

namespace {

enum class Road {
    ClaimLostOnItsWay,     // the claim never reached the unit, which was silent until the login gave up
    ClaimAnswerLost,       // the unit took the claim, its answer was lost, the unit restarted later
    LinkDownAfterGiveUp,   // as the first, and nobody touches Tarn: its own search cycle meets the unit
    PowerCutInSession,     // the unit restarts while Tarn edits it; the session's release goes unconfirmed
    LogoutAnswered504,     // the release at a logout is never confirmed; the unit restarts later
    ProgrammingSlowRestart, // the unit takes a programming and restarts slowly
    FactoryResetSlowRestart, // the same after a factory reset
};

// What this Tarn's user is told of the flag it finds.
enum class Told {
    Nothing,
    MayBeThisTarns, // its own login may be the flag, as far as it knows
    RestartedSince, // the unit restarted since this Tarn's login: the flag is another tool's
};

struct RoadCase
{
    const char *name;
    Road road;
    int version;
    int host;
    Told told;
};

void PrintTo(const RoadCase &c, std::ostream *out)
{
    *out << c.name;
}

class TwoToolsTest : public LoginRoadTest
{
protected:
    TwoToolsTest() { macBlock = 0x0B; }

    // The other tool's flag is still set, and no frame that could clear it has reached the
    // unit.
    void expectFlagKeptUnwritten(SimUnitProcess &unit)
    {
        expectFlagKept(unit);
        expectNoFlagWrite(unit);
    }

    // The login gives the unit up while it is silent (from the claim on, for silentMs).
    void claimGivenUp(SimUnitProcess &unit, const QString &mac, const QString &fault, int silentMs)
    {
        ASSERT_TRUE(unit.command(fault));
        ASSERT_TRUE(rest->searchUntilListed(mac));
        // The selection's answer waits for the claim's, which does not come.
        rest->post(restroad::selectTarget(mac));
        ASSERT_TRUE(QTest::qWaitFor([&] { return reported(unit, "^(lost|silent) "); }, 15000));
        QElapsedTimer silence;
        silence.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return waitsForSelection(); }, silentMs)) << inState();
        // The unit answers again once its silence is over.
        QTest::qWait(int(std::max<qint64>(0, silentMs - silence.elapsed())) + 100);
    }

    // The unit goes down as a power cut takes it and is back with its flag clear.
    void powerCut(SimUnitProcess &unit)
    {
        const int before = restartsOf(unit);
        ASSERT_TRUE(unit.command(QStringLiteral("reboot")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return restartsOf(unit) > before; }, 20000));
    }
};

class SecondToolRoadTest : public TwoToolsTest, public ::testing::WithParamInterface<RoadCase>
{
protected:
    // Tarn's road that leaves the unit in the hands of whoever claims it next.
    void loseHold(SimUnitProcess &unit, const RoadCase &c)
    {
        const QString mac = unitMac(c.host);
        const int silentMs = TarnConfig::scaledMs(40000);
        switch (c.road) {
        case Road::ClaimLostOnItsWay:
        case Road::LinkDownAfterGiveUp:
            claimGivenUp(unit, mac, QStringLiteral("silencefor %1 %2").arg(silentMs).arg(claimKind(c.version)), silentMs);
            ASSERT_EQ(unitLoginFlag(unit), 0) << "the claim reached the unit";
            return;
        case Road::ClaimAnswerLost:
            claimGivenUp(unit, mac, QStringLiteral("loseat %1 1 %2").arg(claimKind(c.version)).arg(silentMs), silentMs);
            ASSERT_EQ(unitLoginFlag(unit), 1) << "the unit did not take the claim";
            powerCut(unit);
            return;
        case Road::PowerCutInSession: {
            ASSERT_NO_FATAL_FAILURE(loggedInWithCounters(mac));
            ASSERT_TRUE(unit.command(QStringLiteral("reboottime 8000")));
            ASSERT_TRUE(unit.command(QStringLiteral("reboot")));
            const quint64 ends = app->session->releasesEnded();
            // The user searches while the unit is down: the session's release goes unconfirmed.
            rest->post("/searchLocations");
            ASSERT_TRUE(QTest::qWaitFor([&] { return app->session->releasesEnded() > ends; }, 30000));
            ASSERT_TRUE(QTest::qWaitFor([&] { return reported(unit, "^rebooted$"); }, 20000));
            return;
        }
        case Road::LogoutAnswered504: {
            ASSERT_NO_FATAL_FAILURE(loggedInWithCounters(mac));
            ASSERT_TRUE(unit.command(QStringLiteral("silencefor 12000 %1").arg(releaseKind(c.version))));
            rest->answerWithinMs = 40000;
            ASSERT_EQ(rest->post("/login/logoutUser").status, 504);
            powerCut(unit);
            return;
        }
        case Road::ProgrammingSlowRestart:
            ASSERT_TRUE(rest->logIn(mac));
            ASSERT_EQ(rest->put("/settings/gsm", R"({"pukcode": "12345678"})").status, 200);
            ASSERT_TRUE(unit.command(QStringLiteral("reboottime 4000")));
            ASSERT_NE(app->session->editSettingsState, nullptr);
            ASSERT_TRUE(restroad::programAndRestart(*rest, unit, c.version, *app->session->editSettingsState));
            return;
        case Road::FactoryResetSlowRestart: {
            ASSERT_TRUE(rest->logIn(mac));
            ASSERT_TRUE(unit.command(QStringLiteral("reboottime 4000")));
            const int restartsBefore = restartsOf(unit);
            ASSERT_EQ(rest->post("/resetToFactory").status, 200);
            ASSERT_TRUE(QTest::qWaitFor([&] { return restartsOf(unit) > restartsBefore; }, 40000)) << inState();
            return;
        }
        }
    }
};

TEST_P(SecondToolRoadTest, TheOtherToolsLoginStaysAndThisTarnIsToldItIsAnotherUsers)
{
    const RoadCase &c = GetParam();
    const QString mac = unitMac(c.host);
    SimUnitProcess *unit = startRoad(c.host, c.version);
    ASSERT_NE(unit, nullptr);

    loseHold(*unit, c);
    if (HasFatalFailure())
        return;

    // The other engineer's tool logs in.
    ASSERT_NO_FATAL_FAILURE(otherToolClaims(*unit, c.version));

    tarntest::LogCapture log;
    if (c.road == Road::LinkDownAfterGiveUp) {
        // Nobody touches this Tarn: its own search cycle meets the unit again.
        const int searches = unit->countFrames(TP_DISCOVER);
        ASSERT_TRUE(QTest::qWaitFor([&] { return unit->countFrames(TP_DISCOVER) > searches; }, 30000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->session->dialerList.contains(mac); }, 10000));
    } else {
        // This Tarn's user searches: the unit offers itself.
        ASSERT_TRUE(rest->searchUntilListed(mac));
    }
    if (c.told == Told::RestartedSince) {
        // The release owed goes only after the counters were read: they tell the restart, and
        // the user is told (on the status line until the user's next search, and in the log).
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !log.lines().filter(QStringLiteral("restarted since this Tarn's login")).isEmpty(); }, 15000))
            << "the user is not told that the unit restarted: " << statusLine().toStdString();
        EXPECT_EQ(app->session->logins().find(mac), nullptr);
    }
    expectFlagKeptUnwritten(*unit);

    // This Tarn's user selects it: another user's. The login read the unit before it answers.
    EXPECT_EQ(selectUntilAnswered(mac), 353);
    EXPECT_TRUE(app->session->otherUserLoggedIn);
    expectFlagKeptUnwritten(*unit);
    if (c.told == Told::MayBeThisTarns) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return statusLine().contains(QStringLiteral("may be this Tarn's")); }, 5000))
            << "the user is not told that the flag may be this Tarn's: " << statusLine().toStdString();
    }

    // Another search and selection change nothing.
    ASSERT_TRUE(rest->searchUntilListed(mac));
    rest->post(restroad::selectTarget(mac));
    expectFlagKeptUnwritten(*unit);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, SecondToolRoadTest,
    ::testing::Values(RoadCase{"ClaimLostOnItsWayVersion1", Road::ClaimLostOnItsWay, 1, 150, Told::MayBeThisTarns},
                      RoadCase{"ClaimLostOnItsWayVersion5", Road::ClaimLostOnItsWay, 5, 151, Told::MayBeThisTarns},
                      RoadCase{"ClaimAnswerLostVersion1", Road::ClaimAnswerLost, 1, 152, Told::MayBeThisTarns},
                      RoadCase{"ClaimAnswerLostVersion5", Road::ClaimAnswerLost, 5, 153, Told::MayBeThisTarns},
                      RoadCase{"LinkDownAfterGiveUpVersion1", Road::LinkDownAfterGiveUp, 1, 154, Told::MayBeThisTarns},
                      RoadCase{"LinkDownAfterGiveUpVersion5", Road::LinkDownAfterGiveUp, 5, 155, Told::MayBeThisTarns},
                      RoadCase{"PowerCutInSessionVersion1", Road::PowerCutInSession, 1, 156, Told::RestartedSince},
                      RoadCase{"PowerCutInSessionVersion5", Road::PowerCutInSession, 5, 157, Told::RestartedSince},
                      RoadCase{"LogoutAnswered504Version1", Road::LogoutAnswered504, 1, 158, Told::RestartedSince},
                      RoadCase{"LogoutAnswered504Version5", Road::LogoutAnswered504, 5, 159, Told::RestartedSince},
                      RoadCase{"ProgrammingSlowRestartVersion1", Road::ProgrammingSlowRestart, 1, 160, Told::Nothing},
                      RoadCase{"ProgrammingSlowRestartVersion5", Road::ProgrammingSlowRestart, 5, 161, Told::Nothing},
                      RoadCase{"FactoryResetSlowRestartVersion1", Road::FactoryResetSlowRestart, 1, 162, Told::Nothing},
                      RoadCase{"FactoryResetSlowRestartVersion5", Road::FactoryResetSlowRestart, 5, 163, Told::Nothing}),
    [](const ::testing::TestParamInfo<RoadCase> &info) { return std::string(info.param.name); });

struct TempCodeCase
{
    const char *name;
    int version;
    int host;
};

void PrintTo(const TempCodeCase &c, std::ostream *out)
{
    *out << c.name;
}

class TempCodeSecondToolTest : public TwoToolsTest, public ::testing::WithParamInterface<TempCodeCase>
{
};

// A session opened with a temporary code claims no login flag: the other tool logs in beside
// it, and the session's end sends no release that would clear the other tool's flag.
TEST_P(TempCodeSecondToolTest, TheSessionsEndLeavesTheOtherToolsLogin)
{
    const TempCodeCase &c = GetParam();
    const QString mac = unitMac(c.host);
    SimUnitProcess *unit = startRoad(c.host, c.version, QStringLiteral("secret-1"));
    ASSERT_NE(unit, nullptr);
    QString code;
    ASSERT_TRUE(restroad::askTempCode(*rest, *unit, mac, &code));
    ASSERT_EQ(rest->post("/login/tempPasswd", restroad::passwordBody(code)).status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, 20000));
    ASSERT_EQ(unitLoginFlag(*unit), 0) << "the session with the temporary code claimed the flag";

    ASSERT_NO_FATAL_FAILURE(otherToolClaims(*unit, c.version));
    EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
    expectFlagKeptUnwritten(*unit);
}

INSTANTIATE_TEST_SUITE_P(Versions, TempCodeSecondToolTest,
                         ::testing::Values(TempCodeCase{"Version1", 1, 164}, TempCodeCase{"Version5", 5, 165}),
                         [](const ::testing::TestParamInfo<TempCodeCase> &info) { return std::string(info.param.name); });

} // namespace
