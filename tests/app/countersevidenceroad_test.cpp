// The unit's counters tell a restart only where they can. A laptop that sleeps through a
// session finds the unit's minutes grown beyond its own clock; an answer that cannot be read
// tells nothing. Neither is a restart: the session goes on, and the logout lets the unit go,
// as the unit still holds this Tarn's login.
#include "app/tarnapp.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpstatuskeyval.h"
#include "session/unitsession.h"
#include "tests/app/loginroadfixture.h"
#include "tests/support/simunitprocess.h"

#include <QRegularExpression>
#include <QTest>

#include <ostream>
#include <string>

namespace {

struct EvidenceCase
{
    const char *name;
    int version;
    QString fault; // the simulated unit's command, given once the session read the counters
    int host;
};

void PrintTo(const EvidenceCase &c, std::ostream *out)
{
    *out << c.name;
}

class CountersEvidenceRoadTest : public LoginRoadTest, public ::testing::WithParamInterface<EvidenceCase>
{
protected:
    CountersEvidenceRoadTest() { macBlock = 0x11; }

    static int countersAnswered(SimUnitProcess &unit)
    {
        const QRegularExpression answer(QStringLiteral("^status %1 ").arg(int(ALLSTAT_COUNTERS_GET)));
        return unit.unparsedLines().filter(answer).size();
    }
};

TEST_P(CountersEvidenceRoadTest, WhatCannotTellARestartEndsNoSession)
{
    const EvidenceCase &c = GetParam();
    const QString mac = unitMac(c.host);
    SimUnitProcess *unit = startRoad(c.host, c.version);
    ASSERT_NE(unit, nullptr);
    ASSERT_NO_FATAL_FAILURE(loggedInWithCounters(mac));
    const int answered = countersAnswered(*unit);
    ASSERT_TRUE(unit->command(c.fault));

    // Two polls after the fault: the first answers it, the second tells again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return countersAnswered(*unit) >= answered + 2; }, 20000))
        << "the session stopped reading the counters " << inState();
    EXPECT_FALSE(statusLine().contains(QStringLiteral("restarted"))) << statusLine().toStdString();
    EXPECT_TRUE(rest->ready()) << "the session ended " << inState();
    ASSERT_NE(app->session->logins().find(mac), nullptr) << "the login was forgotten";
    EXPECT_TRUE(app->session->logins().holds(mac));

    EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
    EXPECT_EQ(unitLoginFlag(*unit), 0) << "the unit keeps this Tarn's login";
}

INSTANTIATE_TEST_SUITE_P(
    Roads, CountersEvidenceRoadTest,
    ::testing::Values(EvidenceCase{"SleptTwoMinutesVersion1", 1, QStringLiteral("uptime 2"), 10},
                      EvidenceCase{"SleptTwoMinutesVersion5", 5, QStringLiteral("uptime 2"), 11},
                      EvidenceCase{"SleptThirtyMinutesVersion1", 1, QStringLiteral("uptime 30"), 12},
                      EvidenceCase{"SleptThirtyMinutesVersion5", 5, QStringLiteral("uptime 30"), 13},
                      EvidenceCase{"AnswerWithoutMinutesVersion1", 1, QStringLiteral("counterwithout 7001"), 14},
                      EvidenceCase{"AnswerWithoutPowerFailuresVersion5", 5, QStringLiteral("counterwithout 4002"), 15}),
    [](const ::testing::TestParamInfo<EvidenceCase> &info) { return std::string(info.param.name); });

} // namespace
