// The debug server window: construction, the command-line ports, starting and stopping
// its endpoints, and the lines held back while "Scroll to bottom" is off.
#include "debugserver/debugserverconstants.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "tests/debugserver/endpointtest.h"
#include "tests/support/logcapture.h"
#include "tests/support/statusline.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QSettings>
#include <QStatusBar>
#include <QUdpSocket>
#include <QTcpServer>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using WindowTest = EndpointTest;

// The stored flag follows the life of the window, not that of its endpoints: no start action runs
// here, yet the flag is set once the window exists and cleared by its destruction.
TEST_F(WindowTest, ConstructionMarksTheServerStartedAndDestructionStopped)
{
    window = makeWindow();
    EXPECT_EQ(window->objectName(), "VlkKlDbgSrvMwnd");
    EXPECT_EQ(window->windowTitle(), "Tarn Debug server");
    EXPECT_TRUE(window->findChild<QCheckBox *>("cbToBottom")->isChecked());
    EXPECT_EQ(window->applDataDir, appDataDir);
    EXPECT_TRUE(QDir(appDataDir).exists());
    EXPECT_EQ(window->logDirectory(), appDataDir + "/DebugServerLogs");
    EXPECT_TRUE(QSettings().value(SetDbgUdpSrvStarted).toBool());
    window.reset();
    EXPECT_FALSE(QSettings().value(SetDbgUdpSrvStarted).toBool());
}

TEST_F(WindowTest, AConfiguredPortStartsTheServersAfterASecond)
{
    // Scales the window's timers down to a hundredth, so the one-second delay before the automatic
    // start takes about 10 ms.
    TarnConfig::setTimerScale(0.01);
    chooseTestAdapter();
    const quint16 port = freeUdpPort(testAddress());
    QSettings().setValue(SetDbgUdpListenPort, port);
    window = makeWindow();
    // The start hangs on a timer, so nothing can be open until the event loop runs, which happens
    // inside qWaitFor below.
    EXPECT_EQ(window->debugSocket(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->debugSocket() != nullptr; }, 3000));
    EXPECT_EQ(window->debugSocket()->localAddress(), testAddress());
    EXPECT_EQ(window->debugSocket()->localPort(), port);
}

TEST_F(WindowTest, TheForwardPortAloneStartsNothing)
{
    TarnConfig::setTimerScale(0.01);
    QSettings().setValue(SetDbgTcpForwardListenPort, freeTcpPort(QHostAddress::LocalHost));
    window = makeWindow();
    // There is no event to wait for when nothing is meant to happen, so this waits a fixed time,
    // well beyond the scaled start delay of about 10 ms.
    QTest::qWait(100);
    EXPECT_EQ(window->forwardServer(), nullptr);
    // A start names the trace file even when all ports are off, so an empty path shows that no
    // start ran at all, not just that the forward server failed to open.
    EXPECT_TRUE(window->traceFile().isEmpty());
}

// A port given on the command line is written to the settings, and with it a 0 for the CLI port.
// The forward port is left as it was, so the values stored first must be non-zero for either
// effect to show.
TEST_F(WindowTest, UdpPortOptionTurnsTheCliServerOffAndIsStored)
{
    TarnConfig::setTimerScale(0.01);
    chooseTestAdapter();
    QSettings settings;
    settings.setValue(SetCliTcpListenPort, 2300);
    settings.setValue(SetDbgTcpForwardListenPort, 6001);
    const quint16 port = freeUdpPort(testAddress());
    // The list is laid out like argv, with the program name first and the options after it.
    window = makeWindow({"VlkKlDebugServer", "-udp_listen_port", QString::number(port)});

    EXPECT_EQ(window->cliPort(), 0);
    EXPECT_EQ(window->udpPort(), port);
    EXPECT_EQ(settings.value(SetCliTcpListenPort).toInt(), 0);
    EXPECT_EQ(settings.value(SetDbgUdpListenPort).toInt(), port);
    EXPECT_EQ(settings.value(SetDbgTcpForwardListenPort).toInt(), 6001);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->debugSocket() != nullptr; }, 3000));
    EXPECT_EQ(window->cliServer(), nullptr);

    // Later runs without options keep the CLI server off.
    window.reset();
    // The earlier window has to be gone before this line. Assigning over it would build the new
    // window first, and the destructor of the old one would then clear the started flag that the
    // new one had just set.
    window = makeWindow();
    EXPECT_EQ(window->cliPort(), 0);
}

// The forward option also turns the CLI server off and is stored, but it opens nothing by itself:
// with the UDP port at 0 and the CLI off there is no server whose lines could be forwarded.
TEST_F(WindowTest, ForwardPortOptionWithUdpOffStartsNothing)
{
    TarnConfig::setTimerScale(0.01);
    QSettings settings;
    settings.setValue(SetCliTcpListenPort, 2300);
    settings.setValue(SetDbgUdpListenPort, 0);
    window = makeWindow({"VlkKlDebugServer", "-tcp_dbg_forward_listen_port", "6000"});
    EXPECT_EQ(window->cliPort(), 0);
    EXPECT_EQ(window->forwardPort(), 6000);
    EXPECT_EQ(settings.value(SetDbgTcpForwardListenPort).toInt(), 6000);
    QTest::qWait(100);
    EXPECT_EQ(window->forwardServer(), nullptr);
}

struct BadPortCase
{
    // Becomes the last part of the test's name, so it must be unique within the list and made of
    // letters and digits only.
    const char *name;
    QStringList arguments;
    const char *stored; // value of SetDbgUdpListenPort beforehand
    // What udpPort() must return after construction; 0 means the listener is off.
    quint16 udpPort;
    // Whether a critical message about the port must be logged; a good port must log none.
    bool reported;
};

// Prints the short case name in failure messages in place of the bytes of the struct.
void PrintTo(const BadPortCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one WindowTest already has.
class WindowBadPortTest : public WindowTest, public ::testing::WithParamInterface<BadPortCase>
{
};

TEST_P(WindowBadPortTest, ABadPortIsOffAndReported)
{
    const BadPortCase &c = GetParam();
    QSettings().setValue(SetDbgUdpListenPort, c.stored);
    // Installed before the window is built, because the ports are read and reported during
    // construction.
    tarntest::LogCapture log;
    window = makeWindow(c.arguments);
    EXPECT_EQ(window->udpPort(), c.udpPort);
    EXPECT_EQ(log.contains(QtCriticalMsg, "Invalid port number:"), c.reported);
}

const QString program = QStringLiteral("VlkKlDebugServer");

// A port must fit in 16 bits. Merely cut to size, 70000 would become 4464 and -1 would become
// 65535, and the server would listen where nobody asked it to; both must give 0 instead. The
// option cases store a good 10001 beforehand to show that a bad option turns the port off and does
// not fall back to the stored value.
INSTANTIATE_TEST_SUITE_P(
    Ports, WindowBadPortTest,
    ::testing::Values(BadPortCase{"StoredTooLarge", {program}, "70000", 0, true},
                      BadPortCase{"StoredText", {program}, "port", 0, true},
                      BadPortCase{"StoredNegative", {program}, "-1", 0, true},
                      BadPortCase{"StoredGood", {program}, "10001", 10001, false},
                      BadPortCase{"OptionTooLarge", {program, "-udp_listen_port", "70000"}, "10001", 0, true},
                      BadPortCase{"OptionText", {program, "-udp_listen_port", "abc"}, "10001", 0, true},
                      BadPortCase{"OptionGood", {program, "-udp_listen_port", "10005"}, "10001", 10005, false}),
    [](const ::testing::TestParamInfo<BadPortCase> &info) { return std::string(info.param.name); });

TEST_F(WindowTest, AUdpPortInUseLeavesThatEndpointOffOnly)
{
    chooseTestAdapter();
    QUdpSocket holder;
    // Port 0 lets the system pick a free port, and the holder's actual port is stored afterwards,
    // so the window is certain to find it taken.
    ASSERT_TRUE(holder.bind(testAddress(), 0));
    QSettings().setValue(SetDbgUdpListenPort, holder.localPort());
    QSettings().setValue(SetDbgTcpForwardListenPort, freeTcpPort(QHostAddress::LocalHost));
    window = makeWindow();
    tarntest::LogCapture log;
    window->on_actionStart_servers_triggered();
    EXPECT_TRUE(log.contains(QtCriticalMsg, "DbgUdp server could not bind ip="));
    EXPECT_EQ(window->debugSocket(), nullptr);
    // A configured UDP port is enough for the forward server to open, even when the UDP bind
    // itself fails; one endpoint's failure does not end the start.
    EXPECT_NE(window->forwardServer(), nullptr);
}

// The holder stays on the status line while it holds the port, whatever ordinary texts come
// and go, and goes once the port is the server's.
TEST_F(WindowTest, AHeldUdpPortStaysOnTheStatusLineUntilItIsFree)
{
    TarnConfig::setTimerScale(0.01);
    chooseTestAdapter();
    // Held by pointer so that the port can be released in the middle of the case.
    auto holder = std::make_unique<QUdpSocket>();
    ASSERT_TRUE(holder->bind(testAddress(), 0));
    QSettings().setValue(SetDbgUdpListenPort, holder->localPort());
    window = makeWindow();
    window->on_actionStart_servers_triggered();
    const QString held = QStringLiteral("the port is held by");
    EXPECT_TRUE(tarntest::statusLineText(window->statusBar()).contains(held));
    // An ordinary message would normally replace what the status bar shows; the note about the
    // holder has to survive it.
    window->statusBar()->showMessage(QStringLiteral("an ordinary text"));
    EXPECT_TRUE(tarntest::statusLineText(window->statusBar()).contains(held))
        << tarntest::statusLineText(window->statusBar()).toStdString();

    holder.reset();
    // No start is requested after the release: the window takes the port by itself while the event
    // loop runs here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->debugSocket() != nullptr; }, 5000));
    EXPECT_FALSE(tarntest::statusLineText(window->statusBar()).contains(held));
}

// The holder is named as the kernel names the socket in the way of the listener's bind,
// whether it holds the port on the adapter's address or on every address.
TEST_F(WindowTest, AHeldUdpPortNamesTheProcessThatHoldsIt)
{
    chooseTestAdapter();
    // The test holds the port itself, so the process to be named is this one. The opening bracket
    // ends the number, so that process 123 is not matched by 1234.
    const QString self = QStringLiteral("process %1 (").arg(QCoreApplication::applicationPid());
    for (const QHostAddress &where : {testAddress(), QHostAddress(QHostAddress::AnyIPv4)}) {
        QUdpSocket holder;
        ASSERT_TRUE(holder.bind(where, freeUdpPort(testAddress())));
        QSettings().setValue(SetDbgUdpListenPort, holder.localPort());
        window = makeWindow();
        tarntest::LogCapture log;
        window->on_actionStart_servers_triggered();
        EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("the port is held by %1").arg(self)))
            << where.toString().toStdString() << ": "
            << tarntest::statusLineText(window->statusBar()).toStdString();
        // The window goes while the holder still has the port, so it cannot take the port itself,
        // and before the next round builds another window in its place.
        window.reset();
    }
}

struct UnboundAdapterCase
{
    const char *name;
    const char *adapterIntf; // stored as the chosen adapter; empty: none chosen yet
    const char *adapterName;
    // The part of the status message between "UDP debug listener off: " and the full stop.
    const char *reason;
};

void PrintTo(const UnboundAdapterCase &c, std::ostream *os)
{
    *os << c.name;
}

class WindowUnboundAdapterTest : public WindowTest, public ::testing::WithParamInterface<UnboundAdapterCase>
{
};

// A UDP listener on every address would take a unit's debug output from any network the PC
// is on; without an address of the chosen adapter the listener stays off and says why.
TEST_P(WindowUnboundAdapterTest, TheUdpListenerBindsNothingAndTheWindowSaysSo)
{
    const UnboundAdapterCase &c = GetParam();
    QSettings settings;
    // With no adapter the keys are not written at all, so the first case meets missing settings
    // and not empty ones.
    if (*c.adapterIntf) {
        settings.setValue(SetDbgUdpListenAdapterIntf, c.adapterIntf);
        settings.setValue(SetDbgUdpListenAdapterName, c.adapterName);
    }
    // Asked for on every address, because the check below binds the port on every address and must
    // not stumble over another program.
    const quint16 port = freeUdpPort(QHostAddress(QHostAddress::AnyIPv4));
    settings.setValue(SetDbgUdpListenPort, port);
    window = makeWindow();
    tarntest::LogCapture log;
    window->on_actionStart_servers_triggered();

    EXPECT_EQ(window->debugSocket(), nullptr);
    QUdpSocket anyAddress;
    // An exclusive bind to all addresses fails if any socket has the port on even one of them, so
    // its success shows that the window bound nothing, on the adapter or elsewhere.
    EXPECT_TRUE(anyAddress.bind(QHostAddress(QHostAddress::AnyIPv4), port, QAbstractSocket::DontShareAddress));
    // The port has to be free again for the second start below, which must bind it.
    anyAddress.close();
    const QString shown = window->statusBar()->currentMessage();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("UDP debug listener off: %1.").arg(c.reason))) << shown.toStdString();
    EXPECT_TRUE(log.contains(QtCriticalMsg, "UDP debug listener off:"));
    EXPECT_FALSE(log.contains(QtInfoMsg, "DbgUdp server start listen"));
    EXPECT_NE(window->traceFile(), QString()); // the rest of the start still runs

    // Once the adapter is chosen, the next start binds to its address and the note goes.
    chooseTestAdapter();
    window.reset();
    window = makeWindow();
    window->on_actionStart_servers_triggered();
    ASSERT_NE(window->debugSocket(), nullptr);
    EXPECT_EQ(window->debugSocket()->localAddress(), testAddress());
    EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());
}

// The two cases must give different reasons, so that a user can tell a choice not yet made from a
// chosen adapter that has no address at the moment.
INSTANTIATE_TEST_SUITE_P(
    Adapters, WindowUnboundAdapterTest,
    ::testing::Values(UnboundAdapterCase{"NoneChosen", "", "", "no network adapter is chosen"},
                      UnboundAdapterCase{"ChosenWithoutAddress", "Adapter without address", "no-addr",
                                         "the chosen adapter has no IPv4 address"}),
    [](const ::testing::TestParamInfo<UnboundAdapterCase> &info) { return std::string(info.param.name); });

TEST_F(WindowTest, AStartAfterAStartLeavesNoEarlierEndpointListening)
{
    startWindow();
    const QTcpServer *firstCli = window->cliServer();
    ASSERT_NE(firstCli, nullptr);
    // The second start comes while all three endpoints are open. It may keep or replace them, so
    // only their presence is checked here, not their identity.
    window->on_actionStart_servers_triggered();
    ASSERT_NE(window->cliServer(), nullptr);
    EXPECT_NE(window->debugSocket(), nullptr);
    EXPECT_NE(window->forwardServer(), nullptr);

    window->on_actionStop_servers_triggered();
    // Every port is free again: nothing of the first start was left behind.
    QTcpServer cli, forward;
    // Listening on every address clashes with a listener on any single one, so a leftover CLI
    // server is noticed whichever address it had.
    EXPECT_TRUE(cli.listen(QHostAddress::Any, cliPort));
    EXPECT_TRUE(forward.listen(QHostAddress::LocalHost, forwardPort));
    QUdpSocket udp;
    EXPECT_TRUE(udp.bind(testAddress(), udpPort));
}

// Closing an endpoint to open it again would leave its port free for a moment, for any
// process to take: a start that leaves an endpoint as it is keeps it, with its clients.
TEST_F(WindowTest, AStartThatChangesNothingKeepsEachEndpointAndItsClients)
{
    startWindow();
    // The pointers are kept to compare identity: a closed and reopened endpoint could have the
    // same port but would be another object.
    const QUdpSocket *udp = window->debugSocket();
    const QTcpServer *cli = window->cliServer();
    const QTcpServer *forward = window->forwardServer();
    auto client = connectForwardClient();

    // The settings are the same as at the first start, so reading them again gives no endpoint a
    // reason to close.
    window->anotherStartRequested();

    EXPECT_EQ(window->debugSocket(), udp);
    EXPECT_EQ(window->cliServer(), cli);
    EXPECT_EQ(window->forwardServer(), forward);
    EXPECT_EQ(window->forwardClientCount(), 1);
    window->showLine("still here");
    // Ten characters and CR LF make the 12 bytes. They arrive only if the client's connection
    // outlived the second start, which the client count alone would not prove.
    EXPECT_EQ(receive(*client, 12), "still here\r\n");
}

TEST_F(WindowTest, AnotherStartRestartsTheServersAsTheSharedSettingsNowSay)
{
    // Opens the UDP listener only, so the port and the trace name are what the second start has to
    // change.
    startWindow(true, false, false);
    const quint16 newPort = freeUdpPort(testAddress());
    // Stored while the window is running, as another program sharing the settings would do; the
    // window learns of it only through the request below.
    QSettings settings;
    settings.setValue(SetDbgUdpListenPort, newPort);
    settings.setValue(SetDbgUdpKlSerial, "123456");

    window->anotherStartRequested();

    ASSERT_NE(window->debugSocket(), nullptr);
    EXPECT_EQ(window->debugSocket()->localPort(), newPort);
    EXPECT_EQ(window->traceFile(), appDataDir + "/KL-UDP-DbgSrv_123456_log.txt");
    QUdpSocket old;
    EXPECT_TRUE(old.bind(testAddress(), udpPort)); // the earlier port was released
}

// Differs from the "Start servers" action, which names and empties a trace file even with all
// ports off: a request from another start leaves everything untouched.
TEST_F(WindowTest, AnotherStartWithAllPortsOffStartsNothing)
{
    window = makeWindow();
    window->anotherStartRequested();
    EXPECT_TRUE(window->traceFile().isEmpty());
    EXPECT_EQ(window->debugSocket(), nullptr);
}

// Each release is logged once, by the first stop. The second stop and the exit find nothing open
// and must not log or release again.
TEST_F(WindowTest, StopTwiceReleasesOnceAndDoesNothingMore)
{
    startWindow();
    tarntest::LogCapture log;
    window->on_actionStop_servers_triggered();
    window->on_actionStop_servers_triggered();
    window->on_actionExit_triggered();
    EXPECT_EQ(log.count("Stop Cli listen on port="), 1);
    EXPECT_EQ(log.count("Stop DBG forward listen on port="), 1);
    EXPECT_EQ(log.count("Stop udp listen on port="), 1);
    const QString trace = window->traceFile();
    EXPECT_FALSE(trace.isEmpty()); // the trace path stays
}

TEST_F(WindowTest, HeldBackLinesAreTracedAndForwardedAndShownLater)
{
    startWindow(true, true, false);
    auto forward = connectForwardClient();
    setScrollToBottom(*window, false);

    sendDatagram("one\r\ntwo\r\n");
    // Each forwarded line is a 15-character time stamp, three letters and CR LF, so two lines make
    // 40 bytes. Waiting for them also shows that the datagram has been handled; without that, the
    // empty view checked next could just mean that nothing had arrived yet.
    const QByteArray streamed = receive(*forward, 2 * (15 + 5));
    EXPECT_EQ(streamed.count("\r\n"), 2);
    EXPECT_TRUE(viewLines(*window).isEmpty());
    EXPECT_EQ(window->heldBackLineCount(), 2);
    EXPECT_EQ(readFile(window->traceFile()).count("\r\n"), 2);

    setScrollToBottom(*window, true);
    // The two held lines and this new one are awaited together, and the comparison below shows
    // that the held ones come first.
    sendDatagram("three\r\n");
    ASSERT_TRUE(waitForViewLines(3));
    QStringList texts;
    for (const QString &line : viewLines(*window))
        texts << withoutTimeStamp(line);
    EXPECT_EQ(texts, (QStringList{"one", "two", "three"}));
    EXPECT_EQ(window->heldBackLineCount(), 0);
}

TEST_F(WindowTest, HeldBackLinesAreBounded)
{
    window = makeWindow();
    setScrollToBottom(*window, false);
    const int extra = 5;
    for (int i = 0; i < VlkKlDbgSrvMwnd::maxHeldBackLines + extra; ++i)
        window->showLine(QString::number(i));
    EXPECT_EQ(window->heldBackLineCount(), VlkKlDbgSrvMwnd::maxHeldBackLines);

    setScrollToBottom(*window, true);
    window->showLine("last");
    const QStringList shown = viewLines(*window);
    // The kept lines, the note about the dropped ones in front of them, and "last" behind them.
    ASSERT_EQ(shown.size(), VlkKlDbgSrvMwnd::maxHeldBackLines + 2);
    EXPECT_TRUE(shown.first().contains(QString::number(extra) + " lines not shown")) << shown.first().toStdString();
    EXPECT_EQ(shown.at(1), QString::number(extra)); // the oldest kept line
    EXPECT_EQ(shown.last(), "last");
}

TEST_F(WindowTest, TheViewKeepsTheNewestLinesOnly)
{
    window = makeWindow();
    // The odd 7 keeps the total from being a multiple of the limit, so the result does not hang on
    // a trim falling exactly on the last line.
    const int total = 3 * VlkKlDbgSrvMwnd::maxViewLines + 7;
    for (int i = 0; i < total; ++i)
        window->showLine(QString::number(i));
    const QStringList shown = viewLines(*window);
    EXPECT_LE(shown.size(), VlkKlDbgSrvMwnd::maxViewLines);
    // The view may drop a block of old lines at once, but no more than a fifth of the limit may be
    // missing afterwards.
    EXPECT_GE(shown.size(), VlkKlDbgSrvMwnd::maxViewLines * 4 / 5);
    ASSERT_FALSE(shown.isEmpty());
    // Lines are numbered from 0, so with 3007 written and 900 shown the first must be 2107 and the
    // last 3006; a gap or a repeated line would shift the first.
    EXPECT_EQ(shown.first(), QString::number(total - shown.size())); // no gap, no line twice
    EXPECT_EQ(shown.last(), QString::number(total - 1));
}

TEST_F(WindowTest, LongLinesLeaveTheViewSooner)
{
    window = makeWindow();
    // Enough lines of full length to fill twice the character limit, so that the view has to drop
    // some because of their size.
    const int total = 2 * VlkKlDbgSrvMwnd::maxViewCharacters / DebugLineSplitter::maxLineLength;
    for (int i = 0; i < total; ++i)
        window->showLine(QString::number(i).leftJustified(DebugLineSplitter::maxLineLength, QLatin1Char('.')));
    const QTextDocument *document = window->findChild<QTextEdit *>("teDebugSrv")->document();
    EXPECT_LE(document->characterCount(), VlkKlDbgSrvMwnd::maxViewCharacters);
    // Trimming may overshoot, but at least half of the allowed text must stay readable.
    EXPECT_GE(document->characterCount(), VlkKlDbgSrvMwnd::maxViewCharacters / 2);
    const QStringList shown = viewLines(*window);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.first().startsWith(QString::number(total - shown.size()) + ".")) << shown.first().left(20).toStdString();
    EXPECT_TRUE(shown.last().startsWith(QString::number(total - 1) + "."));
}

TEST_F(WindowTest, AFirstStartWithoutPortsSaysWhyNothingListens)
{
    // Installed before the window exists, because the message comes from the automatic start and
    // not from a call made here.
    tarntest::LogCapture log;
    window = makeWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->statusBar()->currentMessage().isEmpty(); }, 3000));
    const QString why = "No server listens: no CLI or UDP port is set.";
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith(why)) << window->statusBar()->currentMessage().toStdString();
    // Logged as information, not as critical: having no port set is a choice in the settings and
    // no failure.
    EXPECT_TRUE(log.contains(QtInfoMsg, why));

    // "Start servers" with no port says it again rather than nothing.
    window->statusBar()->clearMessage();
    window->on_actionStart_servers_triggered();
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith(why));
}

} // namespace

namespace {

// An empty line leaves the document's text empty, so a view that judged by its text whether
// anything had been shown would put "x" in the same place and give "x" instead of "\nx".
TEST_F(WindowTest, AnEmptyFirstLineIsShownToo)
{
    window = makeWindow();
    window->showLine("");
    window->showLine("x");
    EXPECT_EQ(window->findChild<QTextEdit *>("teDebugSrv")->toPlainText(), "\nx");
}

} // namespace
