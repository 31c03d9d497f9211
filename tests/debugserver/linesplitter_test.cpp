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

// Feeds text to DebugLineSplitter and compares the lines it returns with what it holds back. A
// datagram first becomes text in debugDatagramText, then takeLines gives out the finished lines
// and keeps the rest as carry-over for the next call, so one splitter has to see the datagrams in
// order. The table covers short input; the tests after it cover the length limit and the search
// for an unfinished UTF-8 character.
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

// The explicit size keeps bytes after a NUL; a QByteArray made from the bare literal would end at
// the first one.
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
    // One splitter serves all datagrams of a case; a new one for each would lose the carry-over.
    DebugLineSplitter splitter;
    QStringList lines;
    for (const QByteArray &datagram : c.datagrams)
        lines += splitter.takeLines(debugDatagramText(datagram));
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(splitter.carryOver(), c.carryOver);
}

// Only CR LF ends a line. In CrAndLfInTwoDatagrams the CR has to wait with the "a" until the LF
// comes. In BytesFromNulOnAreIgnored the NUL also cuts off the line end, so "a" stays open and
// joins "c" to give "ac".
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
    // Three full pieces come out at once although no line end was seen, and the last 100
    // characters wait.
    const int size = 3 * DebugLineSplitter::maxLineLength + 100;
    const QStringList lines = splitter.takeLines(QString(size, QLatin1Char('x')));
    ASSERT_EQ(lines.size(), 3);
    for (const QString &line : lines)
        EXPECT_EQ(line.size(), DebugLineSplitter::maxLineLength);
    EXPECT_EQ(splitter.carryOver().size(), 100);

    // The rest still joins its line end.
    EXPECT_EQ(splitter.takeLines("y\r\n"), QStringList{QString(100, QLatin1Char('x')) + "y"});
}

TEST(LineSplitterLimits, ALongFinishedLineComesOutInBoundedPieces)
{
    DebugLineSplitter splitter;
    const int max = DebugLineSplitter::maxLineLength;
    // The limit cuts within a line only: the 5 characters left over end at their own CR LF and do
    // not run into "next".
    const QStringList lines = splitter.takeLines(QString(2 * max + 5, QLatin1Char('l')) + "\r\nnext\r\n");
    EXPECT_EQ(lines, (QStringList{QString(max, QLatin1Char('l')), QString(max, QLatin1Char('l')),
                                  QString(5, QLatin1Char('l')), "next"}));
    EXPECT_EQ(splitter.carryOver(), QString());
}

TEST(LineSplitterLimits, APieceNeverEndsInsideACharacter)
{
    DebugLineSplitter splitter;
    const int max = DebugLineSplitter::maxLineLength;
    const QString clef = QString::fromUtf8("\xf0\x9d\x84\x9e"); // two UTF-16 units
    // The clef's surrogate pair sits at positions max - 1 and max, so a cut at max would split it.
    // The first piece therefore ends one unit early, and the pair moves to the second piece, ahead
    // of "b".
    const QString line = QString(max - 1, QLatin1Char('a')) + clef + "b";
    const QStringList lines = splitter.takeLines(line + "\r\n");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), QString(max - 1, QLatin1Char('a')));
    EXPECT_EQ(lines.at(1), clef + "b");
}

TEST(Utf8CompleteLength, AnUnfinishedLastCharacterIsLeftOut)
{
    const struct
    {
        QByteArray bytes;
        // Counted in bytes, not characters. "ab\xc3" gives 2 because C3 opens a two-byte character
        // whose second byte has not come; with BC after it, all 4 bytes count.
        int whole;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"ab\xc3", 2},
        {"ab\xc3\xbc", 4},
        {"\xe2\x82", 0},
        {"\xe2\x82\xac", 3},
        {"a\xf0\x9d\x84", 1},
        {"\xf0\x9d\x84\x9e", 4},
        {"\x80\x80\x80\x80\x80", 5}, // no character starts here: nothing to keep whole
    };
    for (const auto &c : cases)
        EXPECT_EQ(utf8CompleteLength(c.bytes), c.whole) << c.bytes.toHex().constData();
}

TEST(LineSplitterLimits, ACarryOverNeverGrowsBeyondItsLimit)
{
    DebugLineSplitter splitter;
    const QString chunk(1000, QLatin1Char('a'));
    // No chunk holds a line end, so 200,000 characters arrive as one line. The limit has to hold
    // after every call, not just at the end.
    for (int i = 0; i < 200; ++i) {
        splitter.takeLines(chunk);
        ASSERT_LE(splitter.carryOver().size(), DebugLineSplitter::maxLineLength);
    }
}

} // namespace
