// Cutting a unit's debug datagrams into lines: carry-over, blank lines, NUL bytes,
// malformed and huge input.
#include "debugserver/debuglinesplitter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

namespace {

struct SplitCase
{
    const char *name;
    QList<QByteArray> datagrams;
    QStringList lines;
    QString carryOver;
};

void PrintTo(const SplitCase &c, std::ostream *os)
{
    *os << c.name;
}

QByteArray bytes(const char *data, int size)
{
    return QByteArray(data, size);
}

const QString replacement(QChar(0xFFFD));

class LineSplitterTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(LineSplitterTest, GivesTheCompleteLinesAndKeepsTheRest)
{
    const SplitCase &c = GetParam();
    DebugLineSplitter splitter;
    QStringList lines;
    for (const QByteArray &datagram : c.datagrams)
        lines += splitter.takeLines(debugDatagramText(datagram));
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(splitter.carryOver(), c.carryOver);
}

INSTANTIATE_TEST_SUITE_P(
    Datagrams, LineSplitterTest,
    ::testing::Values(
        SplitCase{"UnfinishedLineWaits", {"abc"}, {}, "abc"},
        SplitCase{"CarryOverJoinsTheNextDatagram", {"abc", "def\r\n"}, {"abcdef"}, ""},
        SplitCase{"ClosingDoubleLineFeedIsDropped", {"one\r\ntwo\r\n\n\n"}, {"one", "two"}, ""},
        SplitCase{"TailWaitsForTheNextDatagram", {"x\r\ny"}, {"x"}, "y"},
        SplitCase{"CrAndLfInTwoDatagrams", {"a\r", "\nb\r\n"}, {"a", "b"}, ""},
        SplitCase{"BlankLineDropsNoOtherLine", {"one\r\n\r\ntwo\r\nthree"}, {"one", "", "two"}, "three"},
        SplitCase{"OnlyBlankLines", {"\r\n\r\n"}, {"", ""}, ""},
        SplitCase{"BytesFromNulOnAreIgnored", {bytes("a\0b\r\n", 5), "c\r\n"}, {"ac"}, ""},
        SplitCase{"NulFirstGivesNothing", {bytes("\0abc\r\n", 6)}, {}, ""},
        SplitCase{"EmptyDatagram", {"", "z\r\n"}, {"z"}, ""},
        SplitCase{"OnlyTheClosingLineFeeds", {"\n\n"}, {}, ""},
        SplitCase{"LoneLineFeedsAreText", {"a\nb\r\n"}, {"a\nb"}, ""},
        SplitCase{"MalformedUtf8IsReplaced", {"\xff\xfe ok\r\n"}, {replacement + replacement + " ok"}, ""},
        SplitCase{"NonAsciiStaysWhole", {"gr\xc3\xbc\xc3\x9f\r\n"}, {QString::fromUtf8("gr\xc3\xbc\xc3\x9f")}, ""}),
    [](const ::testing::TestParamInfo<SplitCase> &info) { return std::string(info.param.name); });

TEST(LineSplitterLimits, AHugeUnfinishedLineIsLetOutInBoundedPieces)
{
    DebugLineSplitter splitter;
    const int size = 3 * DebugLineSplitter::maxCarryOver + 100;
    const QStringList lines = splitter.takeLines(QString(size, QLatin1Char('x')));
    ASSERT_EQ(lines.size(), 3);
    for (const QString &line : lines)
        EXPECT_EQ(line.size(), DebugLineSplitter::maxCarryOver);
    EXPECT_EQ(splitter.carryOver().size(), 100);

    // The rest still joins its line end.
    EXPECT_EQ(splitter.takeLines("y\r\n"), QStringList{QString(100, QLatin1Char('x')) + "y"});
}

TEST(LineSplitterLimits, ACarryOverNeverGrowsBeyondItsLimit)
{
    DebugLineSplitter splitter;
    const QString chunk(1000, QLatin1Char('a'));
    for (int i = 0; i < 200; ++i) {
        splitter.takeLines(chunk);
        ASSERT_LE(splitter.carryOver().size(), DebugLineSplitter::maxCarryOver);
    }
}

} // namespace
