// Two engineers on one LAN, each with a tool, one unit: the other tool claims the unit's
// login at the worst moment this Tarn's roads offer (a login that waits for a password, a
// release on its way, a session that ended with its unit restarting, a programming from the
// unit list). The other tool's flag stays set: no release of this Tarn reaches the unit
// once the other tool has claimed it, and Tarn's REST answers say what it knows.
#include "app/tarnapp.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "session/unitsession.h"
#include "statemachine/programming/programmingengine.h"
#include "statemachine/states/kleditsettings.h"
#include "store/dbstore.h"
#include "tests/app/exitroads.h"
#include "tests/app/loginroadfixture.h"
#include "tests/platform/http/httptestclient.h"
#include "tests/support/simunitprocess.h"

#include <QTest>

#include <ostream>
#include <string>

namespace {

enum class Road {
    // The unit's session ends with a factory reset or a programming, whose unit restarts
    // (which clears the flag, so nothing is let go), and the unit comes back with its
    // settings empty; Tarn programs it from the unit list, which claims no flag, and the unit
    // refuses the programming.
    ListProgrammingAfterFactoryReset,
    ListProgrammingAfterProgramming,
    // The other tool claims while this Tarn's login waits for the unit's password; the user
    // gives it, logs out, searches and selects the unit again.
    ClaimDuringPasswordWait,
    // The other tool claims while this Tarn's login waits for the password; the user then
    // gives it (or not) and ends the program.
    ExitInPasswordWait,
    // The release's confirmation reaches Tarn twice, the copy behind Tarn's next request; the
    // other tool claims in between, and this Tarn's user searches and selects the unit again.
    ReleaseAnsweredTwice,
    // Two selections of the same unit in quick succession; the session ends, and the other
    // tool claims the unit.
    TwoQuickSelections,
    // The claim's answer is lost and the user at once selects another unit of the list; the
    // other tool claims the first unit right after this Tarn let it go.
    OtherUnitWhileClaimOut,
    // The unit restarts after its programming and the other tool claims it at once, before
    // this Tarn's session of it has ended; the user logs out, searches and selects it.
    ClaimRightAfterProgramming,
};

struct RoadCase
{
    const char *name;
    Road road;
    int version;
    int host;
    // ExitInPasswordWait: how the program is ended, and whether the user gave the right
    // password before.
    ExitRoad exit = ExitRoad::Sigterm;
    bool rightPasswordFirst = false;
};

void PrintTo(const RoadCase &c, std::ostream *out)
{
    *out << c.name;
}

const QString unitPassword = QStringLiteral("secret-1");

class HostileToolRoadTest : public LoginRoadTest, public ::testing::WithParamInterface<RoadCase>
{
protected:
    HostileToolRoadTest() { macBlock = 0x0C; }

    void takeRoad(const RoadCase &c)
    {
        switch (c.road) {
        case Road::ListProgrammingAfterFactoryReset:
        case Road::ListProgrammingAfterProgramming:
            return listProgrammingAfterRestart(c);
        case Road::ClaimDuringPasswordWait:
            return claimDuringPasswordWait(c);
        case Road::ExitInPasswordWait:
            return exitInPasswordWait(c);
        case Road::ReleaseAnsweredTwice:
            return releaseAnsweredTwice(c);
        case Road::TwoQuickSelections:
            return twoQuickSelections(c);
        case Road::OtherUnitWhileClaimOut:
            return otherUnitWhileClaimOut(c);
        case Road::ClaimRightAfterProgramming:
            return claimRightAfterProgramming(c);
        }
    }

    void listProgrammingAfterRestart(const RoadCase &c)
    {
        const QString mac = unitMac(c.host);
        SimUnitProcess *unit = startRoad(c.host, c.version);
        ASSERT_NE(unit, nullptr);
        ASSERT_TRUE(rest->logIn(mac));
        ASSERT_EQ(unitLoginFlag(*unit), 1) << "the login did not claim the unit";
        ASSERT_TRUE(unit->command(QStringLiteral("reboottime 1000")));
        const int restartsBefore = restartsOf(*unit);
        if (c.road == Road::ListProgrammingAfterFactoryReset) {
            ASSERT_EQ(rest->post("/resetToFactory").status, 200);
        } else {
            ASSERT_EQ(rest->put("/settings/gsm", R"({"pukcode": "12345678"})").status, 200);
            ASSERT_NE(app->session->editSettingsState, nullptr);
            ASSERT_TRUE(restroad::programAndRestart(*rest, *unit, c.version, *app->session->editSettingsState));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return restartsOf(*unit) > restartsBefore; }, 40000)) << inState();
        ASSERT_EQ(unitLoginFlag(*unit), 0) << "the restart left the flag set";
        ASSERT_TRUE(QTest::qWaitFor([&] { return waitsForSelection(); }, restroad::sessionEndAfterProgrammingMs()))
            << inState();

        // The unit comes back with its settings empty; the other engineer's tool logs in.
        ASSERT_TRUE(unit->command(QStringLiteral("offer dbstatus %1").arg(DBS_STATUS_SETTINGS_EMPTY)));
        ASSERT_NO_FATAL_FAILURE(otherToolClaims(*unit, c.version));

        // The programming from the unit list reads the flag first: set, with no login of this
        // Tarn's, it is the other tool's, and nothing is written beside it.
        const int framesBefore = unit->frames().size();
        ASSERT_TRUE(rest->searchUntilListed(mac));
        rest->post(restroad::selectTarget(mac));
        ASSERT_TRUE(QTest::qWaitFor([&] { return statusLine().contains(QStringLiteral("Other user logged in")); }, 20000))
            << "the user was not told of the other tool, " << inState();
        ASSERT_TRUE(QTest::qWaitFor([&] { return waitsForSelection(); }, 20000)) << inState();
        EXPECT_EQ(writesFrom(*unit, framesBefore), 0) << "the programming from the unit list wrote beside the other tool's login";
        expectOtherLoginKept(*unit, "after the programming from the unit list");
        expectNoReleaseToCome(*unit, "after the programming from the unit list");
    }

    void claimDuringPasswordWait(const RoadCase &c)
    {
        const QString mac = unitMac(c.host);
        SimUnitProcess *unit = startRoad(c.host, c.version, unitPassword);
        ASSERT_NE(unit, nullptr);
        ASSERT_NO_FATAL_FAILURE(loginWaitsForPassword(*unit, mac));
        ASSERT_NO_FATAL_FAILURE(otherToolClaims(*unit, c.version));
        const auto flagKept = [&](const char *when) {
            expectOtherLoginKept(*unit, when);
            expectNoClaim(*unit, when);
        };

        // The user gives the right password: the unit is read again and found held.
        EXPECT_EQ(selectUntilAnswered(mac, restroad::passwordBody(unitPassword)), 353);
        EXPECT_TRUE(app->session->otherUserLoggedIn);
        flagKept("after the password");

        // Tarn claimed nothing: its logout says no login of its own may remain.
        rest->answerWithinMs = 40000;
        EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
        expectNoReleaseToCome(*unit, "after the logout");
        expectNoClaim(*unit, "after the logout");

        ASSERT_TRUE(rest->searchUntilListed(mac));
        EXPECT_EQ(selectUntilAnswered(mac, restroad::passwordBody(unitPassword)), 353);
        flagKept("after a second search and selection");
        EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
        EXPECT_FALSE(statusLine().contains(QStringLiteral("may keep the login of this Tarn")))
            << "the user is told that a login of this Tarn may remain: " << statusLine().toStdString();
    }

    void exitInPasswordWait(const RoadCase &c)
    {
        const QString mac = unitMac(c.host);
        SimUnitProcess *unit = startRoad(c.host, c.version, unitPassword);
        ASSERT_NE(unit, nullptr);
        ASSERT_NO_FATAL_FAILURE(loginWaitsForPassword(*unit, mac));
        ASSERT_NO_FATAL_FAILURE(otherToolClaims(*unit, c.version));
        if (c.rightPasswordFirst) {
            EXPECT_EQ(selectUntilAnswered(mac, restroad::passwordBody(unitPassword)), 353);
        }

        ExitRoads roads(*app, httpPort);
        roads.take(c.exit);
        ASSERT_TRUE(ExitRoads::runUntilTheProgramEnds(20000)) << "the program did not end, " << inState();
        rest.reset();
        app.reset();
        expectOtherLoginKept(*unit);
        expectNoClaim(*unit);
    }

    void releaseAnsweredTwice(const RoadCase &c)
    {
        const QString mac = unitMac(c.host);
        SimUnitProcess *unit = startRoad(c.host, c.version);
        ASSERT_NE(unit, nullptr);
        ASSERT_TRUE(rest->logIn(mac));

        ASSERT_TRUE(unit->command(QStringLiteral("doubleat %1 1 late").arg(releaseKind(c.version))));
        rest->answerWithinMs = 40000;
        EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
        ASSERT_EQ(unitLoginFlag(*unit), 0);
        ASSERT_NO_FATAL_FAILURE(otherToolClaims(*unit, c.version));

        ASSERT_TRUE(rest->searchUntilListed(mac));
        EXPECT_EQ(selectUntilAnswered(mac), 353);
        expectNoReleaseToCome(*unit);
        expectNoClaim(*unit);
        EXPECT_EQ(rest->post("/login/logoutUser").status, 200) << "no login of this Tarn's remains";
    }

    void twoQuickSelections(const RoadCase &c)
    {
        const QString mac = unitMac(c.host);
        SimUnitProcess *unit = startRoad(c.host, c.version);
        ASSERT_NE(unit, nullptr);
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
        ASSERT_NO_FATAL_FAILURE(otherToolClaims(*unit, c.version));

        ASSERT_TRUE(rest->searchUntilListed(mac));
        EXPECT_EQ(selectUntilAnswered(mac), 353);
        rest->post(restroad::selectTarget(mac));
        expectNoReleaseToCome(*unit);
        EXPECT_EQ(rest->post("/login/logoutUser").status, 200) << "no login of this Tarn's remains";
    }

    void otherUnitWhileClaimOut(const RoadCase &c)
    {
        const QString mac = unitMac(c.host);
        const QString otherMac = unitMac(c.host + 1);
        SimUnitProcess *unit = startRoadUnit(c.host, c.version);
        SimUnitProcess *otherUnit = startRoadUnit(c.host + 1, c.version);
        ASSERT_NE(unit, nullptr);
        ASSERT_NE(otherUnit, nullptr);
        startTarn();
        ASSERT_TRUE(rest->searchUntilAllListed({mac, otherMac}));

        ASSERT_TRUE(unit->command(QStringLiteral("loseat %1 1 0").arg(claimKind(c.version))));
        httptest::Client select(httpPort);
        ASSERT_TRUE(select.connected());
        select.send(postRequest(restroad::selectTarget(mac)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return unitLoginFlag(*unit) == 1; }, 15000))
            << "the claim did not reach the unit";

        // The other unit of the list, at once.
        rest->answerWithinMs = 40000;
        const int chosen = selectUntilAnswered(otherMac, "{}", 40000);
        EXPECT_EQ(chosen, 200);
        ASSERT_TRUE(select.waitAnswers(1, 40000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, 20000));
        const int releasesOfFirst = releasesSent(*unit, c.version);
        const int flagOfFirst = unitLoginFlag(*unit);

        // The other engineer's tool logs in to the first unit.
        ASSERT_NO_FATAL_FAILURE(otherToolClaims(*unit, c.version));

        EXPECT_EQ(rest->post("/login/logoutUser").status, 200) << "the unit selected last was let go";
        ASSERT_TRUE(rest->searchUntilAllListed({mac, otherMac}));
        EXPECT_EQ(selectUntilAnswered(mac), 353);
        const bool mayBeOwn = flagOfFirst == 1;
        if (mayBeOwn) {
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return statusLine().contains(QStringLiteral("may be this Tarn's")); }, 5000))
                << "the user is not told that the flag may be this Tarn's: " << statusLine().toStdString();
        }
        EXPECT_EQ(rest->post("/login/logoutUser").status, mayBeOwn ? 504 : 200)
            << "released " << releasesOfFirst << " times, flag then " << flagOfFirst;
        expectNoReleaseToCome(*unit);
    }

    void claimRightAfterProgramming(const RoadCase &c)
    {
        const QString mac = unitMac(c.host);
        SimUnitProcess *unit = startRoad(c.host, c.version);
        ASSERT_NE(unit, nullptr);
        ASSERT_TRUE(rest->logIn(mac));
        ASSERT_EQ(rest->put("/settings/gsm", R"({"pukcode": "12345678"})").status, 200);
        ASSERT_TRUE(unit->command(QStringLiteral("reboottime 300")));
        ASSERT_NE(app->session->editSettingsState, nullptr);
        ASSERT_TRUE(restroad::programAndRestart(*rest, *unit, c.version, *app->session->editSettingsState));
        ASSERT_EQ(unitLoginFlag(*unit), 0) << "the restart left the flag set";
        ASSERT_NO_FATAL_FAILURE(otherToolClaims(*unit, c.version));

        rest->answerWithinMs = 40000;
        EXPECT_EQ(rest->post("/login/logoutUser").status, 200) << "a programmed unit was let go by its restart";
        ASSERT_TRUE(QTest::qWaitFor([&] { return waitsForSelection(); }, restroad::sessionEndAfterProgrammingMs()))
            << inState();
        ASSERT_TRUE(rest->searchUntilListed(mac));
        EXPECT_EQ(selectUntilAnswered(mac), 353);
        EXPECT_FALSE(statusLine().contains(QStringLiteral("may be this Tarn's"))) << statusLine().toStdString();
        expectNoReleaseToCome(*unit);
        expectNoClaim(*unit);
        EXPECT_EQ(rest->post("/login/logoutUser").status, 200) << "no login of this Tarn's remains";
    }
};

TEST_P(HostileToolRoadTest, TheOtherToolsLoginStaysAndTarnSaysWhatItKnows)
{
    takeRoad(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Roads, HostileToolRoadTest,
    ::testing::Values(
        RoadCase{"ListProgrammingAfterFactoryResetVersion1", Road::ListProgrammingAfterFactoryReset, 1, 177},
        RoadCase{"ListProgrammingAfterFactoryResetVersion5", Road::ListProgrammingAfterFactoryReset, 5, 178},
        RoadCase{"ListProgrammingAfterProgrammingVersion1", Road::ListProgrammingAfterProgramming, 1, 231},
        RoadCase{"ListProgrammingAfterProgrammingVersion5", Road::ListProgrammingAfterProgramming, 5, 232},
        RoadCase{"ClaimDuringPasswordWaitVersion1", Road::ClaimDuringPasswordWait, 1, 179},
        RoadCase{"ClaimDuringPasswordWaitVersion5", Road::ClaimDuringPasswordWait, 5, 183},
        RoadCase{"SigtermInPasswordWaitVersion1", Road::ExitInPasswordWait, 1, 233, ExitRoad::Sigterm},
        RoadCase{"WindowClosedInPasswordWaitVersion5", Road::ExitInPasswordWait, 5, 248, ExitRoad::WindowClosed},
        RoadCase{"RightPasswordThenSigtermVersion5", Road::ExitInPasswordWait, 5, 249, ExitRoad::Sigterm, true},
        RoadCase{"RightPasswordThenWindowClosedVersion1", Road::ExitInPasswordWait, 1, 251, ExitRoad::WindowClosed,
                 true},
        RoadCase{"ReleaseAnsweredTwiceVersion1", Road::ReleaseAnsweredTwice, 1, 113},
        RoadCase{"ReleaseAnsweredTwiceVersion5", Road::ReleaseAnsweredTwice, 5, 117},
        RoadCase{"TwoQuickSelectionsVersion1", Road::TwoQuickSelections, 1, 118},
        RoadCase{"TwoQuickSelectionsVersion5", Road::TwoQuickSelections, 5, 119},
        RoadCase{"OtherUnitWhileClaimOutVersion1", Road::OtherUnitWhileClaimOut, 1, 108},
        RoadCase{"OtherUnitWhileClaimOutVersion5", Road::OtherUnitWhileClaimOut, 5, 130},
        RoadCase{"ClaimRightAfterProgrammingVersion1", Road::ClaimRightAfterProgramming, 1, 131},
        RoadCase{"ClaimRightAfterProgrammingVersion5", Road::ClaimRightAfterProgramming, 5, 139}),
    [](const ::testing::TestParamInfo<RoadCase> &info) { return std::string(info.param.name); });

} // namespace
