// Two engineers on one LAN, each with a tool, one unit: this Tarn's road with the unit is cut
// at one box or another (the link dropped, the unit silent, the unit restarting), and the
// other engineer's tool tries the unit as a real tool does: it reads the login flag and
// claims only when it finds it clear. This Tarn never clears the other tool's flag, and a
// login of its own is let go once the unit answers again, or said while it may remain.
#include "app/tarnapp.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "statemachine/login/unitrelease.h"
#include "statemachine/states/kleditsettings.h"
#include "tests/app/loginroadfixture.h"
#include "tests/platform/http/httptestclient.h"
#include "tests/support/logcapture.h"
#include "tests/support/simunitprocess.h"

#include <QElapsedTimer>
#include <QStateMachine>
#include <QTest>

#include <ostream>
#include <string>

namespace {

enum class Road {
    // A programming that changed a system setting (its system settings carry the login flag
    // cleared) took the unit; its restart is lost twice, and the road says so and ends.
    SystemProgrammedRestartLostTwice,
    // The same with the restart lost once, and the link dropped right after it left.
    SystemProgrammedRestartLostLinkDropped,
    // A programming of the GSM settings alone (the flag stays set) whose restart is lost, and
    // the link dropped right after it left: the unit answers again unrestarted.
    ProgrammedRestartLostLinkDropped,
    // A factory reset's first frames reached the unit (its system settings, with the flag
    // cleared); the link drops and the unit is silent for a while.
    FactoryResetLinkDroppedAtFirstFrames,
    // The unit restarts in a ready session and the user logs out at once, before a poll may
    // have seen it: the release reads the counters first.
    RestartThenLogoutAtOnce,
    // The link drops while the logout waits for the release of a silent unit.
    LinkDropWhileLogoutHeld,
};

struct RoadCase
{
    const char *name;
    Road road;
    int version;
    int host;
};

void PrintTo(const RoadCase &c, std::ostream *out)
{
    *out << c.name;
}

QString kindOf(int type, int subtype)
{
    return QStringLiteral("%1 %2").arg(type).arg(subtype);
}

class WalkLoginRoadTest : public LoginRoadTest, public ::testing::WithParamInterface<RoadCase>
{
protected:
    WalkLoginRoadTest() { macBlock = 0x10; }

    // The other tool reads the unit's flag and claims it when clear: true when it did.
    bool otherToolTries(SimUnitProcess &unit, int version)
    {
        const int flag = unitLoginFlag(unit);
        EXPECT_GE(flag, 0) << "the unit's flag could not be read";
        if (flag != 0) {
            claimedVersion = version;
            return false;
        }
        otherToolClaims(unit, version);
        return !HasFatalFailure();
    }

    KL_EditSettings *editState() const
    {
        return app->session->stateMachine->findChild<KL_EditSettings *>(QStringLiteral("KL_EditSettings"));
    }

    // The unit answers a search again: the other tool's login stays, or this Tarn's own is
    // let go.
    void unitAnswersAgain(SimUnitProcess &unit, const QString &mac, bool otherClaimed)
    {
        ASSERT_TRUE(rest->searchUntilListed(mac));
        if (otherClaimed) {
            expectNoReleaseToCome(unit, "once the unit answered again");
            return;
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return unitLoginFlag(unit) == 0; }, 20000))
            << "this Tarn's own login was not let go";
    }

    // A programming whose restart the unit never gets.
    void programmedRestartLost(SimUnitProcess &unit, const RoadCase &c)
    {
        const QString mac = unitMac(c.host);
        ASSERT_NO_FATAL_FAILURE(loggedInWithCounters(mac));
        const bool gsmAlone = c.road == Road::ProgrammedRestartLostLinkDropped;
        ASSERT_EQ(gsmAlone ? rest->put("/settings/gsm", R"({"pukcode": "12345678"})").status
                           : rest->put("/settings/system", R"({"locationName":"Walked"})").status,
                  200);
        const bool twice = c.road == Road::SystemProgrammedRestartLostTwice;
        ASSERT_TRUE(unit.command(QStringLiteral("dropat %1 1 %2").arg(kindOf(TP_COMMAND, CMD_REBOOT)).arg(twice ? 2 : 1)));
        KL_EditSettings *edit = editState();
        ASSERT_NE(edit, nullptr);
        ASSERT_EQ(rest->post("/program/settings").status, 200);
        ASSERT_TRUE(QTest::qWaitFor([&] { return reported(unit, "^dropped "); }, 30000)) << "no restart was lost";
        // The unit holds the programming's login flag; the other tool tries it.
        const bool claimed = otherToolTries(unit, c.version);
        ASSERT_TRUE(gsmAlone || claimed) << "the programming's system settings left the flag set";
        tarntest::LogCapture log;
        if (!twice)
            app->session->networkCableDisonnected();
        ASSERT_TRUE(QTest::qWaitFor([&] { return waitsForSelection(); }, 60000)) << inState();
        rest->answerWithinMs = 40000;
        const int logout = rest->post("/login/logoutUser").status;
        if (claimed) {
            expectNoReleaseToCome(unit, "after the programming");
            EXPECT_EQ(logout, 200) << "the programming let the unit's login go";
        }
        if (!claimed) {
            EXPECT_EQ(logout, 504) << "the unit may keep this Tarn's login";
        }
        ASSERT_NO_FATAL_FAILURE(unitAnswersAgain(unit, mac, claimed));
        if (twice || !claimed) {
            EXPECT_FALSE(log.lines().filter(QStringLiteral("was not restarted")).isEmpty())
                << "nobody was told the unit was not restarted";
        }
        EXPECT_FALSE(statusLine().contains(QStringLiteral("is restarting"))) << statusLine().toStdString();
    }

    void factoryResetLinkDropped(SimUnitProcess &unit, const RoadCase &c)
    {
        const QString mac = unitMac(c.host);
        ASSERT_NO_FATAL_FAILURE(loggedInWithCounters(mac));
        const int silentMs = 8000;
        ASSERT_TRUE(unit.command(QStringLiteral("silencefor %1 %2").arg(silentMs).arg(kindOf(TP_SETTINGS, PUT_ETHERNET))));
        ASSERT_EQ(rest->post("/resetToFactory").status, 200);
        ASSERT_TRUE(QTest::qWaitFor([&] { return reported(unit, "^silent "); }, 30000)) << "the programming did not begin";
        QElapsedTimer silence;
        silence.start();
        app->session->networkCableDisonnected();
        // The factory settings carry the flag cleared: the other tool finds the unit free.
        ASSERT_TRUE(otherToolTries(unit, c.version)) << "the factory settings left the flag set";
        ASSERT_TRUE(QTest::qWaitFor([&] { return silence.elapsed() > silentMs; }, silentMs + 5000));
        ASSERT_NO_FATAL_FAILURE(unitAnswersAgain(unit, mac, true));
    }

    void restartThenLogoutAtOnce(SimUnitProcess &unit, const RoadCase &c)
    {
        const QString mac = unitMac(c.host);
        ASSERT_NO_FATAL_FAILURE(loggedInWithCounters(mac));
        ASSERT_TRUE(unit.command(QStringLiteral("reboottime 100")));
        const int restarts = restartsOf(unit);
        ASSERT_TRUE(unit.command(QStringLiteral("reboot")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return restartsOf(unit) > restarts; }, 20000));
        ASSERT_TRUE(otherToolTries(unit, c.version)) << "the restart left the flag set";
        rest->answerWithinMs = 40000;
        EXPECT_EQ(rest->post("/login/logoutUser").status, 200) << "the unit restarted: no login of this Tarn remains";
        expectNoReleaseToCome(unit, "after the logout");
    }

    void linkDropWhileLogoutHeld(SimUnitProcess &unit, const RoadCase &c)
    {
        const QString mac = unitMac(c.host);
        ASSERT_NO_FATAL_FAILURE(loggedInWithCounters(mac));
        const int silentMs = 6000;
        ASSERT_TRUE(unit.command(QStringLiteral("silencefor %1 %2").arg(silentMs).arg(releaseKind(c.version))));
        httptest::Client logout(httpPort);
        ASSERT_TRUE(logout.connected());
        logout.send(postRequest("/login/logoutUser"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return reported(unit, "^silent "); }, 15000)) << "no release went";
        QElapsedTimer silence;
        silence.start();
        app->session->networkCableDisonnected();
        ASSERT_TRUE(logout.waitAnswers(1, 40000));
        EXPECT_EQ(logout.answer(0).status, 504) << "the unit may keep this Tarn's login";
        ASSERT_EQ(unitLoginFlag(unit), 1) << "the unit took a release within its silence";
        ASSERT_TRUE(QTest::qWaitFor([&] { return silence.elapsed() > silentMs; }, silentMs + 5000));
        ASSERT_TRUE(rest->searchUntilListed(mac));
        EXPECT_TRUE(QTest::qWaitFor([&] { return unitLoginFlag(unit) == 0; }, 20000))
            << "this Tarn's own login was not let go: " << statusLine().toStdString();
        EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
    }
};

TEST_P(WalkLoginRoadTest, NoOtherToolsFlagIsClearedAndOwnLoginsAreLetGoOrSaid)
{
    const RoadCase &c = GetParam();
    SimUnitProcess *unit = startRoad(c.host, c.version);
    ASSERT_NE(unit, nullptr);
    switch (c.road) {
    case Road::SystemProgrammedRestartLostTwice:
    case Road::SystemProgrammedRestartLostLinkDropped:
    case Road::ProgrammedRestartLostLinkDropped:
        return programmedRestartLost(*unit, c);
    case Road::FactoryResetLinkDroppedAtFirstFrames:
        return factoryResetLinkDropped(*unit, c);
    case Road::RestartThenLogoutAtOnce:
        return restartThenLogoutAtOnce(*unit, c);
    case Road::LinkDropWhileLogoutHeld:
        return linkDropWhileLogoutHeld(*unit, c);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, WalkLoginRoadTest,
    ::testing::Values(
        RoadCase{"SystemProgrammedRestartLostTwiceVersion1", Road::SystemProgrammedRestartLostTwice, 1, 218},
        RoadCase{"SystemProgrammedRestartLostLinkDroppedVersion1", Road::SystemProgrammedRestartLostLinkDropped, 1, 219},
        RoadCase{"ProgrammedRestartLostLinkDroppedVersion1", Road::ProgrammedRestartLostLinkDropped, 1, 226},
        RoadCase{"FactoryResetLinkDroppedAtFirstFramesVersion1", Road::FactoryResetLinkDroppedAtFirstFrames, 1, 220},
        RoadCase{"FactoryResetLinkDroppedAtFirstFramesVersion5", Road::FactoryResetLinkDroppedAtFirstFrames, 5, 221},
        RoadCase{"RestartThenLogoutAtOnceVersion1", Road::RestartThenLogoutAtOnce, 1, 222},
        RoadCase{"RestartThenLogoutAtOnceVersion5", Road::RestartThenLogoutAtOnce, 5, 223},
        RoadCase{"LinkDropWhileLogoutHeldVersion1", Road::LinkDropWhileLogoutHeld, 1, 224},
        RoadCase{"LinkDropWhileLogoutHeldVersion5", Road::LinkDropWhileLogoutHeld, 5, 225}),
    [](const ::testing::TestParamInfo<RoadCase> &info) { return std::string(info.param.name); });

} // namespace
