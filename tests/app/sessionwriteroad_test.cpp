// A write of a session goes only to a unit whose login is still the session's. A unit that
// restarted since the session's last poll holds no login of this Tarn, and another tool may
// have logged in at once: the write (a command, a programming, a factory reset) that comes before the next
// poll reads the unit's counters first, ends the session on the restart, and writes nothing.
// A session opened with the temporary code claimed nothing: its programming reads the
// unit's login flag first, and another tool's refuses it. The poll is switched off (as the
// option -no_iostat does) once the session read the counters, so that no poll comes before
// the write.
#include "app/tarnapp.h"
#include "endpoint/unitwritegate.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "session/unitsession.h"
#include "statemachine/states/kleditsettings.h"
#include "tests/app/loginroadfixture.h"
#include "tests/support/simunitprocess.h"

#include <QStateMachine>
#include <QTest>

#include <ostream>
#include <string>

namespace {

enum class Road {
    CommandAfterRestart,     // the unit restarted, another tool logged in; a command follows
    ProgrammingAfterRestart, // the same; a programming follows
    FactoryResetAfterRestart, // the same; a factory reset follows
    TempCodeProgramming,     // a session with the temporary code; another tool logs in; a programming
    TempCodeCommand,         // the same; a command follows
};

struct WriteCase
{
    const char *name;
    Road road;
    int version;
    int host;
};

void PrintTo(const WriteCase &c, std::ostream *out)
{
    *out << c.name;
}

class SessionWriteRoadTest : public LoginRoadTest, public ::testing::WithParamInterface<WriteCase>
{
protected:
    SessionWriteRoadTest() { macBlock = 0x0F; }

    // A ready session whose counters were read, with no poll to come.
    void readyWithoutPolls(const QString &mac)
    {
        ASSERT_NO_FATAL_FAILURE(loggedInWithCounters(mac));
        app->session->ioStatusPolling = false;
        KL_EditSettings *state = edit();
        ASSERT_NE(state, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state->waitingForReply() && state->queuedFrames() == 0; }, 10000))
            << "the last poll never ended";
    }

    // A power dip restarts the unit, and the other engineer's tool logs in at once.
    void restartThenOtherTool(SimUnitProcess &unit, int version)
    {
        const int restarts = restartsOf(unit);
        ASSERT_TRUE(unit.command(QStringLiteral("reboot")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return restartsOf(unit) > restarts; }, 20000));
        ASSERT_NO_FATAL_FAILURE(otherToolClaims(unit, version));
    }

    // A session with the temporary code, ready; the other tool logs in beside it.
    void tempCodeSessionThenOtherTool(SimUnitProcess &unit, const WriteCase &c)
    {
        const QString mac = unitMac(c.host);
        QString code;
        ASSERT_TRUE(restroad::askTempCode(*rest, unit, mac, &code));
        ASSERT_EQ(rest->post("/login/tempPasswd", restroad::passwordBody(code)).status, 200);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, 20000));
        ASSERT_NO_FATAL_FAILURE(otherToolClaims(unit, c.version));
    }

    void expectToldAndEnded(const QString &words)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return statusLine().contains(words); }, 15000))
            << "the user was not told \"" << words.toStdString() << "\": " << statusLine().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !rest->ready(); }, 15000)) << "the session goes on";
    }
};

TEST_P(SessionWriteRoadTest, NothingIsWrittenBesideAnotherToolsLogin)
{
    const WriteCase &c = GetParam();
    const QString mac = unitMac(c.host);
    const bool tempCode = c.road == Road::TempCodeProgramming || c.road == Road::TempCodeCommand;
    SimUnitProcess *unit = startRoad(c.host, c.version, tempCode ? QStringLiteral("secret-1") : QString());
    ASSERT_NE(unit, nullptr);
    if (tempCode) {
        ASSERT_NO_FATAL_FAILURE(tempCodeSessionThenOtherTool(*unit, c));
    } else {
        ASSERT_NO_FATAL_FAILURE(readyWithoutPolls(mac));
        ASSERT_NO_FATAL_FAILURE(restartThenOtherTool(*unit, c.version));
    }
    const QString nameBefore = locationName(*unit);
    const int framesBefore = unit->frames().size();

    if (c.road == Road::CommandAfterRestart || c.road == Road::TempCodeCommand) {
        // 503, answered as 453: dropped as the session ended.
        EXPECT_EQ(rest->post("/setOutput", R"({"chNr": 3, "set": 1})").status, 453) << "the command was answered";
    } else if (c.road == Road::FactoryResetAfterRestart) {
        EXPECT_EQ(rest->post("/resetToFactory").status, 200);
    } else {
        ASSERT_EQ(rest->put("/settings/system", R"({"locationName":"Written beside"})").status, 200);
        EXPECT_EQ(rest->post("/program/settings").status, 200);
    }
    expectToldAndEnded(tempCode ? QStringLiteral("Other user logged in")
                                : QStringLiteral("The dialer restarted: its login ended; select it again"));
    EXPECT_EQ(writesFrom(*unit, framesBefore), 0) << "a write reached the unit beside the other tool's login";
    EXPECT_EQ(locationName(*unit), nameBefore);
    expectOtherLoginKept(*unit, "after the write");
    EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
    expectOtherLoginKept(*unit, "after the logout");
}

INSTANTIATE_TEST_SUITE_P(
    Roads, SessionWriteRoadTest,
    ::testing::Values(WriteCase{"CommandAfterRestartVersion1", Road::CommandAfterRestart, 1, 10},
                      WriteCase{"CommandAfterRestartVersion5", Road::CommandAfterRestart, 5, 11},
                      WriteCase{"ProgrammingAfterRestartVersion1", Road::ProgrammingAfterRestart, 1, 12},
                      WriteCase{"ProgrammingAfterRestartVersion5", Road::ProgrammingAfterRestart, 5, 13},
                      WriteCase{"FactoryResetAfterRestartVersion1", Road::FactoryResetAfterRestart, 1, 14},
                      WriteCase{"FactoryResetAfterRestartVersion5", Road::FactoryResetAfterRestart, 5, 15},
                      WriteCase{"TempCodeProgrammingVersion1", Road::TempCodeProgramming, 1, 20},
                      WriteCase{"TempCodeProgrammingVersion5", Road::TempCodeProgramming, 5, 21},
                      WriteCase{"TempCodeCommandVersion1", Road::TempCodeCommand, 1, 22},
                      WriteCase{"TempCodeCommandVersion5", Road::TempCodeCommand, 5, 23}),
    [](const ::testing::TestParamInfo<WriteCase> &info) { return std::string(info.param.name); });

using TempCodeCommandTest = SessionWriteRoadTest;

// With nobody else logged in, the command of a session opened with the temporary code reads
// the flag clear and reaches the unit.
TEST_F(TempCodeCommandTest, ACommandGoesOnTheFlagReadClear)
{
    const WriteCase c{"TempCodeCommandFree", Road::TempCodeCommand, 5, 24};
    SimUnitProcess *unit = startRoad(c.host, c.version, QStringLiteral("secret-1"));
    ASSERT_NE(unit, nullptr);
    QString code;
    ASSERT_TRUE(restroad::askTempCode(*rest, *unit, unitMac(c.host), &code));
    ASSERT_EQ(rest->post("/login/tempPasswd", restroad::passwordBody(code)).status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, 20000));
    const int outputs = unit->countFrames(TP_COMMAND, CMD_SET_OUTPUT);
    EXPECT_EQ(rest->post("/setOutput", R"({"chNr": 3, "set": 1})").status, 200);
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_SET_OUTPUT), outputs + 1);
    EXPECT_TRUE(rest->ready());
}

} // namespace
