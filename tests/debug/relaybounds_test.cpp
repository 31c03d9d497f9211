// The relay against hostile and careless peers: a console that announces a huge message or
// never reads, a command-line peer that never reads, a flood of debug datagrams, datagrams
// from another sender. Memory, trace and log stay bounded, the offender is dropped and the
// relay serves the next peer.
#include "frame/tarnconfig.h"
#include "json/resultjson.h"
#include "tests/debug/debugtestsupport.h"
#include "tests/support/logcapture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTimer>

#include <memory>
#include <vector>

namespace debugtest {
namespace {

constexpr qint64 MiB = 1024 * 1024;

// Lines of text of about `size` bytes, each ending in CR LF.
QByteArray lines(qint64 size)
{
    const QByteArray line = QByteArray(98, 'l') + "\r\n";
    QByteArray text;
    text.reserve(int(size));
    while (text.size() < size)
        text += line;
    return text;
}

// The relay's trace as the web application fetches it: the body of GET /debug/tracedata.
QByteArray traceReply(QStringList &trace)
{
    return QJsonDocument(traceDataObject(trace)).toJson(QJsonDocument::Compact);
}

qint64 traceBytes(const QStringList &trace)
{
    qint64 bytes = 0;
    for (const QString &line : trace)
        bytes += TraceBound::sizeOf(line);
    return bytes;
}

class RelayBoundsTest : public DebugRelayTest
{
protected:
    // A unit selected, a console that does not read, and the unit's command line.
    void connectStillConsole(RawConsole &console, UnitCli &cli)
    {
        selectUnit(QStringLiteral("KL1"));
        ASSERT_TRUE(console.open(relay->webSocketPort(), false));
        ASSERT_TRUE(waitFor([&] { return relay->consoleCount() == 1; }));
        ASSERT_TRUE(cli.connect(adapter.ip, relay->cliServerPort(), unitIp));
    }

    // Sends 64 MiB of lines from the unit's command line; the sender holds no more than
    // 1 MiB at a time.
    static void floodFromCli(UnitCli &cli)
    {
        const QByteArray piece = lines(MiB);
        for (int i = 0; i < 64; ++i)
            ASSERT_TRUE(cli.send(piece)) << i;
    }
};

// ---- consoles ----

struct OversizeCase
{
    const char *name;
    quint64 frameLength; // announced in each frame's header
    int frames;          // the message's frames; the last has FIN set
};

void PrintTo(const OversizeCase &c, std::ostream *os)
{
    *os << c.name;
}

class OversizedConsoleMessageTest : public DebugRelayTest, public ::testing::WithParamInterface<OversizeCase>
{
};

TEST_P(OversizedConsoleMessageTest, DropsTheConsoleBeforeItIsBufferedAndServesTheNext)
{
    selectUnit(QStringLiteral("KL1"));
    UnitCli cli;
    ASSERT_TRUE(cli.connect(adapter.ip, relay->cliServerPort(), unitIp));
    RawConsole huge;
    ASSERT_TRUE(huge.open(relay->webSocketPort()));
    ASSERT_TRUE(waitFor([&] { return relay->consoleCount() == 1; }));

    // Sends up to 64 MiB of the message, 1 MiB at a time, until the relay ends the connection.
    const qint64 before = residentBytes();
    const QByteArray piece(int(MiB), 'a');
    qint64 sent = 0;
    for (int frame = 0; frame < GetParam().frames && huge.isOpen() && sent < 64 * MiB; ++frame) {
        const quint8 fin = frame + 1 == GetParam().frames ? 0x80 : 0x00;
        const quint8 opcode = frame == 0 ? 0x1 : 0x0; // text, then continuations
        huge.sendFrameHeader(fin | opcode, GetParam().frameLength);
        for (quint64 left = GetParam().frameLength; left > 0 && sent < 64 * MiB;) {
            const QByteArray bytes = piece.left(int(qMin<quint64>(left, quint64(piece.size()))));
            if (!huge.send(bytes))
                break;
            left -= quint64(bytes.size());
            sent += bytes.size();
        }
    }
    EXPECT_TRUE(waitFor([&] { return relay->consoleCount() == 0; })) << "still served after " << sent << " bytes";
    EXPECT_TRUE(waitFor([&] { return !huge.isOpen(); }));
    EXPECT_LT(residentBytes() - before, 16 * MiB);
    EXPECT_FALSE(cli.waitForData("aaaa", 200)) << "nothing of it reaches a unit";

    Console next;
    ASSERT_TRUE(next.open(relay->webSocketPort()));
    cli.socket.write("still here\r\n");
    ASSERT_TRUE(next.waitForMessages(1));
    EXPECT_EQ(next.messages.first(), "still here\r\n");
    next.socket.sendTextMessage(QString(int(DebugSockets::maxConsoleMessage), QLatin1Char('c')));
    EXPECT_TRUE(cli.waitForData(QByteArray(int(DebugSockets::maxConsoleMessage), 'c')))
        << "a message of the largest size still goes through";
}

INSTANTIATE_TEST_SUITE_P(Table, OversizedConsoleMessageTest,
                         ::testing::Values(OversizeCase{"OneFrameOf1GiB", quint64(1) << 30, 1},
                                           OversizeCase{"FramesOf16KiBMakingUp1MiB", 16 * 1024, 64}),
                         [](const ::testing::TestParamInfo<OversizeCase> &info) { return info.param.name; });

// A console that never reads: what waits for it stays within its cap (the rest of the
// flood is dropped for it), and once it has taken nothing for its time it is closed.
TEST_F(RelayBoundsTest, ConsoleThatNeverReadsMissesLinesAndIsClosedOnceItTookNothingForItsTime)
{
    TarnConfig::setTimerScale(0.1);
    RawConsole stalled;
    UnitCli cli;
    ASSERT_NO_FATAL_FAILURE(connectStillConsole(stalled, cli));

    tarntest::LogCapture log;
    const qint64 before = residentBytes();
    ASSERT_NO_FATAL_FAILURE(floodFromCli(cli));
    EXPECT_TRUE(log.contains(QtWarningMsg, "console falls behind, lines dropped"));
    EXPECT_TRUE(waitFor([&] { return relay->consoleCount() == 0; },
                        TarnConfig::scaledMs(DebugSockets::consoleStallMs) + 5000));
    EXPECT_LT(residentBytes() - before, 24 * MiB);
    EXPECT_TRUE(log.contains(QtCriticalMsg, "console took nothing for"));

    // The next console gets what is still read of the flood (the system's buffers hold
    // megabytes of it), then the next line.
    Console next;
    ASSERT_TRUE(next.open(relay->webSocketPort()));
    cli.socket.write("after\r\n");
    EXPECT_TRUE(waitFor([&] { return !next.messages.isEmpty() && next.messages.last().endsWith("after\r\n"); },
                        20000));
}

// A console that reads slower than the unit sends misses lines, is told how many once it
// has caught up, and stays.
TEST_F(RelayBoundsTest, ConsoleThatReadsSlowlyIsToldOfTheLinesItMissedAndStays)
{
    RawConsole slow;
    UnitCli cli;
    ASSERT_NO_FATAL_FAILURE(connectStillConsole(slow, cli));

    tarntest::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(floodFromCli(cli));
    ASSERT_TRUE(log.contains(QtWarningMsg, "console falls behind, lines dropped"));
    // It reads all now. Lines that come while it is behind are dropped for it too; the unit
    // logs a line now and then: once the console has caught up, it is told of the gap, and
    // the unit's lines reach it again.
    slow.socket.setReadBufferSize(0);
    QTimer unitLogs;
    QObject::connect(&unitLogs, &QTimer::timeout, [&] { cli.socket.write("after\r\n"); });
    unitLogs.start(50);
    QByteArray tail;
    bool notice = false;
    EXPECT_TRUE(waitFor([&] {
        tail += slow.socket.readAll();
        notice = notice || tail.contains("dropped here: the console did not keep up");
        const bool after = tail.contains("after\r\n");
        tail = tail.right(128); // a text cut between two reads is still found
        return after;
    }, 20000));
    EXPECT_TRUE(notice) << "the notice comes before the first line after the gap";
    EXPECT_EQ(relay->consoleCount(), 1) << "a console that reads is never closed";
}

TEST_F(RelayBoundsTest, AFurtherConsoleTakesThePlaceOfTheOneIdleLongest)
{
    selectUnit(QStringLiteral("KL1"));
    UnitCli cli;
    ASSERT_TRUE(cli.connect(adapter.ip, relay->cliServerPort(), unitIp));
    std::vector<std::unique_ptr<Console>> consoles;
    for (int i = 0; i < DebugSockets::maxConsoles; ++i) {
        consoles.push_back(std::make_unique<Console>());
        ASSERT_TRUE(consoles.back()->open(relay->webSocketPort()));
    }
    ASSERT_TRUE(waitFor([&] { return relay->consoleCount() == DebugSockets::maxConsoles; }));
    // The first one types: the second is now the one idle longest.
    consoles.front()->socket.sendTextMessage(QStringLiteral("status\r\n"));
    ASSERT_TRUE(cli.waitForData("status\r\n"));

    tarntest::LogCapture log;
    Console extra;
    ASSERT_TRUE(extra.open(relay->webSocketPort()));
    EXPECT_TRUE(consoles.at(1)->waitForClose());
    EXPECT_EQ(consoles.at(1)->socket.closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
    EXPECT_TRUE(log.contains(QtWarningMsg, "console gave way to a new one"));
    EXPECT_EQ(relay->consoleCount(), DebugSockets::maxConsoles);

    // The newest and the one that typed are served; the one that gave way is not.
    cli.socket.write("to all\r\n");
    ASSERT_TRUE(extra.waitForMessages(1));
    EXPECT_EQ(extra.messages.first(), "to all\r\n");
    ASSERT_TRUE(consoles.front()->waitForMessages(1));
    EXPECT_TRUE(consoles.at(1)->messages.isEmpty());
}

// ---- command-line peers ----

TEST_F(RelayBoundsTest, CommandLinePeerThatNeverReadsIsDropped)
{
    selectUnit(QStringLiteral("KL1"));
    UnitCli stalled, reader;
    stalled.socket.setReadBufferSize(4096);
    ASSERT_TRUE(stalled.connect(adapter.ip, relay->cliServerPort(), unitIp));
    ASSERT_TRUE(reader.connect(adapter.ip, relay->cliServerPort(), unitIp));
    ASSERT_TRUE(waitFor([&] { return relay->cliClientCount() == 2; }));
    Console console;
    ASSERT_TRUE(console.open(relay->webSocketPort()));
    qint64 heard = 0;
    QObject::connect(&reader.socket, &QTcpSocket::readyRead, [&] { heard += reader.socket.readAll().size(); });

    // 64 MiB typed into the console in messages of 32 KiB.
    const qint64 before = residentBytes();
    const QString message = QString::fromLatin1(lines(32 * 1024));
    qint64 typed = 0;
    while (typed < 64 * MiB) {
        for (int i = 0; i < 32; ++i, typed += message.size())
            console.socket.sendTextMessage(message);
        ASSERT_TRUE(waitFor([&] { return console.socket.bytesToWrite() == 0; })) << typed;
    }
    EXPECT_TRUE(waitFor([&] { return heard == typed; })) << heard;
    EXPECT_EQ(relay->cliClientCount(), 1) << "the peer that does not read is dropped";
    EXPECT_LT(residentBytes() - before, 24 * MiB);
    EXPECT_EQ(reader.socket.state(), QAbstractSocket::ConnectedState);
}

TEST_F(RelayBoundsTest, CommandLineServerThatNeverReadsIsDropped)
{
    QTcpServer external;
    ASSERT_TRUE(external.listen(QHostAddress(loopbackAddress(6)), 0));
    selectUnit(QStringLiteral("KL1"));
    setDebugTargets(QStringLiteral("0.0.0.0"), 0, loopbackAddress(6), external.serverPort());
    ASSERT_TRUE(waitFor([&] { return external.hasPendingConnections(); }));
    QTcpSocket *server = external.nextPendingConnection();
    server->setReadBufferSize(4096);
    UnitCli cli;
    ASSERT_TRUE(cli.connect(adapter.ip, relay->cliServerPort(), unitIp));

    tarntest::LogCapture log;
    const qint64 before = residentBytes();
    ASSERT_NO_FATAL_FAILURE(floodFromCli(cli));
    EXPECT_TRUE(waitFor([&] { return log.contains(QtCriticalMsg, "cli server does not read, dropped"); }));
    EXPECT_LT(residentBytes() - before, 24 * MiB);
}

// Any host of the adapter's network may connect to the command-line port: a host that
// connects and leaves in a loop is told at a bounded rate, not with lines per connection.
TEST_F(RelayBoundsTest, ConnectLoopsAgainstTheCommandLinePortKeepTheLogSmall)
{
    selectUnit(QStringLiteral("KL1"));
    tarntest::LogCapture log;
    constexpr int connections = 200;
    for (int i = 0; i < connections; ++i) {
        UnitCli peer;
        ASSERT_TRUE(peer.connect(adapter.ip, relay->cliServerPort(), loopbackAddress(3))) << i;
        ASSERT_TRUE(waitFor([&] { return relay->cliClientCount() == 1; })) << i;
        peer.socket.abort();
        ASSERT_TRUE(waitFor([&] { return relay->cliClientCount() == 0; })) << i;
    }
    EXPECT_LT(log.count("newCliSckConnection") + log.count("cliSckCltDisconnected"), 40)
        << "a line or two per connection";

    UnitCli unit;
    ASSERT_TRUE(unit.connect(adapter.ip, relay->cliServerPort(), unitIp));
    ASSERT_TRUE(waitFor([&] { return relay->cliClientCount() == 1; })) << "the unit is still served";
}

// ---- debug datagrams ----

TEST_F(RelayBoundsTest, DatagramsFromAnotherSenderAreDropped)
{
    DatagramCatcher server(loopbackAddress(4));
    selectUnit(QStringLiteral("KL1"));
    setDebugTargets(loopbackAddress(4), server.port(), QStringLiteral("0.0.0.0"), 0);
    Console console;
    ASSERT_TRUE(console.open(relay->webSocketPort()));
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress(loopbackAddress(3)), 0));

    tarntest::LogCapture log;
    for (int i = 0; i < 3; ++i)
        stranger.writeDatagram("stranger\r\n", QHostAddress(adapter.ip), relay->debugDatagramPort());
    spin(100);
    sendDebug("unit\r\n");
    ASSERT_TRUE(console.waitForMessages(1));
    ASSERT_TRUE(server.waitForDatagrams(1));
    spin(100);
    EXPECT_EQ(console.messages, QStringList{"unit\r\n"});
    EXPECT_EQ(server.datagrams, QList<QByteArray>{"unit\r\n"});
    ASSERT_EQ(relay->traceLines.size(), 1);
    EXPECT_TRUE(relay->traceLines.first().endsWith(" unit\r"));
    EXPECT_FALSE(logText().contains("stranger"));
    EXPECT_EQ(log.count("debug data not from the unit dropped"), 1) << "told once, not per datagram";
}

TEST_F(RelayBoundsTest, FloodOfDatagramsKeepsTraceAndLogBounded)
{
    selectUnit(QStringLiteral("KL1"));
    Console console;
    ASSERT_TRUE(console.open(relay->webSocketPort()));

    // 300 datagrams of 60 kB, 18 MB in all; each is read before the next goes.
    tarntest::LogCapture log;
    const QByteArray filler(60000 - 2, 'd');
    for (int i = 0; i < 300; ++i) {
        sendDebug(filler + "\r\n");
        QCoreApplication::processEvents();
        if (console.messages.size() > 10)
            console.messages.clear(); // the test's own memory
    }
    sendDebug("end\r\n");
    ASSERT_TRUE(waitFor([&] { return !relay->traceLines.isEmpty() && relay->traceLines.last().endsWith(" end\r"); }));

    EXPECT_LE(traceBytes(relay->traceLines), DebugSockets::maxTraceBytes);
    EXPECT_GT(relay->traceLines.size(), 10) << "the newest lines are kept";
    EXPECT_LE(traceReply(relay->traceLines).size(), DebugSockets::maxTraceBytes);
    EXPECT_TRUE(relay->traceLines.isEmpty()) << "the reply takes the lines";
    EXPECT_LE(QFileInfo(relay->logFilePath()).size(), UnitDebugLog::maxFileBytes);
    EXPECT_TRUE(logText().endsWith(" end\r\n"));

    // The program's log tells the size of each datagram, not its bytes.
    EXPECT_TRUE(log.contains("data to fe: #b= 60000"));
    for (const QString &line : log.lines())
        ASSERT_LT(line.size(), 1000) << line.left(200).toStdString();
}

TEST_F(RelayBoundsTest, LongCommandLineLinesAreCutInTheTrace)
{
    selectUnit(QStringLiteral("KL1"));
    UnitCli cli;
    ASSERT_TRUE(cli.connect(adapter.ip, relay->cliServerPort(), unitIp));
    // 8 lines of 4 MiB, each ending in CR LF.
    const QByteArray line = QByteArray(int(4 * MiB), 'x') + "\r\n";
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(cli.send(line)) << i;
    cli.socket.write("end\r\n");
    ASSERT_TRUE(waitFor([&] { return !relay->traceLines.isEmpty() && relay->traceLines.last().endsWith(" end\r"); }));
    for (const QString &traced : relay->traceLines)
        ASSERT_LE(traced.size(), UnitDebugLog::maxLine + 20);
    EXPECT_LE(traceBytes(relay->traceLines), DebugSockets::maxTraceBytes);
}

} // namespace
} // namespace debugtest
