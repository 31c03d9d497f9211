// What outside clients cause is logged at a bounded rate: the first events of an interval in
// full, then one count for the rest of it, whatever their number.
#include "frame/refusalreport.h"
#include "frame/tarnconfig.h"
#include "tests/support/eventwait.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

class RefusalReportTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { TarnConfig::setTimerScale(0.01); } // intervals of 100 ms
    void TearDown() override { TarnConfig::setTimerScale(1.0); }

    QStringList lines;
    RefusalReport report{QStringLiteral("refused test clients"), [this](const QString &line) { lines << line; }};
};

TEST_P(RefusalReportTest, AnIntervalGivesAtMostItsFirstEventsAndOneCount)
{
    const int events = GetParam();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        lines.clear();
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        for (int i = 0; i < events; ++i)
            report.report(QStringLiteral("client %1").arg(i));
        const int full = qMin(events, RefusalReport::fullPerInterval);
        ASSERT_EQ(lines.size(), full);
        for (int i = 0; i < full; ++i)
            EXPECT_EQ(lines.at(i), QStringLiteral("client %1").arg(i));
        // The count of the rest comes when the interval ends, also when no event follows.
        const int expected = events > full ? full + 1 : full;
        tarntest::runEventsPast(sinceFirst, 300);
        ASSERT_EQ(lines.size(), expected) << lines.join('\n').toStdString();
        if (events > full) {
            EXPECT_TRUE(lines.last().startsWith(QStringLiteral("refused test clients: %1 more").arg(events - full)))
                << lines.last().toStdString();
        }
    }
    EXPECT_EQ(report.total(), 2 * events);
}

INSTANTIATE_TEST_SUITE_P(Events, RefusalReportTest, ::testing::Values(1, RefusalReport::fullPerInterval, 6, 100000));

} // namespace
