// The bound on guessing a login secret: a few wrong tries are compared at once, then each
// further one only after a pause that doubles up to a minute; tries within the pause are
// refused unseen and do not count; a right try forgets its own unit's count and no other;
// the table of counts is bounded without letting a guessed unit's count go.
#include "statemachine/login/loginguard.h"

#include "frame/tarnconfig.h"
#include "tests/support/logcapture.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class LoginGuardTest : public ::testing::Test
{
protected:
    // Unscaled pauses unless a test waits for one to pass.
    void SetUp() override { TarnConfig::setTimerScale(1.0); }
    void TearDown() override { TarnConfig::setTimerScale(1.0); }

    LoginTry tryWith(const QString &unit, const QString &text)
    {
        return guard.attempt(unit, [&] { return text == secret; });
    }

    const QString secret = QStringLiteral("Geheim7");
    LoginGuard guard{QStringLiteral("password"), QStringLiteral("Test::verify():")};
};

TEST_F(LoginGuardTest, ThePauseDoublesAfterTheFreeTriesUpToAMinute)
{
    const int expected[] = {0, 0, 0, 1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000};
    for (int wrong = 0; wrong < int(std::size(expected)); ++wrong)
        EXPECT_EQ(LoginGuard::pauseAfterMs(wrong), expected[wrong]) << wrong;
    EXPECT_EQ(LoginGuard::pauseAfterMs(100000), 60000);
}

TEST_F(LoginGuardTest, TriesWithinThePauseAreRefusedUnseenAndDoNotCount)
{
    // Pauses of half their time: long beside a stall of this test between a try and the next.
    TarnConfig::setTimerScale(0.5);
    const QString unit = QStringLiteral("127.0.0.20");
    for (int i = 1; i <= LoginGuard::freeTries; ++i) {
        EXPECT_EQ(tryWith(unit, "wrong"), LoginTry::Refused) << i;
        EXPECT_EQ(guard.wrongTries(unit), i);
    }
    // 1000 ms scaled to 500 ms: the right secret too waits for its turn, and is not compared.
    bool compared = false;
    EXPECT_EQ(guard.attempt(unit, [&] { return compared = true; }), LoginTry::TooEarly);
    EXPECT_FALSE(compared);
    EXPECT_EQ(tryWith(unit, "wrong"), LoginTry::TooEarly);
    EXPECT_EQ(guard.wrongTries(unit), LoginGuard::freeTries);
    // Another unit has its own count.
    EXPECT_EQ(tryWith(QStringLiteral("127.0.0.21"), secret), LoginTry::Accepted);

    QTest::qWait(TarnConfig::scaledMs(LoginGuard::pauseAfterMs(LoginGuard::freeTries)) + 50);
    EXPECT_EQ(tryWith(unit, "wrong"), LoginTry::Refused);
    EXPECT_EQ(guard.wrongTries(unit), LoginGuard::freeTries + 1);
    EXPECT_EQ(tryWith(unit, secret), LoginTry::TooEarly) << "twice as long now";
    QTest::qWait(TarnConfig::scaledMs(LoginGuard::pauseAfterMs(LoginGuard::freeTries + 1)) + 50);
    EXPECT_EQ(tryWith(unit, secret), LoginTry::Accepted);
    EXPECT_EQ(guard.wrongTries(unit), 0) << "a right try forgets the count";
    EXPECT_EQ(tryWith(unit, "wrong"), LoginTry::Refused);
}

TEST_F(LoginGuardTest, TheLogNamesTheUnitAndTheCountNeverTheTriedText)
{
    tarntest::LogCapture log;
    const QString unit = QStringLiteral("127.0.0.22");
    const QString tried[] = {"first-guess", "second-guess", "third-guess", "fourth-guess"};
    for (const QString &text : tried)
        tryWith(unit, text);
    EXPECT_TRUE(log.contains(QStringLiteral("wrong password for unit 127.0.0.22 - wrong tries: 3")))
        << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("password tries for unit 127.0.0.22 refused unseen")));
    for (const QString &text : tried)
        EXPECT_EQ(log.count(text), 0) << text.toStdString();
    EXPECT_EQ(log.count(secret), 0);
}

TEST_F(LoginGuardTest, ARightTryForgetsOnlyItsOwnUnitsCount)
{
    const QString target = LoginGuard::unitKey(QStringLiteral("02:ab:00:00:00:01"), QStringLiteral("127.0.0.30"));
    EXPECT_EQ(target, QStringLiteral("02:AB:00:00:00:01"));
    EXPECT_EQ(LoginGuard::unitKey(QString(), QStringLiteral("127.0.0.31")), QStringLiteral("127.0.0.31"));
    tryWith(target, "wrong");
    tryWith(target, "wrong");
    EXPECT_EQ(tryWith(QStringLiteral("02:AB:00:00:00:02"), "wrong"), LoginTry::Refused);
    EXPECT_EQ(tryWith(QStringLiteral("02:AB:00:00:00:02"), secret), LoginTry::Accepted);
    EXPECT_EQ(tryWith(QStringLiteral("02:AB:00:00:00:03"), secret), LoginTry::Accepted);
    EXPECT_EQ(guard.wrongTries(target), 2);
    EXPECT_EQ(guard.wrongTries(QStringLiteral("02:AB:00:00:00:02")), 0);
}

// The guessing of a target through a full table: each wrong guess at the target is
// followed by a right try at a unit whose secret the guesser knows, units that have no
// count. The target's count stays, and the guesses compared stay within the bound.
TEST_F(LoginGuardTest, AFullTableLetsNoGuessedUnitsCountGo)
{
    const QString target = QStringLiteral("02:AB:00:00:01:00");
    const struct {
        const char *name;
        bool othersRested;
    } cases[] = {{"the other counts were just made", false}, {"the other counts have rested", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Where the others rest, scaled so that the longest pause (the rest a count needs
        // before it may give way) passes within the test: 600 ms, the first pause 10 ms.
        TarnConfig::setTimerScale(c.othersRested ? 0.01 : 1.0);
        LoginGuard guard{QStringLiteral("password"), QStringLiteral("Test::verify():")};
        auto tryAt = [&](const QString &unit, const QString &text) {
            return guard.attempt(unit, [&] { return text == secret; });
        };
        for (int i = 0; i < LoginGuard::unitsTracked; ++i)
            ASSERT_EQ(tryAt(QStringLiteral("other %1").arg(i), "wrong"), LoginTry::Refused);
        if (c.othersRested)
            QTest::qWait(TarnConfig::scaledMs(LoginGuard::longestPauseMs) + 50);

        QElapsedTimer clock;
        clock.start();
        int compared = 0, helperAccepted = 0;
        for (int n = 0; n < 200; ++n) {
            guard.attempt(target, [&] {
                ++compared;
                return false;
            });
            if (tryAt(QStringLiteral("helper %1").arg(n), secret) == LoginTry::Accepted)
                ++helperAccepted;
        }
        const qint64 elapsed = clock.elapsed();
        // What the pauses allow within the time the guessing took.
        int allowed = LoginGuard::freeTries;
        qint64 pauses = 0;
        while ((pauses += TarnConfig::scaledMs(LoginGuard::pauseAfterMs(allowed))) <= elapsed)
            ++allowed;
        EXPECT_LE(compared, allowed) << "in " << elapsed << " ms";
        EXPECT_EQ(guard.wrongTries(target), compared);
        if (c.othersRested) {
            // Rested counts give way, least recently tried first; the helpers need none.
            EXPECT_GE(compared, LoginGuard::freeTries);
            EXPECT_EQ(helperAccepted, 200);
            EXPECT_EQ(guard.wrongTries(QStringLiteral("other 0")), 0);
            EXPECT_EQ(guard.wrongTries(QStringLiteral("other 1")), 1);
        } else {
            // No count may give way: a unit without one is not compared at all.
            EXPECT_EQ(compared, 0);
            EXPECT_EQ(helperAccepted, 0);
            for (int i = 0; i < LoginGuard::unitsTracked; ++i)
                ASSERT_EQ(guard.wrongTries(QStringLiteral("other %1").arg(i)), 1);
        }
    }
}

} // namespace
