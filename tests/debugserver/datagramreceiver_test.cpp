// The debug datagram receiver: datagrams from a loopback test socket become
// time-stamped lines in the view, the trace file and the forward stream.
#include "tests/debugserver/endpointtest.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Sends datagrams to a running window and compares the three places their lines go to: the view,
// the trace file and the forward stream. The view is read first, and its stamped lines then serve
// as the expected content of the other two. A tail without a line end waits for later datagrams,
// so the order of sending matters and a closing marker flushes what is left. Further tests cover
// that tail across a restart, large input and a trace file that cannot be written.
struct DatagramCase
{
    const char *name;
    // Sent in order to one window, so a later datagram can complete the tail of an earlier one.
    QList<QByteArray> datagrams;
    QStringList lines;
};

void PrintTo(const DatagramCase &c, std::ostream *os)
{
    *os << c.name;
}

class DatagramReceiverTest : public EndpointTest, public ::testing::WithParamInterface<DatagramCase>
{
};

// Checks each stamp before removing it, so a line without one is reported. The checks are EXPECTs
// because a fatal ASSERT can only stand in a function that returns void.
QStringList stripped(const QStringList &lines)
{
    QStringList texts;
    for (const QString &line : lines) {
        EXPECT_TRUE(hasTimeStamp(line)) << line.toStdString();
        texts << withoutTimeStamp(line);
    }
    return texts;
}

TEST_P(DatagramReceiverTest, ShowsTracesAndForwardsEveryCompleteLine)
{
    const DatagramCase &c = GetParam();
    startWindow();
    auto forward = connectForwardClient();

    for (const QByteArray &datagram : c.datagrams)
        sendDatagram(datagram);
    // A last line marks the end, so that nothing missing can hide behind a short wait.
    sendDatagram("\r\nend\r\n");
    // The marker's leading CR LF gives the blank line. Had a case left a tail waiting, that tail
    // would stand here in place of the blank line and be noticed.
    const QStringList expected = c.lines + QStringList{QString(), "end"};
    ASSERT_TRUE(waitForViewLines(expected.size())) << viewLines(*window).join('|').toStdString();

    const QStringList shown = viewLines(*window);
    EXPECT_EQ(stripped(shown), expected);

    QString trace = readFile(window->traceFile());
    ASSERT_TRUE(trace.endsWith("\r\n"));
    // Takes off the last CR LF, which would otherwise give one more, empty element when the text
    // is split.
    trace.chop(2);
    EXPECT_EQ(trace.split("\r\n"), shown);

    // The count is in bytes and not in characters: the euro sign alone takes three in UTF-8.
    const QByteArray streamed = receive(*forward, (shown.join("\r\n") + "\r\n").toUtf8().size());
    EXPECT_EQ(QString::fromUtf8(streamed), shown.join("\r\n") + "\r\n");
}

// In NulCutsTheDatagram the rest after the NUL is dropped together with its CR LF, so "b" is still
// unfinished and joins "d" from the next datagram. In MalformedUtf8 the lone lead byte becomes
// U+FFFD without swallowing the CR after it.
INSTANTIATE_TEST_SUITE_P(
    Datagrams, DatagramReceiverTest,
    ::testing::Values(
        DatagramCase{"TwoLines", {"one\r\ntwo\r\n"}, {"one", "two"}},
        DatagramCase{"CarryOver", {"abc", "def\r\n"}, {"abcdef"}},
        DatagramCase{"ClosingLineFeeds", {"one\r\ntwo\r\n\n\n"}, {"one", "two"}},
        DatagramCase{"TailWaits", {"x\r\ny", "z\r\n"}, {"x", "yz"}},
        DatagramCase{"BlankLineDropsNoOtherLine", {"one\r\n\r\ntwo\r\n"}, {"one", "", "two"}},
        DatagramCase{"NulCutsTheDatagram", {QByteArray("a\r\nb\0c\r\n", 8), "d\r\n"}, {"a", "bd"}},
        DatagramCase{"EmptyDatagram", {"", "e\r\n"}, {"e"}},
        DatagramCase{"MalformedUtf8", {"\xc3\r\n"}, {QString(QChar(0xFFFD))}},
        DatagramCase{"NonAscii", {"gr\xc3\xbc\xc3\x9f \xe2\x82\xac\r\n"}, {QString::fromUtf8("gr\xc3\xbc\xc3\x9f \xe2\x82\xac")}},
        DatagramCase{"MarkupIsShownAsText", {"<b>bold</b> & <i\r\n"}, {"<b>bold</b> & <i"}}),
    [](const ::testing::TestParamInfo<DatagramCase> &info) { return std::string(info.param.name); });

class DatagramCarryOverTest : public EndpointTest
{
};

TEST_F(DatagramCarryOverTest, TheUnfinishedTailSurvivesStopAndStart)
{
    startWindow(true, false, false);
    sendDatagram("x\r\ny");
    ASSERT_TRUE(waitForViewLines(1));

    window->on_actionStop_servers_triggered();
    window->on_actionStart_servers_triggered();
    // The start has to have made a socket again, or the next datagram would go nowhere. The "y"
    // received before the stop must have been kept outside the old socket.
    ASSERT_NE(window->debugSocket(), nullptr);
    sendDatagram("z\r\n");
    ASSERT_TRUE(waitForViewLines(2));
    EXPECT_EQ(withoutTimeStamp(viewLines(*window).last()), "yz");
}

TEST_F(DatagramCarryOverTest, ALargeDatagramIsReadWhole)
{
    startWindow(true, false, false);
    const QByteArray big(60000, 'q');
    sendDatagram(big + "\r\n");
    // In lines of bounded length, which together hold all of it.
    const int pieces = (big.size() + DebugLineSplitter::maxLineLength - 1) / DebugLineSplitter::maxLineLength;
    ASSERT_TRUE(waitForViewLines(pieces));
    QString shown;
    for (const QString &line : viewLines(*window))
        shown += withoutTimeStamp(line);
    EXPECT_EQ(shown, QString::fromLatin1(big));
}

TEST_F(DatagramCarryOverTest, AUnitThatNeverEndsALineFillsNoMemory)
{
    startWindow(true, false, false);
    const QByteArray chunk(30000, 'u');
    // Ten datagrams of 30000 characters without a line end, 300000 in all.
    for (int i = 0; i < 10; ++i) {
        sendDatagram(chunk);
        // One at a time, so the socket's receive buffer never overflows.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->debugSocket()->hasPendingDatagrams(); }, 3000));
    }
    // Ends the open line, so the last piece that is still waiting comes out too and the sum can be
    // reached.
    sendDatagram("\r\n");
    // 300000 characters come out in pieces of at most the carry-over limit.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            int total = 0;
            for (const QString &line : viewLines(*window))
                total += withoutTimeStamp(line).size();
            return total == 300000;
        },
        5000));
    // The limit applies to the text alone, so the stamp is taken off before measuring.
    for (const QString &line : viewLines(*window))
        EXPECT_LE(withoutTimeStamp(line).size(), DebugLineSplitter::maxLineLength);
}

TEST_F(DatagramCarryOverTest, ATraceFileThatCannotBeWrittenStillShowsTheLines)
{
    startWindow(true, false, false);
    QFile::remove(window->traceFile());
    // A folder cannot be opened for writing by whichever user runs the test, while withdrawn
    // permissions would not stop root.
    QDir().mkpath(window->traceFile()); // a folder where the file belongs
    sendDatagram("shown\r\n");
    ASSERT_TRUE(waitForViewLines(1));
    EXPECT_EQ(withoutTimeStamp(viewLines(*window).first()), "shown");
}

} // namespace
