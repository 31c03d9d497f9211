// A programming can free the unit it writes: its system settings carry the login flag
// cleared, and a unit that took them is free from then on. Another engineer's tool that
// finds it free in a quiet moment logs in. What this Tarn writes next goes only where the
// unit shows the login is still its own: a pass voided after the unit took the flag cleared
// reads the flag first and stops beside another tool's, and a restart lost on its way is
// sent again only while the flag reads clear.
#include "app/tarnapp.h"
#include "endpoint/unitwritegate.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "session/unitsession.h"
#include "statemachine/states/kleditsettings.h"
#include "tests/app/loginroadfixture.h"
#include "tests/support/simunitprocess.h"

#include <QRegularExpression>
#include <QStateMachine>
#include <QTest>

#include <ostream>
#include <string>

namespace {

enum class Road {
    PassVoided,  // the closing frame unanswered after the unit took the flag cleared
    RestartLost, // the first restart of a version 1 or 2 unit lost
    // The check after the closing frame unanswered; the unit restarted meanwhile: by its
    // closing command (version 5), or by a power dip (version 1, which restarts only when told).
    RestartedAfterClosing,
    // The same, and the next counters answer cannot be read: whether the unit restarted is not
    // known, so a set flag is neither this Tarn's nor another's until a reading tells.
    RestartedAfterClosingUntold,
};

struct FreedCase
{
    const char *name;
    Road road;
    int version;
    int host;
};

void PrintTo(const FreedCase &c, std::ostream *out)
{
    *out << c.name;
}

class FreedLoginRoadTest : public LoginRoadTest, public ::testing::WithParamInterface<FreedCase>
{
protected:
    FreedLoginRoadTest() { macBlock = 0x12; }

    // The other tool logs in once the unit reported the line; what reached the unit by then.
    int otherToolClaimsOn(SimUnitProcess &unit, const QString &line, int version)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return reported(unit, line); }, 30000))
            << "the unit never reported " << line.toStdString() << " " << inState();
        const int frames = unit.frames().size();
        otherToolClaims(unit, version);
        return frames;
    }
};

TEST_P(FreedLoginRoadTest, NothingIsWrittenIntoALoginThisTarnGaveUp)
{
    const FreedCase &c = GetParam();
    const QString mac = unitMac(c.host);
    SimUnitProcess *unit = startRoad(c.host, c.version);
    ASSERT_NE(unit, nullptr);
    ASSERT_NO_FATAL_FAILURE(loggedInWithCounters(mac));
    KL_EditSettings *state = edit();
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(rest->put("/settings/system", R"({"locationName":"Freed by A"})").status, 200);

    ASSERT_TRUE(unit->command(QStringLiteral("reboottime 300")));
    QString moment;
    const bool restartedAfterClosing = c.road == Road::RestartedAfterClosing || c.road == Road::RestartedAfterClosingUntold;
    if (restartedAfterClosing) {
        // The pass reads the system settings first, and again after its closing frame.
        ASSERT_TRUE(unit->command(QStringLiteral("loseat %1 %2 2").arg(int(TP_SETTINGS)).arg(int(GET_SYSTEM))));
        if (c.version > 2) {
            ASSERT_TRUE(unit->command(QStringLiteral("stoprestarts on")));
        }
        moment = QStringLiteral("^lost %1 %2").arg(int(TP_SETTINGS)).arg(int(GET_SYSTEM));
    } else {
        // The frame lost on its way: the pass's closing one, or the first restart.
        int lost = c.version > 2 ? CMD_STOP_SETTINGS : CMD_PROG_SETTINGS;
        if (c.road == Road::RestartLost)
            lost = CMD_REBOOT;
        ASSERT_TRUE(unit->command(QStringLiteral("dropat %1 %2 1 1").arg(int(TP_COMMAND)).arg(lost)));
        moment = QStringLiteral("^dropped %1 %2").arg(int(TP_COMMAND)).arg(lost);
    }
    ASSERT_EQ(rest->post("/program/settings").status, 200);
    if (restartedAfterClosing && c.version <= 2) {
        // A power dip right after the check went out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return reported(*unit, moment); }, 30000)) << inState();
        const int restarts = restartsOf(*unit);
        ASSERT_TRUE(unit->command(QStringLiteral("reboot")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return restartsOf(*unit) > restarts; }, 20000));
        moment = QStringLiteral("^rebooted");
    }
    if (c.road == Road::RestartedAfterClosingUntold) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return reported(*unit, moment); }, 30000)) << inState();
        ASSERT_TRUE(unit->command(QStringLiteral("counterwithout 7001")));
    }
    const int framesBefore = otherToolClaimsOn(*unit, moment, c.version);
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->programmingUnderWay(); }, 120000))
        << "the programming does not end " << inState();
    // True only where the unit holds the programming and restarted after it stored (its
    // restart came by itself: nothing more is sent).
    const bool restarted = restartedAfterClosing;
    if (!restarted) {
        EXPECT_NE(state->programResultFlag(), 1) << "true, although the other tool holds the unit";
    } else if (state->programResultFlag() == 1) {
        EXPECT_EQ(locationName(*unit), QStringLiteral("Freed by A")) << "true, but the unit lacks the programming";
    }
    EXPECT_EQ(writesFrom(*unit, framesBefore), 0) << "a write of this Tarn went beside the other tool's login";
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_REBOOT), c.road == Road::RestartLost ? 1 : 0);
    if (!restarted) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QString line = statusLine();
                return line.contains(QStringLiteral("Other user logged in"))
                    || line.contains(QStringLiteral("another tool logged in"));
            },
            15000))
            << "the user was not told of the other tool: " << statusLine().toStdString();
    }
    expectFlagKept(*unit, "after the programming");
    EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
    expectFlagKept(*unit, "after the logout");
    EXPECT_EQ(writesFrom(*unit, framesBefore), 0) << "a write of this Tarn went beside the other tool's login";
}

INSTANTIATE_TEST_SUITE_P(Roads, FreedLoginRoadTest,
                         ::testing::Values(FreedCase{"PassVoidedVersion1", Road::PassVoided, 1, 10},
                                           FreedCase{"PassVoidedVersion5", Road::PassVoided, 5, 11},
                                           FreedCase{"RestartLostVersion1", Road::RestartLost, 1, 12},
                                           FreedCase{"RestartLostVersion2", Road::RestartLost, 2, 13},
                                           FreedCase{"PowerDipAfterClosingVersion1", Road::RestartedAfterClosing, 1, 14},
                                           FreedCase{"RestartedByClosingVersion5", Road::RestartedAfterClosing, 5, 15},
                                           FreedCase{"PowerDipAfterClosingUntoldVersion1",
                                                     Road::RestartedAfterClosingUntold, 1, 17}),
                         [](const ::testing::TestParamInfo<FreedCase> &info) { return std::string(info.param.name); });

} // namespace
