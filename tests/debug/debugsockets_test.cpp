// The debug relay on loopback: a unit's debug datagrams and command-line connection, the
// web application's console, the unit's log and trace lines, and the servers the unit names.
#include "tests/debug/debugtestsupport.h"
#include "tests/support/otheruserclient.h"
#include "tests/support/logcapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>

namespace debugtest {
namespace {

// The lines of a log file or trace without their time stamps; empty on a line that lacks one.
QStringList withoutStamps(const QStringList &stamped)
{
    // The pattern covers the whole line and demands the carriage return but leaves it out of the
    // capture: "01-02 10:20:30 boot 1\r" gives "boot 1". The dot also matches line feeds, so a
    // stray one inside a line shows up in the comparison instead of spoiling the match.
    static const QRegularExpression pattern(QStringLiteral("\\A\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d (.*)\\r\\z"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QStringList lines;
    for (const QString &line : stamped) {
        const QRegularExpressionMatch match = pattern.match(line);
        // A line without a stamp becomes a marker holding its text. The list keeps its length, and
        // a failed comparison shows the line at fault.
        lines << (match.hasMatch() ? match.captured(1) : QStringLiteral("<no time stamp: %1>").arg(line));
    }
    return lines;
}

// Splits at the line feeds and leaves the carriage returns, which is the form the trace lines
// have, so both can be compared directly. The empty piece after the last line feed is dropped:
// "a\r\n" gives one line, and an empty text gives none.
QStringList fileLines(const QByteArray &text)
{
    QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

using DebugRelayFlowTest = DebugRelayTest;

TEST_F(DebugRelayFlowTest, ConsoleSeesTheUnitAndTypesIntoItsCommandLine)
{
    selectUnit(QStringLiteral("KL1540002"));
    EXPECT_EQ(relay->logFilePath(), applData.path() + "/KL1540002-log.txt");
    Console console;
    ASSERT_TRUE(console.open(relay->webSocketPort()));
    UnitCli cli;
    ASSERT_TRUE(cli.connect(adapter.ip, relay->cliServerPort(), unitIp));

    // All 13 bytes: 9 of text, the CR LF and the two closing line feeds.
    ASSERT_EQ(cli.socket.write("cli ready\r\n\n\n"), 13);
    ASSERT_TRUE(console.waitForMessages(1));
    EXPECT_EQ(console.messages.value(0), "cli ready\r\n") << "the closing line feeds are not shown";

    ASSERT_TRUE(console.socket.sendTextMessage("help\r\n") > 0);
    EXPECT_TRUE(cli.waitForData("help\r\n"));

    // Only the two closing line feeds go. The blank line in the middle stays, in the console as in
    // the log.
    sendDebug("boot 1\r\n\r\nboot 2\r\n\n\n");
    ASSERT_TRUE(console.waitForMessages(2));
    EXPECT_EQ(console.messages.value(1), "boot 1\r\n\r\nboot 2\r\n");
    // One line sent in two datagrams. The console gets each piece as its own message, while trace
    // and log wait for the line end and hold one joined line.
    sendDebug("part");
    sendDebug(QByteArray("ial \xc3\xa4\r\n"));
    ASSERT_TRUE(console.waitForMessages(4));
    EXPECT_EQ(console.messages.value(3), QString::fromUtf8("ial \xc3\xa4\r\n"));

    // Five lines from four messages: the second message holds three lines, the last two make up
    // one.
    const QStringList expected{"cli ready", "boot 1", "", "boot 2", QString::fromUtf8("partial \xc3\xa4")};
    // Waits for at least that many lines; the exact comparison below would then show one too many.
    ASSERT_TRUE(waitFor([&] { return relay->traceLines.size() >= expected.size(); }));
    EXPECT_EQ(withoutStamps(relay->traceLines), expected);
    const QByteArray log = logText();
    EXPECT_EQ(log.count("\r\n"), expected.size()) << "every line ends in CR LF";
    EXPECT_EQ(withoutStamps(fileLines(log)), expected) << log.toStdString();
    EXPECT_EQ(fileLines(log), relay->traceLines) << "the trace holds the log's lines";
}

TEST_F(DebugRelayFlowTest, BareLineFeedsAndNulBytes)
{
    selectUnit(QStringLiteral("KL1"));
    Console console;
    ASSERT_TRUE(console.open(relay->webSocketPort()));
    UnitCli cli;
    ASSERT_TRUE(cli.connect(adapter.ip, relay->cliServerPort(), unitIp));

    // The message awaited next must be the first one, which shows that this datagram produced
    // none.
    sendDebug("\n\n"); // nothing left to show or log
    // The length is given because the text holds a NUL byte, at which a plain string would end
    // after "seen". It counts 4 + 1 + 6 + 2 = 13 bytes.
    sendDebug(QByteArray("seen\0hidden\r\n", 13));
    ASSERT_TRUE(console.waitForMessages(1));
    EXPECT_EQ(console.messages.value(0), "seen") << "text ends at the first NUL";

    // The same two bytes that gave no message as a debug datagram give an empty one on the command
    // line.
    ASSERT_EQ(cli.socket.write("\n\n"), 2);
    ASSERT_TRUE(console.waitForMessages(2));
    EXPECT_EQ(console.messages.value(1), "") << "command-line data is shown even when empty";
    // "seen" lost its line end together with the hidden part, so no complete line ever came about
    // to be traced or logged.
    EXPECT_TRUE(relay->traceLines.isEmpty());
    EXPECT_EQ(logText(), QByteArray());
}

TEST_F(DebugRelayFlowTest, TwoConsolesAndTwoUnitsHearEachOther)
{
    selectUnit(QStringLiteral("KL1"));
    Console first, second;
    ASSERT_TRUE(first.open(relay->webSocketPort()));
    ASSERT_TRUE(second.open(relay->webSocketPort()));
    UnitCli unitA, unitB;
    ASSERT_TRUE(unitA.connect(adapter.ip, relay->cliServerPort(), unitIp));
    ASSERT_TRUE(unitB.connect(adapter.ip, relay->cliServerPort(), unitIp));
    // The second unit writes only after the first one's text has arrived. Two connections have no
    // order between them, and the messages are compared as ordered lists.
    unitA.socket.write("a\r\n");
    ASSERT_TRUE(first.waitForMessages(1));
    unitB.socket.write("b\r\n");
    ASSERT_TRUE(first.waitForMessages(2));
    ASSERT_TRUE(second.waitForMessages(2));
    EXPECT_EQ(first.messages, second.messages);

    second.socket.close();
    // The close must be complete before the next text is sent, or the second console might still
    // get it.
    ASSERT_TRUE(second.waitForClose());
    first.socket.sendTextMessage("cmd\r\n");
    EXPECT_TRUE(unitA.waitForData("cmd\r\n"));
    EXPECT_TRUE(unitB.waitForData("cmd\r\n"));
    unitA.socket.write("after\r\n");
    // Once the first console has the text, it has been handed out, and the count of the closed one
    // can be checked.
    ASSERT_TRUE(first.waitForMessages(3));
    EXPECT_EQ(second.messages.size(), 2) << "a closed console is sent nothing more";
}

// ---- who may connect where ----

class ConsoleOriginRelayTest : public DebugRelayTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(ConsoleOriginRelayTest, ForeignPageIsRefused)
{
    Console foreign{QString::fromUtf8(GetParam())};
    EXPECT_FALSE(foreign.open(relay->webSocketPort())) << GetParam();

    // The same relay still takes an allowed origin, so the refusal above came from the origin and
    // not from a server that was down.
    Console own{QStringLiteral("http://localhost:8888")};
    EXPECT_TRUE(own.open(relay->webSocketPort()));
}

// Another host, the right host with another port, the right host and port under https, the "null"
// that browsers send for a page without an origin of its own, and no origin text at all.
INSTANTIATE_TEST_SUITE_P(Table, ConsoleOriginRelayTest,
                         ::testing::Values("http://evil.example", "http://127.0.0.1:8080", "https://127.0.0.1:8888",
                                           "null", ""));

// Any host that reaches the adapter's address can connect to the command-line port, and a
// foreign page through the user's browser too: only the selected unit's connections are the
// unit's. Another peer's bytes reach no console, trace or log (Tarn tells of them once a
// second, not once a read), and it hears nothing the console types; with no unit selected
// there is no unit's connection.
struct ForeignCommandLineCase
{
    const char *name;
    bool selected; // a unit Tarn configures is selected
    int host;      // where the peer comes from: 2 is the unit's address
};

// Lets the test framework print the case by its name instead of as raw bytes.
void PrintTo(const ForeignCommandLineCase &c, std::ostream *os)
{
    *os << c.name;
}

class ForeignCommandLineTest : public DebugRelayTest, public ::testing::WithParamInterface<ForeignCommandLineCase>
{
};

TEST_P(ForeignCommandLineTest, IsNeitherRelayedNorTypedInto)
{
    const ForeignCommandLineCase &c = GetParam();
    if (c.selected)
        selectUnit(QStringLiteral("KL1"));
    Console console;
    ASSERT_TRUE(console.open(relay->webSocketPort()));
    UnitCli peer;
    // The third argument is the address the peer connects from, and this is what decides whether
    // its data counts as the unit's.
    ASSERT_TRUE(peer.connect(adapter.ip, relay->cliServerPort(), loopbackAddress(c.host)));
    // The connection itself is accepted and counted; it is the data that gets dropped.
    ASSERT_TRUE(waitFor([&] { return relay->cliClientCount() == 1; }));

    tarntest::LogCapture log;
    QElapsedTimer took;
    took.start();
    constexpr int reads = 20;
    // The pauses let the pieces arrive as separate reads, so that a message per read would show as
    // about twenty lines.
    for (int i = 0; i < reads; ++i) {
        ASSERT_TRUE(peer.send("POST / HTTP/1.1\r\n"));
        spin(10);
    }
    const QString dropped = QStringLiteral("cli data not from the unit dropped");
    EXPECT_TRUE(waitFor([&] { return log.contains(dropped); }));
    // The division is a whole-number one: after 250 ms one line is allowed, after 2300 ms three.
    EXPECT_LE(log.count(dropped), 1 + took.elapsed() / 1000) << "a line a second, not a line a read";

    console.socket.sendTextMessage("login secret\r\n");
    // A connection from the unit's own address does hear the console, which proves that typed
    // texts are passed on while the peer gets nothing.
    if (c.selected) {
        UnitCli unit;
        ASSERT_TRUE(unit.connect(adapter.ip, relay->cliServerPort(), unitIp));
        ASSERT_TRUE(waitFor([&] { return relay->cliClientCount() == 2; }));
        console.socket.sendTextMessage("to the unit\r\n");
        EXPECT_TRUE(unit.waitForData("to the unit\r\n"));
    }
    // Both typed texts end in CR LF, so waiting for that pair would catch either of them. The wait
    // also gives a wrongly relayed text time to arrive before the checks below.
    EXPECT_FALSE(peer.waitForData("\r\n", 200)) << peer.received.toStdString();
    EXPECT_TRUE(console.messages.isEmpty());
    EXPECT_TRUE(relay->traceLines.isEmpty());
    EXPECT_EQ(logText(), QByteArray());
}

// The first peer comes from an address other than the selected unit's. The second comes from the
// unit's address itself, which counts for nothing while no unit is selected.
INSTANTIATE_TEST_SUITE_P(Table, ForeignCommandLineTest,
                         ::testing::Values(ForeignCommandLineCase{"AnotherHost", true, 9},
                                           ForeignCommandLineCase{"NoUnitSelected", false, 2}),
                         [](const ::testing::TestParamInfo<ForeignCommandLineCase> &info) {
                             // The framework allows only letters, digits and underscores in these
                             // names, so the case names have no spaces.
                             return std::string(info.param.name);
                         });

using DebugRelayEndpointTest = DebugRelayTest;

TEST_F(DebugRelayEndpointTest, ConsoleListensOnLoopbackOnly)
{
    // Without an open port the refused connection below would prove nothing.
    ASSERT_NE(relay->webSocketPort(), 0);
    QTcpSocket elsewhere;
    // Another loopback address of the same machine: a server listening on all addresses would
    // accept it.
    elsewhere.connectToHost(QHostAddress(loopbackAddress(7)), relay->webSocketPort());
    EXPECT_FALSE(elsewhere.waitForConnected(2000)) << "only 127.0.0.1 is served";
}

// A process of another local user gets no handshake, whatever origin it names; the
// user's own console is served as before.
TEST_F(DebugRelayEndpointTest, ConsoleTakesOnlyThisUsersProcesses)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    // A complete WebSocket request with an origin that is otherwise accepted, so that the user of
    // the calling process is the only reason left to refuse it.
    const QByteArray handshake = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(relay->webSocketPort())
                                 + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                                   "Origin: http://127.0.0.1:8888\r\n\r\n";
    const tarntest::OtherUserExchange exchange =
        tarntest::exchangeAsOtherUser(QHostAddress::LocalHost, relay->webSocketPort(), handshake, 5000);
    // The connection is made and then closed without a single byte in return, not even an HTTP
    // error.
    EXPECT_TRUE(exchange.connected);
    EXPECT_TRUE(exchange.closedByServer);
    EXPECT_EQ(exchange.received, QByteArray());

    Console own;
    EXPECT_TRUE(own.open(relay->webSocketPort()));
}

TEST_F(DebugRelayEndpointTest, UnitChannelsFollowTheChosenAdapter)
{
    selectUnit(QStringLiteral("KL1"));
    const quint16 cliPort = relay->cliServerPort();
    ASSERT_NE(cliPort, 0);
    QTcpSocket viaLoopback;
    viaLoopback.connectToHost(QHostAddress::LocalHost, cliPort);
    EXPECT_FALSE(viaLoopback.waitForConnected(2000)) << "only the adapter's address is served";

    // Copied before the change, to check afterwards that the old address is no longer served.
    const QString oldIp = adapter.ip;
    adapter.ip = loopbackAddress(3);
    // The relay has to be told: changing the address in the adapter does not move the open sockets
    // by itself.
    relay->adapterChanged();
    UnitCli moved;
    // The port is asked for again, as the server listening on the new address may have got another
    // one.
    EXPECT_TRUE(moved.connect(adapter.ip, relay->cliServerPort(), unitIp));
    QTcpSocket old;
    old.connectToHost(QHostAddress(oldIp), relay->cliServerPort());
    EXPECT_FALSE(old.waitForConnected(2000));

    Console console;
    ASSERT_TRUE(console.open(relay->webSocketPort()));
    // The debug socket has moved along with the command-line server, and the selected unit is
    // still the same.
    sendDebug("on the new adapter\r\n");
    EXPECT_TRUE(console.waitForMessages(1));
}

TEST_F(DebugRelayEndpointTest, NoAdapterOpensNoUnitChannel)
{
    // An empty address stands for no adapter chosen.
    adapter.ip.clear();
    // Set up before the change, as the messages may come with the adapter change or with the
    // selection.
    tarntest::LogCapture log;
    relay->adapterChanged();
    selectUnit(QStringLiteral("KL1"));
    // Port 0 means that the channel is not open.
    EXPECT_EQ(relay->cliServerPort(), 0);
    EXPECT_EQ(relay->debugDatagramPort(), 0);
    EXPECT_TRUE(log.contains(QtCriticalMsg, "CliTcp server could not started!"));
    // With its reason: nothing was tried, so the server itself has none to tell.
    EXPECT_TRUE(log.contains(QtCriticalMsg, "no network adapter with an IPv4 address is chosen"));
    EXPECT_TRUE(log.contains(QtCriticalMsg, "DbgUdp server could not bind!"));
}

TEST_F(DebugRelayEndpointTest, WithoutSessionNothingIsOpened)
{
    tarntest::LogCapture log;
    // Without a session the object must still be usable: its ports read as 0, and a selection is
    // passed over instead of reaching for the missing session.
    DebugSockets inert(nullptr, nullptr, DebugPorts{0, 0, 0});
    EXPECT_TRUE(log.contains(QtCriticalMsg, "main not found!"));
    EXPECT_EQ(inert.webSocketPort(), 0);
    EXPECT_EQ(inert.cliServerPort(), 0);
    inert.klSelected(true);
    EXPECT_EQ(inert.debugDatagramPort(), 0);
    EXPECT_TRUE(inert.logFilePath().isEmpty());
}

// ---- selection ----

using DebugRelaySelectionTest = DebugRelayTest;

TEST_F(DebugRelaySelectionTest, AnotherUnitClosesConsoleAndCommandLines)
{
    selectUnit(QStringLiteral("KL1"));
    Console console;
    ASSERT_TRUE(console.open(relay->webSocketPort()));
    UnitCli cli;
    ASSERT_TRUE(cli.connect(adapter.ip, relay->cliServerPort(), unitIp));
    // Gives the trace a line and the console a message, so that the clearing below can be seen.
    cli.socket.write("line\r\n");
    ASSERT_TRUE(console.waitForMessages(1));
    ASSERT_EQ(relay->traceLines.size(), 1);

    selectUnit(QStringLiteral("KL2"));
    ASSERT_TRUE(console.waitForClose());
    // The console is told of a regular close, not left with a broken connection.
    EXPECT_EQ(console.socket.closeCode(), QWebSocketProtocol::CloseCodeNormal);
    EXPECT_TRUE(waitFor([&] { return cli.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(relay->traceLines.isEmpty());
    EXPECT_EQ(relay->logFilePath(), applData.path() + "/KL2-log.txt");
}

TEST_F(DebugRelaySelectionTest, DeselectionClosesTheDebugSocket)
{
    selectUnit(QStringLiteral("KL1"));
    EXPECT_NE(relay->debugDatagramPort(), 0);
    // The signal is sent directly, and the next line checks without waiting: the socket is closed
    // within the signal's handling.
    emit session->unitSelectionChanged(false);
    EXPECT_EQ(relay->debugDatagramPort(), 0) << "a unit Tarn does not configure gets no debug socket";
}

TEST_F(DebugRelaySelectionTest, SelectingTheUnitAgainArchivesItsLog)
{
    selectUnit(QStringLiteral("KL1"));
    sendDebug("before\r\n");
    ASSERT_TRUE(waitFor([&] { return relay->traceLines.size() == 1; }));
    // Read before the second selection, which empties the file.
    const QByteArray oldLog = logText();

    selectUnit(QStringLiteral("KL1"));
    EXPECT_EQ(logText(), QByteArray()) << "the log starts empty";
    // The name has a changing part after the serial, so the copy is searched by pattern; exactly
    // one may exist.
    const QStringList copies = QDir(applData.path() + "/KLx-Logs").entryList({"KL1-log_*.txt"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    QFile copy(applData.path() + "/KLx-Logs/" + copies.first());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), oldLog);
}

TEST_F(DebugRelaySelectionTest, FailedArchiveCopyKeepsTheLog)
{
    selectUnit(QStringLiteral("KL1"));
    sendDebug("keep me\r\n");
    ASSERT_TRUE(waitFor([&] { return relay->traceLines.size() == 1; }));
    const QByteArray oldLog = logText();
    // Removing the folder works only while it is empty. A plain file then takes its name, so no
    // copy can be created beneath it.
    ASSERT_TRUE(QDir(applData.path()).rmdir("KLx-Logs"));
    QFile blocker(applData.path() + "/KLx-Logs");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    tarntest::LogCapture log;
    selectUnit(QStringLiteral("KL1"));
    EXPECT_TRUE(log.contains(QtCriticalMsg, "Error! copy log file"));
    // The log is emptied only after its copy has succeeded, so a failed copy costs no lines.
    EXPECT_EQ(logText(), oldLog);
}

TEST_F(DebugRelaySelectionTest, TraceKeepsTheNewestLines)
{
    selectUnit(QStringLiteral("KL1"));
    UnitCli cli;
    ASSERT_TRUE(cli.connect(adapter.ip, relay->cliServerPort(), unitIp));
    const int total = DebugSockets::maxTraceLines + 5;
    QByteArray chunk;
    for (int i = 0; i < total; ++i)
        chunk += QByteArray::number(i) + "\r\n";
    cli.socket.write(chunk);
    const QString last = QString::number(total - 1);
    // The space before the number marks the end of the time stamp, so a longer number that ends in
    // the same digits does not match. The trace line still has its carriage return.
    ASSERT_TRUE(waitFor(
        [&] { return !relay->traceLines.isEmpty() && relay->traceLines.last().endsWith(" " + last + "\r"); }));
    EXPECT_EQ(relay->traceLines.size(), DebugSockets::maxTraceLines);
    EXPECT_EQ(withoutStamps({relay->traceLines.first()}).first(), "5") << "the oldest lines went";
    // The limit applies to the trace in memory only.
    EXPECT_EQ(logText().count("\r\n"), total) << "the log keeps every line";
}

TEST_F(DebugRelaySelectionTest, OpenLogFileGoesThroughTheDesktopSeam)
{
    // Records each address handed over and answers with a result the test can change, so no real
    // desktop program is opened.
    QList<QUrl> opened;
    bool accept = true;
    relay->setFileOpener([&](const QUrl &url) {
        opened << url;
        return accept;
    });
    EXPECT_FALSE(relay->openLogFile()) << "no unit, no log";
    EXPECT_TRUE(opened.isEmpty());

    selectUnit(QStringLiteral("KL1"));
    EXPECT_TRUE(relay->openLogFile());
    // The result of the opener is passed on: the call fails although the log is there.
    accept = false;
    EXPECT_FALSE(relay->openLogFile());
    // Both calls reached the opener, also the one that was refused.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.first(), QUrl::fromLocalFile(applData.path() + "/KL1-log.txt"));

    QFile::remove(relay->logFilePath());
    EXPECT_FALSE(relay->openLogFile());
    EXPECT_EQ(opened.size(), 2) << "a missing log is not handed to the desktop";
}

// ---- the servers the unit names ----

using DebugRelayForwardTest = DebugRelayTest;

TEST_F(DebugRelayForwardTest, DatagramsGoToTheConfiguredServerOnly)
{
    // One catcher is the configured server; the other three differ from it in port or in address
    // only, so a datagram sent to a wrong place would be caught.
    DatagramCatcher server(loopbackAddress(4));
    DatagramCatcher sameIpOtherPort(loopbackAddress(4));
    DatagramCatcher samePortOtherIp(loopbackAddress(5), server.port());
    DatagramCatcher samePortLocalHost(QStringLiteral("127.0.0.1"), server.port());
    selectUnit(QStringLiteral("KL1"));
    setDebugTargets(loopbackAddress(4), server.port(), QStringLiteral("0.0.0.0"), 0);
    EXPECT_TRUE(relay->hasExternalDebugServer());
    EXPECT_FALSE(relay->hasExternalCli());

    // Ten bytes with a NUL in the middle. The console's text ends at a NUL, but the server gets
    // the bytes as they came.
    const QByteArray datagram("dbg\0more\r\n", 10);
    sendDebug(datagram + "\n\n");
    ASSERT_TRUE(server.waitForDatagrams(1));
    EXPECT_EQ(server.datagrams.first(), datagram) << "all bytes, without the closing line feeds";
    sendDebug("\n\n");
    // Gives a wrongly forwarded datagram time to arrive before the counts are checked.
    spin(200);
    EXPECT_EQ(server.datagrams.size(), 1) << "an empty datagram is not forwarded";
    EXPECT_TRUE(sameIpOtherPort.datagrams.isEmpty());
    EXPECT_TRUE(samePortOtherIp.datagrams.isEmpty());
    EXPECT_TRUE(samePortLocalHost.datagrams.isEmpty());

    selectUnit(QStringLiteral("KL2"));
    EXPECT_FALSE(relay->hasExternalDebugServer()) << "the next unit's settings decide again";
}

struct TargetCase
{
    const char *name;
    bool zeroAddress;
    quint16 port;
};

class UnsetTargetTest : public DebugRelayTest, public ::testing::WithParamInterface<TargetCase>
{
};

// Address and port must both be set: a zero in either one means that no server is named. The same
// pair is used for the debug and the command-line server, so both are checked in each case.
TEST_P(UnsetTargetTest, OpensNothing)
{
    const QString address = GetParam().zeroAddress ? QStringLiteral("0.0.0.0") : loopbackAddress(4);
    setDebugTargets(address, GetParam().port, address, GetParam().port);
    EXPECT_FALSE(relay->hasExternalDebugServer());
    EXPECT_FALSE(relay->hasExternalCli());
}

INSTANTIATE_TEST_SUITE_P(Table, UnsetTargetTest,
                         ::testing::Values(TargetCase{"PortZero", false, 0}, TargetCase{"AddressZero", true, 10233},
                                           TargetCase{"AllZero", true, 0}),
                         [](const ::testing::TestParamInfo<TargetCase> &info) { return info.param.name; });

TEST_F(DebugRelayForwardTest, CommandLineServerOfTheUnitTalksWithTheUnits)
{
    QTcpServer external;
    ASSERT_TRUE(external.listen(QHostAddress(loopbackAddress(6)), 0));
    selectUnit(QStringLiteral("KL1"));
    setDebugTargets(QStringLiteral("0.0.0.0"), 0, loopbackAddress(6), external.serverPort());
    ASSERT_TRUE(relay->hasExternalCli());
    // The relay opens this connection itself as soon as the target is known; no unit has connected
    // yet.
    ASSERT_TRUE(waitFor([&] { return external.hasPendingConnections(); }));
    // The connection belongs to the listening server, which deletes it at the end.
    QTcpSocket *server = external.nextPendingConnection();

    UnitCli cli;
    ASSERT_TRUE(cli.connect(adapter.ip, relay->cliServerPort(), unitIp));
    cli.socket.write("unit says\r\n\n\n");
    QByteArray heard;
    EXPECT_TRUE(waitFor([&] {
        // TCP may deliver the text in pieces, so they are gathered until the whole text is there.
        heard += server->readAll();
        return heard == "unit says\r\n";
    })) << heard.toStdString();

    server->write("typed\r\n");
    EXPECT_TRUE(cli.waitForData("typed\r\n"));
    // Gives a wrongly logged line time to appear; the one line expected is the unit's own.
    spin(100);
    EXPECT_EQ(relay->traceLines.size(), 1) << "what the server types is not logged";
}

TEST_F(DebugRelayForwardTest, UnreachableCommandLineServerIsNotWritten)
{
    QTcpServer probe; // a port that nobody listens on once the probe is closed
    ASSERT_TRUE(probe.listen(QHostAddress(loopbackAddress(6)), 0));
    const quint16 port = probe.serverPort();
    probe.close();
    // Set up before the targets, because the failed connection is logged within that call and is
    // looked for without waiting.
    tarntest::LogCapture log;
    setDebugTargets(QStringLiteral("0.0.0.0"), 0, loopbackAddress(6), port);
    EXPECT_TRUE(log.contains("extCli connected= false"));
}

} // namespace
} // namespace debugtest
