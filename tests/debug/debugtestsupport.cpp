/*
 * Plays the peers of the relay from the test's own thread: waiting on a condition runs the Qt
 * event loop, so signal handlers and the relay's own work go on while a test waits. The peers
 * write through their sockets and then poll with waitFor, and the handlers fill the lists those
 * conditions read. The fixture builds the session before the relay and takes them down in reverse.
 * A unit must be selected before sendDebug, which needs the relay's datagram port to be open.
 */
#include "tests/debug/debugtestsupport.h"

#include "frame/tarnconfig.h"
#include "platform/net/ipv4text.h"
#include "tests/support/eventwait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QTimer>

#include <malloc.h>
#include <unistd.h>

namespace debugtest {

// pred runs at least once, even with a timeout of 0, and may run again after it failed, so one
// with side effects must bear repeated calls, as the reads in UnitCli::waitForData do.
bool waitFor(const std::function<bool()> &pred, int timeoutMs)
{
    // Sleeps only while nothing happens, so floods go at the sockets' pace.
    QElapsedTimer timer;
    timer.start();
    QTimer tick; // wakes the loop to look at the clock
    tick.start(10);
    while (!pred()) {
        if (timer.elapsed() >= timeoutMs) {
            // The test may have slept past the deadline: what fell due meanwhile runs first.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return pred();
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // processEvents alone can leave objects released with deleteLater undeleted, so they are
        // deleted here; otherwise they would pile up for as long as the test waits.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void spin(int ms)
{
    tarntest::runEventsFor(ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The handlers capture this, so a Console must stay at one address; a test that needs several
// keeps them behind unique_ptr.
Console::Console(const QString &origin)
    : socket(origin)
{
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &text) { messages << text; });
    QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
}

bool Console::open(quint16 port)
{
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    // A close ends the wait as well as a connection does, so the state is looked at again to tell
    // the two apart.
    return waitFor([this] { return socket.state() == QAbstractSocket::ConnectedState || closed; }) &&
           socket.state() == QAbstractSocket::ConnectedState;
}

bool Console::waitForMessages(int count, int timeoutMs)
{
    return waitFor([this, count] { return messages.size() >= count; }, timeoutMs);
}

bool Console::waitForClose(int timeoutMs)
{
    return waitFor([this] { return closed; }, timeoutMs);
}

bool RawConsole::open(quint16 port, bool reads)
{
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return false;
    socket.write(QByteArray("GET / HTTP/1.1\r\n"
                            "Host: 127.0.0.1:")
                 + QByteArray::number(port)
                 + "\r\n"
                   "Upgrade: websocket\r\n"
                   "Connection: Upgrade\r\n"
                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                   "Sec-WebSocket-Version: 13\r\n"
                   "Origin: http://127.0.0.1:8888\r\n\r\n");
    QByteArray answer;
    const bool answered = waitFor([&] {
        // Reading byte by byte stops right after the blank line, so a frame that came along with
        // the answer stays in the socket for the test.
        while (!answer.endsWith("\r\n\r\n") && socket.bytesAvailable() > 0)
            answer += socket.read(1);
        return answer.endsWith("\r\n\r\n") || socket.state() != QAbstractSocket::ConnectedState;
    });
    // With 4096 unread bytes Qt stops taking in more, the system's buffers fill up and the peer's
    // writes begin to wait.
    if (!reads)
        socket.setReadBufferSize(4096);
    return answered && answer.startsWith("HTTP/1.1 101");
}

// The second byte holds the mask bit and either the length itself or a marker for a wider field,
// high byte first. A length of 5 gives 0x85, 16384 gives 0xFE 0x40 0x00, and 1 GiB gives 0xFF
// followed by 00 00 00 00 40 00 00 00.
void RawConsole::sendFrameHeader(quint8 finAndOpcode, quint64 length)
{
    QByteArray header;
    header.append(char(finAndOpcode));
    if (length < 126) {
        header.append(char(0x80 | length));
    } else if (length <= 0xFFFF) {
        header.append(char(0x80 | 126));
        for (int shift = 8; shift >= 0; shift -= 8)
            header.append(char((length >> shift) & 0xFF));
    } else {
        header.append(char(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            header.append(char((length >> shift) & 0xFF));
    }
    header.append(4, '\0'); // the mask
    send(header);
}

bool RawConsole::send(const QByteArray &bytes)
{
    if (!isOpen())
        return false;
    socket.write(bytes);
    // True means the system took the bytes, not that the relay has read them.
    return waitFor([this] { return socket.bytesToWrite() == 0 || !isOpen(); }) && isOpen();
}

qint64 residentBytes()
{
    malloc_trim(0); // what is freed counts no more
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field counts resident pages: 2500 pages of 4096 bytes give 10240000.
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

bool UnitCli::connect(const QString &address, quint16 port, const QString &from)
{
    if (!from.isEmpty() && !socket.bind(QHostAddress(from)))
        return false;
    socket.connectToHost(QHostAddress(address), port);
    // The system can complete the connection before the relay's accept handler has run, so tests
    // that depend on the relay knowing this peer wait for cliClientCount().
    return socket.waitForConnected(5000);
}

bool UnitCli::send(const QByteArray &bytes)
{
    return socket.write(bytes) == bytes.size() && waitFor([this] { return socket.bytesToWrite() == 0; });
}

bool UnitCli::waitForData(const QByteArray &expected, int timeoutMs)
{
    return waitFor(
        [this, &expected] {
            // Earlier data is kept, so a text split over two reads is found, and so is one that
            // arrived before this call.
            received += socket.readAll();
            return received.contains(expected);
        },
        timeoutMs);
}

DatagramCatcher::DatagramCatcher(const QString &address, quint16 port)
{
    EXPECT_TRUE(socket.bind(QHostAddress(address), port)) << address.toStdString();
    QObject::connect(&socket, &QUdpSocket::readyRead, [this] { drain(); });
}

void DatagramCatcher::drain()
{
    // One readyRead may stand for several datagrams, so the queue is emptied each time.
    while (socket.hasPendingDatagrams())
        datagrams << socket.receiveDatagram().data();
}

bool DatagramCatcher::waitForDatagrams(int count, int timeoutMs)
{
    return waitFor([this, count] { return datagrams.size() >= count; }, timeoutMs);
}

void DebugRelayTest::SetUp()
{
    NetworkIsolatedTest::SetUp();
    ASSERT_TRUE(applData.isValid());
    store.open(QStringLiteral("unit.kls"), 5);
    adapter.ip = loopbackAddress(1);
    session = std::make_unique<UnitSession>(CommandLineOptions());
    session->setAdapter(&adapter);
    session->applDataDir = applData.path();
    relay = std::make_unique<DebugSockets>(session.get(), nullptr, DebugPorts{0, 0, 0});
    relay->setFileOpener([](const QUrl &) {
        ADD_FAILURE() << "a test opened a desktop program";
        return false;
    });
    unitIp = loopbackAddress(2);
    ASSERT_TRUE(unitDebug.bind(QHostAddress(unitIp), 0));
}

void DebugRelayTest::TearDown()
{
    // The relay was given a plain pointer to the session, so it goes first.
    relay.reset();
    session.reset();
    TarnConfig::resetOverrides(); // a test may have scaled the timers
}

void DebugRelayTest::selectUnit(const QString &serial)
{
    // Both fields are set before the signals, so a slot that reads the session finds the new unit.
    session->selectedSerial = serial;
    session->selectedIp = unitIp;
    emit session->unitSelectionChanged(false);
    emit session->unitSelectionChanged(true);
}

void DebugRelayTest::sendDebug(const QByteArray &datagram)
{
    ASSERT_NE(relay->debugDatagramPort(), 0);
    ASSERT_EQ(unitDebug.writeDatagram(datagram, QHostAddress(adapter.ip), relay->debugDatagramPort()),
              datagram.size());
}

void DebugRelayTest::setDebugTargets(const QString &debugIp, quint16 debugPort, const QString &cliIp,
                                     quint16 cliPort)
{
    putU32Key(2012, textToIpv4(debugIp));
    putU16Key(2013, debugPort);
    putU32Key(2014, textToIpv4(cliIp));
    putU16Key(2015, cliPort);
    session->forwardEthernetSettings();
}

QByteArray DebugRelayTest::logText() const
{
    QFile file(relay->logFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace debugtest
