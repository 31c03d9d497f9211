// Two engineers on one LAN, each with a tool, one unit. This Tarn's claim of the unit's login
// is lost on its way; 10 s later the other engineer's tool tries the unit as a real tool
// does: it reads the unit's login flag and claims only when it finds it clear. Exactly one
// of the two ends up logged in, and nothing of this Tarn's that could clear a flag reaches
// the unit once the other tool claimed.
#include "app/tarnapp.h"
#include "frame/tarnconfig.h"
#include "tests/app/loginroadfixture.h"
#include "tests/platform/http/httptestclient.h"
#include "tests/support/simunitprocess.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <ostream>
#include <string>

namespace {

struct ClaimCase
{
    const char *name;
    int version;
    int host;
};

void PrintTo(const ClaimCase &c, std::ostream *out)
{
    *out << c.name;
}

class ClaimRepeatRoadTest : public LoginRoadTest, public ::testing::WithParamInterface<ClaimCase>
{
protected:
    ClaimRepeatRoadTest() { macBlock = 0x0E; }
};

TEST_P(ClaimRepeatRoadTest, OneOfTheTwoToolsIsLoggedInAndNoFlagOfTheOtherIsCleared)
{
    const ClaimCase &c = GetParam();
    const QString mac = unitMac(c.host);
    SimUnitProcess *unit = startRoad(c.host, c.version);
    ASSERT_NE(unit, nullptr);

    ASSERT_TRUE(unit->command(QStringLiteral("dropat %1").arg(claimKind(c.version))));
    ASSERT_TRUE(rest->searchUntilListed(mac));
    httptest::Client select(httpPort);
    ASSERT_TRUE(select.connected());
    select.send(postRequest(restroad::selectTarget(mac)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reported(*unit, "^dropped "); }, 15000)) << "no claim was lost";
    QElapsedTimer sinceLost;
    sinceLost.start();

    // The other engineer's moment: 10 s after the lost claim, at the test's timer scale.
    QTest::qWait(int(std::max<qint64>(0, TarnConfig::scaledMs(10000) - sinceLost.elapsed())));
    const int flagMet = unitLoginFlag(*unit);
    ASSERT_GE(flagMet, 0) << "the unit's flag could not be read";
    const bool otherLoggedIn = flagMet == 0;
    if (otherLoggedIn)
        ASSERT_NO_FATAL_FAILURE(otherToolClaims(*unit, c.version));
    else
        claimedVersion = c.version; // the flag writes below count from the first frame

    // This Tarn's login ends one way or the other: a ready session, or back at the unit list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest->ready() || waitsForSelection(); }, 40000)) << inState();
    const bool tarnLoggedIn = rest->ready();
    EXPECT_NE(tarnLoggedIn, otherLoggedIn) << (tarnLoggedIn ? "both tools are logged in" : "neither tool is logged in")
                                           << ", the other tool found the flag " << flagMet;
    if (otherLoggedIn) {
        expectNoFlagWrite(*unit, "after the other tool claimed");
        expectFlagKept(*unit, "after the other tool claimed");
    } else {
        EXPECT_EQ(unitLoginFlag(*unit), 1) << "this Tarn is logged in without the unit's flag";
    }

    // This Tarn's logout lets go only a login of its own.
    EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
    if (otherLoggedIn)
        expectOtherLoginKept(*unit, "after this Tarn's logout");
    else
        EXPECT_EQ(unitLoginFlag(*unit), 0) << "this Tarn's login was not let go";
}

INSTANTIATE_TEST_SUITE_P(Roads, ClaimRepeatRoadTest,
                         ::testing::Values(ClaimCase{"ClaimLostVersion1", 1, 196}, ClaimCase{"ClaimLostVersion5", 5, 197}),
                         [](const ::testing::TestParamInfo<ClaimCase> &info) { return std::string(info.param.name); });

} // namespace
