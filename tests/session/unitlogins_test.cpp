// What tells this Tarn's login from another tool's: the unit's counters, read at the login
// and at each poll since, and the ledger of logins that every road asks.
#include "protocol/klcppacket.h"
#include "protocol/klcpstatuskeyval.h"
#include "session/unitcounters.h"
#include "session/unitlogins.h"
#include "tests/support/simunit/simunitstatusvalues.h"

#include <QTime>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Checks how a unit's restart is told from its counters and what the ledger of logins does with
// the answer. The first tests compare pairs of readings directly and parse counter replies built
// from simulated units. The later ones take a login through claim, acknowledgement, counter
// readings and release or restart. A reading that tells becomes the base for the next comparison,
// so the order of the calls in each ledger test matters.
constexpr qint64 minute = 60000;

// The defaults are the same for every reading, so two readings differ just in what a test passes.
// programResets lands at index 2 of the reset counts; the other seven are fixed.
UnitCounters reading(qint64 atMs, quint32 minutes, quint32 power = 3, quint32 programResets = 3)
{
    UnitCounters c;
    c.powerFailures = power;
    c.resetsByReason = {1, 2, programResets, 4, 5, 6, 7, 8};
    c.minutesSinceStart = minutes;
    c.readAtMs = atMs;
    return c;
}

using unitcounters::Evidence;

// The name is printed on failure and also becomes part of the test's own name, so names must still
// differ once their punctuation is replaced.
struct RestartCase
{
    const char *name;
    UnitCounters then;
    std::optional<UnitCounters> now; // none: an answer that cannot be read
    Evidence evidence;
};

class RestartTest : public ::testing::TestWithParam<RestartCase>
{
};

TEST_P(RestartTest, CountersTellARestartOrSayTheyCannot)
{
    const RestartCase &c = GetParam();
    // An empty optional becomes a null pointer, which is how between is told that the answer could
    // not be read.
    EXPECT_EQ(unitcounters::between(c.then, c.now ? &*c.now : nullptr), c.evidence) << c.name;
}

// Changed event counts mean a restart, whichever way they moved. Otherwise the minutes decide
// against the time passed: 59 more in an hour is accepted, 2 more in ten minutes is a restart. One
// minute behind after three seconds cannot tell, but the same figure a full minute later is a
// restart, as is two minutes behind.
INSTANTIATE_TEST_SUITE_P(
    Readings, RestartTest,
    ::testing::Values(
        RestartCase{"the same minute", reading(0, 10), reading(3000, 10), Evidence::NotRestarted},
        RestartCase{"a minute on", reading(0, 10), reading(50000, 11), Evidence::NotRestarted},
        RestartCase{"ten minutes on in ten", reading(0, 10), reading(10 * minute, 20), Evidence::NotRestarted},
        // The machine slept, or the unit's clock runs fast: more minutes are no restart.
        RestartCase{"two minutes more than the clock", reading(0, 10), reading(3000, 12), Evidence::NotRestarted},
        RestartCase{"thirty minutes more than the clock", reading(0, 10), reading(3000, 40), Evidence::NotRestarted},
        RestartCase{"an hour, a slow clock", reading(0, 10), reading(60 * minute, 69), Evidence::NotRestarted},
        RestartCase{"a power cut", reading(0, 10), reading(3000, 10, 4), Evidence::Restarted},
        RestartCase{"a reset counted", reading(0, 10), reading(3000, 10, 3, 4), Evidence::Restarted},
        RestartCase{"a count went back", reading(0, 10), reading(3000, 10, 2), Evidence::Restarted},
        RestartCase{"the minutes begin again", reading(0, 10), reading(3000, 0), Evidence::Restarted},
        RestartCase{"fewer minutes than the time allows", reading(0, 10), reading(10 * minute, 12), Evidence::Restarted},
        RestartCase{"a late copy a minute behind", reading(0, 10), reading(3000, 9), Evidence::CannotTell},
        RestartCase{"two minutes behind", reading(0, 10), reading(3000, 8), Evidence::Restarted},
        RestartCase{"a minute behind, a minute later", reading(0, 10), reading(minute, 9), Evidence::Restarted},
        RestartCase{"an answer that cannot be read", reading(0, 10), std::nullopt, Evidence::CannotTell},
        RestartCase{"read before the reading it follows", reading(5000, 10), reading(3000, 10), Evidence::CannotTell}),
    [](const ::testing::TestParamInfo<RestartCase> &info) {
        std::string name = info.param.name;
        // Test names may not hold spaces or commas, so "a power cut" becomes a_power_cut. The cast
        // keeps a negative char from reaching isalnum, where it is undefined.
        for (char &ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(UnitCountersTest, TheClockCountsOnAndStampsReadings)
{
    const qint64 first = unitcounters::nowMs();
    EXPECT_GT(first, 0);
    // Two calls can fall in the same millisecond, so equal values are allowed.
    EXPECT_GE(unitcounters::nowMs(), first);
}

// An ALLSTAT_COUNTERS answer as a unit sends it, with the pairs given.
std::vector<uint8_t> countersReply(const std::vector<simstatus::Counter> &pairs, const simstatus::RunCounters &run)
{
    // Starts at the largest packet size so the pairs can be written in place, and is cut to the
    // finished length at the end.
    std::vector<uint8_t> buf(KLCP_MAX_PACKET_SIZE);
    uint8_t *p = klcpBeginPacket(buf.data(), TP_ALL_STATUS);
    *p++ = ALLSTAT_COUNTERS_GET;
    unsigned runLength = KLCP_HEADER_SIZE;
    for (const simstatus::Counter &c : pairs) {
        // The value is fetched by position in simstatus::counters, while pairs may be shortened or
        // hold repeats, so the position is looked up by key. The search ends only on a match:
        // every key passed in must be in that table.
        int i = 0;
        while (simstatus::counters[i].key != c.key)
            ++i;
        p = c.size == 1 ? klcpPutStatusKeyU8(p, c.key, uint8_t(simstatus::counter(run, i)), &runLength)
                        : klcpPutStatusKeyU32(p, c.key, simstatus::counter(run, i), &runLength);
    }
    // klcpFinishPacket returns the finished length, so the reply carries no unused tail of the
    // buffer.
    buf.resize(klcpFinishPacket(buf.data(), p, runLength));
    return buf;
}

std::vector<simstatus::Counter> allCounters()
{
    // A fresh copy on each call, which the tests can thin out or extend.
    return {std::begin(simstatus::counters), std::end(simstatus::counters)};
}

TEST(UnitCountersTest, AnAnswerIsReadWholeOrNotAtAll)
{
    simstatus::RunCounters run;
    run.powerFailures = 7;
    run.resets[4] = 9;
    run.minutes = 42;
    UnitCounters read;
    const std::vector<uint8_t> whole = countersReply(allCounters(), run);
    // The 5 is the time of reading and must come back as readAtMs; the other figures come from the
    // packet.
    ASSERT_TRUE(unitcounters::fromReply(whole.data(), 5, &read));
    EXPECT_EQ(read.powerFailures, 7u);
    EXPECT_EQ(read.resetsByReason[4], 9u);
    EXPECT_EQ(read.minutesSinceStart, 42u);
    EXPECT_EQ(read.readAtMs, 5);

    // Without the minutes, or a reset count, the answer cannot tell a restart.
    for (const uint16_t missing : {uint16_t(7001), uint16_t(5005), uint16_t(4002)}) {
        std::vector<simstatus::Counter> some;
        for (const simstatus::Counter &c : allCounters()) {
            if (c.key != missing)
                some.push_back(c);
        }
        const std::vector<uint8_t> part = countersReply(some, run);
        EXPECT_FALSE(unitcounters::fromReply(part.data(), 5, &read)) << missing;
    }
    // A pair twice, or another kind of answer.
    std::vector<simstatus::Counter> twice = allCounters();
    // countersReply looks the value up by key, so both 5005 pairs carry the same figure. The
    // answer has to be refused for the repeat alone, not for a contradiction.
    twice.push_back({5005, 4});
    const std::vector<uint8_t> doubled = countersReply(twice, run);
    EXPECT_FALSE(unitcounters::fromReply(doubled.data(), 5, &read));
    std::vector<uint8_t> other = whole;
    // Changes just the byte that names the kind of answer. The pairs stay complete, so the kind is
    // the sole ground for refusal.
    other[7] = ALLSTAT_GSMINFO_GET;
    EXPECT_FALSE(unitcounters::fromReply(other.data(), 5, &read));
    EXPECT_FALSE(unitcounters::fromReply(nullptr, 5, &read));
}

const QString mac = QStringLiteral("02:ab:00:00:0b:07");

TEST(UnitLoginsTest, AnAcknowledgedLoginWithCountersIsOwedItsRelease)
{
    UnitLogins logins;
    logins.claimed(mac, QStringLiteral("S1"), QTime::currentTime());
    // Claimed in lower case and asked for in upper case: the ledger must not tell the two
    // spellings apart.
    EXPECT_TRUE(logins.holds(mac.toUpper()));
    logins.acknowledged(mac, 5);
    const UnitCounters first = reading(0, 3);
    EXPECT_EQ(logins.countersRead(mac, &first), UnitLogins::Reading::Recorded);
    // This call changes the ledger as well as answering: once a release is under way, the login no
    // longer counts as held.
    ASSERT_TRUE(logins.releasing(mac));
    EXPECT_FALSE(logins.holds(mac));
    // A release that failed is owed because a counter reading exists to compare with later. The
    // reason given here is what mayKeep returns below.
    EXPECT_EQ(logins.notLetGo(mac, QStringLiteral("silent")), UnitLogins::Standing::ReleaseOwed);
    EXPECT_TRUE(logins.releaseOwed(mac));
    EXPECT_EQ(logins.mayKeep(mac), QStringLiteral("silent"));
    // The ledger lists addresses in upper case, whatever the spelling used for the claim.
    EXPECT_EQ(logins.keptOn(), QStringList{mac.toUpper()});
    // Back at the unit list, what is owed stays.
    logins.roadEnded(mac);
    EXPECT_TRUE(logins.releaseOwed(mac));
}

TEST(UnitLoginsTest, WithoutCountersNothingCanBeToldLater)
{
    struct Road
    {
        const char *name;
        bool acknowledged;
        bool countersRead;
    };
    for (const Road road : {Road{"the claim unanswered", false, false}, Road{"no poll yet", true, false}}) {
        // A new ledger for each road, so nothing noted on the first can influence the second.
        UnitLogins logins;
        logins.claimed(mac, QString(), QTime::currentTime());
        if (road.acknowledged)
            logins.acknowledged(mac, 1);
        // Without a reading there is no base for noticing a restart, so the login merely may
        // remain. No release is owed, yet mayKeep must still give a reason.
        EXPECT_EQ(logins.notLetGo(mac, QStringLiteral("why")), UnitLogins::Standing::MayRemain) << road.name;
        EXPECT_FALSE(logins.releaseOwed(mac)) << road.name;
        EXPECT_FALSE(logins.mayKeep(mac).isEmpty()) << road.name;
    }
}

TEST(UnitLoginsTest, ARestartSeenAtAPollEndsTheLogin)
{
    UnitLogins logins;
    logins.claimed(mac, QString(), QTime::currentTime());
    logins.acknowledged(mac, 5);
    // Before the first reading a poll that cannot tell changes nothing.
    EXPECT_EQ(logins.countersRead(mac, nullptr), UnitLogins::Reading::Recorded);
    const UnitCounters first = reading(0, 3);
    const UnitCounters later = reading(3000, 3);
    // Power failures go from 3 to 4 and the minutes fall to 0, so either figure shows the restart.
    const UnitCounters afterPowerCut = reading(6000, 0, 4);
    EXPECT_EQ(logins.countersRead(mac, &first), UnitLogins::Reading::Recorded);
    EXPECT_EQ(logins.countersRead(mac, &later), UnitLogins::Reading::Recorded);
    EXPECT_EQ(logins.countersRead(mac, &afterPowerCut), UnitLogins::Reading::Restarted);
    // The restart removes the entry itself, which is why releasing then has nothing to release.
    EXPECT_EQ(logins.find(mac), nullptr);
    EXPECT_FALSE(logins.releasing(mac));

    // Once known, an answer that cannot tell changes nothing: the login stays, and the
    // next reading that tells counts from the last one that did.
    logins.claimed(mac, QString(), QTime::currentTime());
    logins.acknowledged(mac, 5);
    EXPECT_EQ(logins.countersRead(mac, &first), UnitLogins::Reading::Recorded);
    EXPECT_EQ(logins.countersRead(mac, nullptr), UnitLogins::Reading::Recorded);
    // One minute behind the first reading after three seconds, which cannot tell. The result is
    // still Recorded, but the stored counters must stay at 3 minutes.
    const UnitCounters lateCopy = reading(3000, 2);
    EXPECT_EQ(logins.countersRead(mac, &lateCopy), UnitLogins::Reading::Recorded);
    EXPECT_TRUE(logins.holds(mac));
    EXPECT_EQ(logins.find(mac)->counters.minutesSinceStart, 3u);
    // Thirty minutes more than the last reading that told, within six seconds: a jump forward is
    // not taken as a restart.
    const UnitCounters slept = reading(6000, 33);
    EXPECT_EQ(logins.countersRead(mac, &slept), UnitLogins::Reading::Recorded);
    EXPECT_TRUE(logins.holds(mac));
    EXPECT_EQ(logins.countersRead(mac, &afterPowerCut), UnitLogins::Reading::Restarted);
    // Nobody's login: nothing to read.
    EXPECT_EQ(logins.countersRead(mac, &first), UnitLogins::Reading::NotHeld);
}

// A reading that cannot tell leaves the login neither held nor gone: nothing is written on it
// until the next reading tells.
TEST(UnitLoginsTest, AReadingThatCannotTellHoldsWritesUntilOneTells)
{
    UnitLogins logins;
    logins.claimed(mac, QString(), QTime::currentTime());
    const UnitCounters first = reading(0, 3);
    // Passing the reading with the acknowledgement sets the base at once, so even the first step
    // below has something to be compared with.
    logins.acknowledged(mac, 5, &first);
    struct Step
    {
        const char *name;
        std::optional<UnitCounters> now;
        bool untold;
    };
    // The steps share one ledger and depend on their order. The third reads 2 minutes at 4000 ms
    // against the 3 minutes stored at 3000 ms, one behind, so it cannot tell; the fourth is back
    // at 3 and clears the mark. countersRead returns Recorded throughout, so untold is what sets
    // the steps apart.
    for (const Step &step : {Step{"an answer that cannot be read", std::nullopt, true},
                             Step{"a reading that tells", reading(3000, 3), false},
                             Step{"a late copy of an earlier answer", reading(4000, 2), true},
                             Step{"the next that tells", reading(6000, 3), false}}) {
        EXPECT_EQ(logins.countersRead(mac, step.now ? &*step.now : nullptr), UnitLogins::Reading::Recorded)
            << step.name;
        // A missing entry has to stop the test here, because the next line dereferences it.
        ASSERT_NE(logins.find(mac), nullptr) << step.name;
        EXPECT_EQ(logins.find(mac)->untold, step.untold) << step.name;
    }
}

// A restart of Tarn's ends the login it holds, unless the unit did not take it: until a
// reading tells, the login is neither held nor gone.
TEST(UnitLoginsTest, ARestartSentLeavesTheLoginUntoldUntilAReadingTells)
{
    UnitLogins logins;
    logins.claimed(mac, QString(), QTime::currentTime());
    const UnitCounters first = reading(0, 3);
    logins.acknowledged(mac, 1, &first);
    // Sending a restart does not remove the login; it sets restartOut, which stays until a reading
    // tells or the unit refuses.
    logins.restartSent(mac, true);
    ASSERT_NE(logins.find(mac), nullptr);
    EXPECT_TRUE(logins.find(mac)->restartOut);
    EXPECT_EQ(logins.countersRead(mac, nullptr), UnitLogins::Reading::Recorded);
    EXPECT_TRUE(logins.find(mac)->restartOut) << "an answer that cannot tell";
    // Same counts and same minutes as the first reading, so no restart took place. That clears the
    // mark and leaves the login in the ledger.
    const UnitCounters unrestarted = reading(3000, 3);
    EXPECT_EQ(logins.countersRead(mac, &unrestarted), UnitLogins::Reading::Recorded);
    EXPECT_FALSE(logins.find(mac)->restartOut) << "the unit did not take the restart";

    logins.restartSent(mac, true);
    // The second argument says whether the restart stands: false takes the mark back without any
    // reading.
    logins.restartSent(mac, false);
    EXPECT_FALSE(logins.find(mac)->restartOut) << "the unit refused the restart";

    logins.restartSent(mac, true);
    // The program reset count rises from 3 to 4 and the minutes return to 0, so this reading
    // confirms the restart and the login is removed.
    const UnitCounters restarted = reading(6000, 0, 3, 4);
    EXPECT_EQ(logins.countersRead(mac, &restarted), UnitLogins::Reading::Restarted);
    EXPECT_EQ(logins.find(mac), nullptr);
    // Nobody's login: a restart sent marks nothing.
    logins.restartSent(mac, true);
    EXPECT_EQ(logins.find(mac), nullptr);
}

} // namespace
