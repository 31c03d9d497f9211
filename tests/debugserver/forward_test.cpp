// The debug-forward server: every shown line goes to each forward client as UTF-8 with
// CR LF, and by default only clients on this PC are served.
#include "debugserver/debugserverconstants.h"
#include "debugserver/serverlog.h"
#include "frame/tarnconstants.h"
#include "tests/debugserver/endpointtest.h"
#include "tests/debugserver/serverprocesstest.h"
#include "tests/support/logcapture.h"
#include "tests/support/otheruserclient.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Starts only the forward server in its tests and undoes their global logging changes afterwards.
class ForwardTest : public EndpointTest
{
protected:
    void TearDown() override
    {
        // The window is a fixture member and is destroyed only after TearDown(), so the log lets
        // go of it while it still exists. The null handler below brings back Qt's default message
        // output.
        ServerLog::setMainWindow(nullptr);
        qInstallMessageHandler(nullptr);
        EndpointTest::TearDown();
    }
};

TEST_F(ForwardTest, ByDefaultTheForwardServerListensOnLoopbackOnly)
{
    // No destination is stored here, which the window reports as a null address.
    startWindow(false, true, false);
    EXPECT_EQ(window->forwardServer()->serverAddress(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_TRUE(window->forwardDestination().isNull());
}

// A terminal tool of another local user is closed out at once and gets no line.
TEST_F(ForwardTest, AClientOfAnotherUserIsClosedAndGetsNoLine)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    startWindow(false, true, false);
    // Scheduled beforehand because the exchange below returns only when it is over. With the
    // window as context, the timer is dropped if the window goes first.
    QTimer::singleShot(500, window.get(), [this] { window->showLine("not for another user"); });
    const tarntest::OtherUserExchange exchange =
        tarntest::exchangeAsOtherUser(QHostAddress::LocalHost, window->forwardServer()->serverPort(), QByteArray(), 3000);
    EXPECT_TRUE(exchange.connected);
    EXPECT_TRUE(exchange.closedByServer);
    EXPECT_EQ(exchange.received, QByteArray());
}

TEST_F(ForwardTest, ANamedDestinationOpensTheServerForThatHost)
{
    QSettings().setValue(SetDbgTcpForwardDestination, loopbackAddress(7));
    startWindow(false, true, false);
    EXPECT_EQ(window->forwardDestination(), QHostAddress(loopbackAddress(7)));
    EXPECT_EQ(window->forwardServer()->serverAddress(), QHostAddress(QHostAddress::Any));
    // This client connects over LocalHost, not from loopbackAddress(7), and is served as well:
    // naming a host does not shut out this PC.
    auto client = connectForwardClient();
    window->showLine("to the named host");
    // 17 characters and CR LF make 19 bytes.
    EXPECT_EQ(receive(*client, 19), "to the named host\r\n");
}

// With the destination one of this PC's own addresses, a client from that address is still
// a process of this PC: another user's is closed out, the user's own is served.
TEST_F(ForwardTest, FromTheDestinationAddressOfThisPcOnlyTheUsersOwnClientIsServed)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    const QHostAddress own(loopbackAddress(7));
    QSettings().setValue(SetDbgTcpForwardDestination, own.toString());
    startWindow(false, true, false);
    // Set up after the start, so it holds only what is logged from the exchange on.
    tarntest::LogCapture log;
    QTimer::singleShot(500, window.get(), [this] { window->showLine("not for another user"); });
    const tarntest::OtherUserExchange exchange =
        tarntest::exchangeAsOtherUser(own, window->forwardServer()->serverPort(), QByteArray(), 3000, own);
    EXPECT_TRUE(exchange.connected);
    EXPECT_TRUE(exchange.closedByServer);
    EXPECT_EQ(exchange.received, QByteArray());
    EXPECT_TRUE(log.contains(QtWarningMsg, "a process of user 65534"));

    QTcpSocket client;
    // connectForwardClient() does not choose a source address, so this socket is bound by hand to
    // make the server see the destination address as its peer.
    ASSERT_TRUE(client.bind(own, 0));
    client.connectToHost(own, forwardPort);
    ASSERT_TRUE(client.waitForConnected(3000));
    // A count of exactly 1 also shows that the other user's connection is not in the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->forwardClientCount() == 1; }, 3000));
    window->showLine("for the user");
    EXPECT_EQ(receive(client, 14), "for the user\r\n");
}

TEST_F(ForwardTest, AnUnreadableStoredDestinationServesThisPcOnly)
{
    QSettings().setValue(SetDbgTcpForwardDestination, "not an address");
    // Must exist before startWindow(), during which the message is logged.
    tarntest::LogCapture log;
    startWindow(false, true, false);
    EXPECT_TRUE(log.contains(QtCriticalMsg, "Invalid forward destination:"));
    EXPECT_EQ(window->forwardServer()->serverAddress(), QHostAddress(QHostAddress::LocalHost));
}

TEST_F(ForwardTest, EachClientGetsEveryLineOnceAsUtf8)
{
    startWindow(false, true, false);
    auto first = connectForwardClient();
    auto second = connectForwardClient();

    // The literal is split after \xb0 because a hex escape takes in every hex digit that follows,
    // and the C would count as one.
    const QString line = QString::fromUtf8("Temperatur 21 \xc2\xb0" "C \xe2\x82\xac");
    window->showLine(line);
    window->showLine("second");

    // The first line has 18 characters but 21 bytes, as the degree sign takes 2 and the euro sign
    // 3; with "second" and both line ends that makes 31 bytes.
    const QByteArray expected = line.toUtf8() + "\r\nsecond\r\n";
    EXPECT_EQ(receive(*first, expected.size()), expected);
    EXPECT_EQ(receive(*second, expected.size()), expected);
    // Gives a line sent twice the time to arrive before the check that nothing more came.
    QTest::qWait(50);
    EXPECT_EQ(first->readAll(), QByteArray());
}

TEST_F(ForwardTest, WhatAForwardClientSendsIsNotRead)
{
    startWindow(false, true, false);
    auto client = connectForwardClient();
    client->write("ignored\r\n");
    client->flush();
    // Long enough for the bytes to reach the server; the view must stay empty and the client
    // connected.
    QTest::qWait(100);
    EXPECT_TRUE(viewLines(*window).isEmpty());
    EXPECT_EQ(window->forwardClientCount(), 1);
}

TEST_F(ForwardTest, AGoneClientLeavesTheList)
{
    startWindow(false, true, false);
    auto client = connectForwardClient();
    client->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->forwardClientCount() == 0; }, 3000));
    // Showing a line must also work with an empty client list.
    window->showLine("nobody listens");
}

TEST_F(ForwardTest, AClientThatNeverReadsIsDroppedAndTheOthersGoOn)
{
    startWindow(false, true, false);
    // A QTcpSocket would take in data whenever this process handles events, so it could not play a
    // peer that never reads.
    RawTcpClient stuck(forwardPort, "127.0.0.1", 4096);
    ASSERT_TRUE(stuck.connected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->forwardClientCount() == 1; }, 3000));
    auto reader = connectForwardClient();
    tarntest::LogCapture log;

    const QString line(1000, QLatin1Char('f'));
    qint64 received = 0, shown = 0;
    // Ends as soon as a client is dropped. Each round shows 100 lines of 1002 bytes, 100200 in
    // all, so the 64 MiB limit stops the loop after 670 rounds if no client ever is.
    while (window->forwardClientCount() == 2 && shown < 64 * 1024 * 1024) {
        for (int i = 0; i < 100; ++i, shown += line.size() + 2)
            window->showLine(line);
        // Lets the window's sockets send and the reader receive; without it the reader would fall
        // behind too.
        QCoreApplication::processEvents();
        received += reader->readAll().size();
    }
    // Fails at 2 if nobody was dropped and at 0 if the reader was dropped as well.
    EXPECT_EQ(window->forwardClientCount(), 1) << shown << " bytes shown";
    EXPECT_TRUE(log.contains(QtCriticalMsg, "Dbg forward client does not read, dropped"));
    // The backlog was bounded: the limit and what the system's buffers took, far below the flood.
    EXPECT_LT(shown, 16 * 1024 * 1024);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stuck.drain() < 0; }, 3000)) << "the connection is gone";

    // The reader got every line.
    window->showLine("after");
    // Part of the flood may still be on its way to the reader, so the bytes are counted until the
    // closing line has come.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QByteArray more = reader->readAll();
            received += more.size();
            return more.endsWith("after\r\n");
        },
        5000));
    // `received` includes the 7 bytes of "after" and its line end, which `shown` does not, so the
    // two differ even when no line is lost.
    EXPECT_GE(received, shown);
}

TEST_F(ForwardTest, TheProgramsOwnInformationAndErrorLinesAreForwarded)
{
    startWindow(false, true, false);
    auto client = connectForwardClient();
    ServerLog serverLog(appDataDir);
    ServerLog::setMainWindow(window.get());

    qCInfo(main_d) << "hello";
    qCDebug(main_d) << "not forwarded";

    // Returns once 40 bytes are there, or with what came by the timeout. The debug line is logged
    // after "hello", so if it had been forwarded and read here, the ending checked below would not
    // match.
    const QByteArray streamed = receive(*client, 40);
    EXPECT_TRUE(streamed.startsWith("<< [")) << streamed.toStdString();
    EXPECT_TRUE(streamed.endsWith(" INF   main , hello\r\n")) << streamed.toStdString();
}

} // namespace
