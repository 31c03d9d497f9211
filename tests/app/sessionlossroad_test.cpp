// An editing session that loses its unit without the user's word: a power cut that swallows a
// status request of the poll, whose restart the poll must still see soon after the unit
// answers again, and a link drop. Either way the session ends, and GET "/location/ready"
// answers 412 (362, as the interface says it; as for a unit given up) until the unit is
// selected again, so that a script that polls it until true comes to an end.
#include "app/tarnapp.h"
#include "frame/tarnconfig.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "statemachine/states/kleditsettings.h"
#include "tests/app/loginroadfixture.h"
#include "tests/support/simunitprocess.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <ostream>
#include <string>

namespace {

const QString restartNotice = QStringLiteral("The dialer restarted: its login ended; select it again");

class SessionLossRoadTest : public LoginRoadTest
{
protected:
    SessionLossRoadTest() { macBlock = 0x11; }

    // The session is over with its unit given up: not ready until the unit is selected again.
    void expectGivenUp()
    {
        EXPECT_EQ(rest->get("/location/ready").status, 362) << statusLine().toStdString();
        EXPECT_EQ(app->session->editSettingsState, nullptr);
    }
};

struct CutCase
{
    const char *name;
    int statusKind; // the status request that the cut swallows
    int host;
};

void PrintTo(const CutCase &c, std::ostream *out)
{
    *out << c.name;
}

class PowerCutInPollTest : public SessionLossRoadTest, public ::testing::WithParamInterface<CutCase>
{
};

TEST_P(PowerCutInPollTest, TheRestartIsSeenWithinTwoPollsOfTheUnitAnsweringAgain)
{
    const CutCase &c = GetParam();
    const QString mac = unitMac(c.host);
    SimUnitProcess *unit = startRoad(c.host, 5);
    ASSERT_NE(unit, nullptr);
    ASSERT_NO_FATAL_FAILURE(loggedInWithCounters(mac));

    // The cut takes the unit as the request reaches it: nothing answers it, the unit restarts
    // within its silence and answers again once that is over. The request's own time-out and
    // the resend after it would come only after that bound.
    const int silentMs = 500;
    ASSERT_TRUE(unit->command(QStringLiteral("reboottime 200")));
    ASSERT_TRUE(unit->command(QStringLiteral("silencefor %1 %2 %3").arg(silentMs).arg(TP_ALL_STATUS).arg(c.statusKind)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reported(*unit, "^silent "); }, 15000)) << "no status request came";
    QElapsedTimer cut;
    cut.start();
    const int restarts = restartsOf(*unit);
    ASSERT_TRUE(unit->command(QStringLiteral("reboot")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return restartsOf(*unit) > restarts; }, 5000));
    ASSERT_FALSE(statusLine().contains(restartNotice)) << "seen while the unit was silent";

    // Back once both its silence and its restart are over.
    const qint64 backAtMs = std::max<qint64>(silentMs, cut.elapsed());
    const int boundMs = 2 * TarnConfig::scaledMs(KL_EditSettings::statusPollMs) + 250;
    EXPECT_TRUE(QTest::qWaitFor([&] { return statusLine().contains(restartNotice); },
                                int(std::max<qint64>(0, backAtMs + boundMs - cut.elapsed()))))
        << "not seen within two polls of the unit answering again: " << statusLine().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->session->editSettingsState == nullptr; }, 5000)) << inState();
    EXPECT_FALSE(app->session->holdsLoginOf(mac));
    expectGivenUp();
}

INSTANTIATE_TEST_SUITE_P(
    SwallowedRequests, PowerCutInPollTest,
    ::testing::Values(CutCase{"TheCyclesFirst", ALLSTAT_IOCHANNEL_GET, 40},
                      CutCase{"TheSystemErrors", ALLSTAT_SYSERRORS_GET, 41},
                      CutCase{"TheModemInformation", ALLSTAT_GSMINFO_GET, 42},
                      CutCase{"TheCounters", ALLSTAT_COUNTERS_GET, 43}),
    [](const ::testing::TestParamInfo<CutCase> &info) { return std::string(info.param.name); });

TEST_F(SessionLossRoadTest, ALinkDropGivesTheSessionUpUntilTheUnitIsSelectedAgain)
{
    const int host = 44;
    const QString mac = unitMac(host);
    SimUnitProcess *unit = startRoad(host, 5);
    ASSERT_NE(unit, nullptr);
    ASSERT_NO_FATAL_FAILURE(loggedInWithCounters(mac));

    app->session->networkCableDisonnected();
    ASSERT_TRUE(QTest::qWaitFor([&] { return waitsForSelection(); }, 30000)) << inState();
    expectGivenUp();
    EXPECT_TRUE(statusLine().contains(QStringLiteral("the link dropped"))) << statusLine().toStdString();

    // The unit answers a search again and is let go; until it is selected it stays given up.
    ASSERT_TRUE(rest->searchUntilListed(mac));
    ASSERT_TRUE(QTest::qWaitFor([&] { return unitLoginFlag(*unit) == 0; }, 20000)) << statusLine().toStdString();
    EXPECT_EQ(rest->get("/location/ready").status, 362);
    ASSERT_TRUE(rest->logIn(mac));
    EXPECT_TRUE(rest->getObject("/location/ready").value("result").toBool());
}

} // namespace
