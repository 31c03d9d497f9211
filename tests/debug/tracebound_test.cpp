// The bound of the trace lines that wait for the web application: a line count and a size,
// oldest first out, also after the web route took the lines away or replaced them.
#include "debug/tracebound.h"

#include <gtest/gtest.h>

namespace {

QStringList repeated(int count, int length, QChar c)
{
    return QStringList(QVector<QString>(count, QString(length, c)).toList());
}

TEST(TraceBoundTest, TheOldestLinesGoPastEitherLimit)
{
    TraceBound bound(3, 100); // 3 lines, 50 characters
    QStringList trace;
    bound.append(trace, {"a", "b", "c", "d"});
    EXPECT_EQ(trace, (QStringList{"b", "c", "d"}));
    bound.append(trace, {QString(48, QLatin1Char('x'))});
    EXPECT_EQ(trace, (QStringList{"c", "d", QString(48, QLatin1Char('x'))})) << "b went for the size";
    bound.append(trace, {QString(50, QLatin1Char('y'))});
    EXPECT_EQ(trace, QStringList{QString(50, QLatin1Char('y'))});
}

TEST(TraceBoundTest, LinesTakenAwayOrReplacedAreCountedAnew)
{
    TraceBound bound(1000, 100);
    QStringList trace;
    bound.append(trace, repeated(5, 10, QLatin1Char('a'))); // 50 characters, the whole size
    QStringList taken;
    taken.swap(trace); // the web route hands them out
    bound.append(trace, repeated(5, 10, QLatin1Char('b')));
    EXPECT_EQ(trace.size(), 5) << "the size of lines taken away no longer counts";

    trace = repeated(4, 10, QLatin1Char('c')); // replaced from outside: 40 characters
    bound.append(trace, repeated(2, 10, QLatin1Char('d')));
    EXPECT_EQ(trace, repeated(3, 10, QLatin1Char('c')) + repeated(2, 10, QLatin1Char('d')));
}

} // namespace
