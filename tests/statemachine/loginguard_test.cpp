// The bound on guessing a login secret: a few wrong tries are compared at once, then each
// further one only after a pause that doubles up to a minute; tries within the pause are
// refused unseen and do not count; a right try forgets the unit's count; units are counted
// apart, and past the tracked number they share one count.
#include "statemachine/login/loginguard.h"

#include "frame/tarnconfig.h"
#include "tests/support/logcapture.h"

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
    TarnConfig::setTimerScale(0.2);
    const QString unit = QStringLiteral("127.0.0.20");
    for (int i = 1; i <= LoginGuard::freeTries; ++i) {
        EXPECT_EQ(tryWith(unit, "wrong"), LoginTry::Refused) << i;
        EXPECT_EQ(guard.wrongTries(unit), i);
    }
    // 1000 ms scaled to 200 ms: the right secret too waits for its turn, and is not compared.
    bool compared = false;
    EXPECT_EQ(guard.attempt(unit, [&] { return compared = true; }), LoginTry::TooEarly);
    EXPECT_FALSE(compared);
    EXPECT_EQ(tryWith(unit, "wrong"), LoginTry::TooEarly);
    EXPECT_EQ(guard.wrongTries(unit), LoginGuard::freeTries);
    // Another unit has its own count.
    EXPECT_EQ(tryWith(QStringLiteral("127.0.0.21"), secret), LoginTry::Accepted);

    QTest::qWait(250);
    EXPECT_EQ(tryWith(unit, "wrong"), LoginTry::Refused);
    EXPECT_EQ(guard.wrongTries(unit), LoginGuard::freeTries + 1);
    EXPECT_EQ(tryWith(unit, secret), LoginTry::TooEarly) << "400 ms now";
    QTest::qWait(450);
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

TEST_F(LoginGuardTest, UnitsPastTheTrackedNumberShareOneCount)
{
    for (int i = 0; i < LoginGuard::unitsTracked; ++i)
        tryWith(QStringLiteral("unit %1").arg(i), "wrong");
    // A flood of further names neither grows the table nor frees a tracked unit.
    for (int i = 0; i < LoginGuard::freeTries; ++i)
        EXPECT_EQ(tryWith(QStringLiteral("extra %1").arg(i), "wrong"), LoginTry::Refused);
    EXPECT_EQ(tryWith(QStringLiteral("extra x"), secret), LoginTry::TooEarly);
    EXPECT_EQ(guard.wrongTries(QStringLiteral("unit 0")), 1);
}

} // namespace
