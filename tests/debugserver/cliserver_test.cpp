// The CLI server: what a unit's command-line connection sends is shown and forwarded as
// it came, without time stamp and without reaching the trace file; nothing goes back.
#include "debugserver/debugserverconstants.h"
#include "frame/tarnconstants.h"
#include "tests/debugserver/endpointtest.h"
#include "tests/support/logcapture.h"

#include <QSettings>
#include <QStatusBar>
#include <QTcpServer>

#include <QTest>
#include <gtest/gtest.h>

namespace {

using CliServerTest = EndpointTest;

// Connects test sockets to a window's CLI server and follows what they send into the view and on
// to the forward clients. TCP may deliver a write in several chunks, so the flood tests compare
// the joined text or its total length and not the number of lines. Arrivals and disconnections
// come through the event loop and are waited for, while stopping the servers clears the window's
// own state at once. The adapter tests check where the server listens and that it stays off
// without one.
TEST_F(CliServerTest, AChunkIsShownAndForwardedAsItCame)
{
    startWindow(false, true, true);
    auto forward = connectForwardClient();
    auto cli = connectCliClient();

    cli->write("help\r\n");
    ASSERT_TRUE(waitForViewLines(1));

    EXPECT_EQ(viewLines(*window), (QStringList{"help", ""}));
    EXPECT_EQ(receive(*forward, 8), "help\r\n\r\n");
    EXPECT_EQ(readFile(window->traceFile()), QString());
    QTest::qWait(50);
    EXPECT_EQ(cli->bytesAvailable(), 0);
}

TEST_F(CliServerTest, BytesFromNulOnAreIgnored)
{
    startWindow(false, false, true);
    auto cli = connectCliClient();
    // The length is given because a QByteArray built from the literal alone would already end at
    // the NUL, and nothing after it would be sent.
    cli->write(QByteArray("ab\0cd", 5));
    ASSERT_TRUE(waitForViewLines(1));
    EXPECT_EQ(viewLines(*window), QStringList{"ab"});
}

TEST_F(CliServerTest, AFloodIsShownInBoundedLines)
{
    startWindow(false, false, true);
    auto cli = connectCliClient();
    const int total = 300000;
    cli->write(QByteArray(total, 'c'));
    // Waits for the sum of the characters, as the number of lines depends on how the bytes arrive.
    // Losing or doubling a single one would keep the sum from settling at 300000.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            int shown = 0;
            for (const QString &line : viewLines(*window))
                shown += line.size();
            return shown == total;
        },
        5000));
    for (const QString &line : viewLines(*window))
        EXPECT_LE(line.size(), VlkKlDbgSrvMwnd::maxCliChunk);
}

TEST_F(CliServerTest, AFloodIsCutBetweenCharacters)
{
    startWindow(false, false, true);
    auto cli = connectCliClient();
    const QString umlaut = QString::fromUtf8("\xc3\xbc");
    // One byte first, so every chunk of an even size would end inside a character.
    const QString text = "a" + umlaut.repeated(3000);
    cli->write(text.toUtf8());
    // At least and not exactly: a character cut in two would turn into replacement characters and
    // make the text longer, and the comparison below then shows the difference.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewLines(*window).join(QString()).size() >= text.size(); }, 5000));
    EXPECT_EQ(viewLines(*window).join(QString()), text);
}

// Units reach the PC on the chosen adapter; no other network may type into the view.
TEST_F(CliServerTest, ItListensOnTheChosenAdapterOnly)
{
    startWindow(false, false, true);
    // The check is on the bound address itself, since a server listening on any address would
    // accept the test's client as well.
    EXPECT_EQ(window->cliServer()->serverAddress(), testAddress());
}

TEST_F(CliServerTest, WithoutAnAdapterItStaysOffAndTheWindowSaysSo)
{
    QSettings settings;
    // Both ports are set to free ones, so the adapter is the only thing that keeps the servers
    // off.
    settings.setValue(SetCliTcpListenPort, freeTcpPort(QHostAddress::Any));
    settings.setValue(SetDbgUdpListenPort, freeUdpPort(QHostAddress(QHostAddress::AnyIPv4)));
    window = makeWindow();
    tarntest::LogCapture log;
    window->on_actionStart_servers_triggered();
    EXPECT_EQ(window->cliServer(), nullptr);
    EXPECT_EQ(window->debugSocket(), nullptr);
    const QString why = "UDP debug listener and CLI server off: no network adapter is chosen.";
    // Only the start is compared, so the message may go on with other text.
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith(why)) << window->statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(log.contains(QtCriticalMsg, why));
}

TEST_F(CliServerTest, ClientsComeAndGo)
{
    startWindow(false, false, true);
    auto first = connectCliClient();
    auto second = connectCliClient();
    EXPECT_EQ(window->cliClientCount(), 2);
    first->disconnectFromHost();
    // The window learns of the closed connection through its event loop, so the count is waited
    // for. The second client then shows that removing the first left its connection alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->cliClientCount() == 1; }, 3000));
    second->write("still here");
    ASSERT_TRUE(waitForViewLines(1));
    EXPECT_EQ(viewLines(*window), QStringList{"still here"});
}

TEST_F(CliServerTest, StopReleasesEveryClientOnce)
{
    startWindow(false, true, true);
    auto cli = connectCliClient();
    auto forward = connectForwardClient();

    window->on_actionStop_servers_triggered();

    // Checked without waiting: when the stop returns, servers and client lists are already gone.
    // The remote ends notice only later, through the event loop.
    EXPECT_EQ(window->cliServer(), nullptr);
    EXPECT_EQ(window->forwardServer(), nullptr);
    EXPECT_EQ(window->cliClientCount(), 0);
    EXPECT_EQ(window->forwardClientCount(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cli->state() == QAbstractSocket::UnconnectedState; }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return forward->state() == QAbstractSocket::UnconnectedState; }, 3000));
}

} // namespace
