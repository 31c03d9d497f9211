/*
 * Starts a simulated unit and Tarn, then loads Tarn's debug relay from threads while the test
 * thread measures what Tarn still manages. The flooders and the console run on threads of their
 * own, so REST can be asked and files measured beside them. They tell the test thread of their
 * progress through shared counters and flags. A source is opened first, started next and stopped
 * last, and stopping joins its thread. One pacing function serves the two flooders and the reading
 * console.
 */
#include "tests/app/debugrelayroadtest.h"

#include "protocol/klcppacket.h"
#include "tests/app/restroad.h"
#include "tests/support/networkisolation.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// The unit runs before Tarn starts, as Tarn is given its MAC to select on the command line. A test
// that changes Tarn's environment does so before this call.
bool DebugRelayRoadTest::startEditedUnit(int host, const QString &serial, const QString &mac)
{
    unitAddress = loopbackAddress(host).toLatin1();
    SimUnitProcess *unit = startUnit(host, {"--serial", serial, "--mac", mac, "--settings-version", "5"});
    if (!unit)
        return false;
    tarn.start(tarnProgram(), {"-mac_to_select", mac, "-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
    if (!tarn.waitForStarted(10000)) {
        ADD_FAILURE() << tarn.errorString().toStdString();
        return false;
    }
    return unit->waitForPoll(20000);
}

qint64 DebugRelayRoadTest::tarnMemory() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(tarn.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The kernel gives the value in kB: "VmRSS:   2048 kB" becomes 2048 * 1024 = 2097152
        // bytes.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

QString DebugRelayRoadTest::dataPath(const QString &name) const
{
    return home + "/data/Velkor/Tarn/" + name;
}

// A file that cannot be opened reads as empty, so a test can poll for text before the file exists.
// A check that text is absent also passes then, so look for some expected text first.
QByteArray DebugRelayRoadTest::dataFile(const QString &name) const
{
    QFile file(dataPath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the peaks over the whole watch, not the last values. Memory growth counts from the call,
// so what a flood already running took before it is not included.
FloodWatch DebugRelayRoadTest::watch(int ms, const QString &file)
{
    FloodWatch seen;
    const qint64 start = tarnMemory();
    restroad::Rest rest(8888);
    QElapsedTimer clock, took;
    clock.start();
    // A few answers however slowly the machine lets this loop turn: the time alone may pass
    // in a pause of this process.
    while (clock.elapsed() < ms || seen.gets < FloodWatch::fewestGets) {
        took.start();
        const tarntest::HttpAnswer answer = rest.get("/settings/system");
        seen.slowestGetMs = qMax(seen.slowestGetMs, took.elapsed());
        ++seen.gets;
        if (answer.status != 200)
            ++seen.failedGets;
        seen.memoryGrowth = qMax(seen.memoryGrowth, tarnMemory() - start);
        if (!file.isEmpty())
            seen.largestFile = qMax(seen.largestFile, QFileInfo(dataPath(file)).size());
        QTest::qWait(250);
    }
    return seen;
}

// Sleeps until the moment by which this many bytes are due, counted from the start: 1 MiB at 2 MiB
// a second is due after 500 ms. A sender that fell behind does not sleep until it has caught up,
// so the pace is an average. Zero means flat out.
void keepPace(qint64 sent, qint64 bytesPerSecond, const std::chrono::steady_clock::time_point &start)
{
    using namespace std::chrono;
    if (bytesPerSecond <= 0)
        return;
    const auto due = start + milliseconds(sent * 1000 / bytesPerSecond);
    if (due > steady_clock::now())
        std::this_thread::sleep_until(due);
}

TcpFlood::TcpFlood(quint16 port, const QByteArray &piece, qint64 bytesPerSecond, const char *from)
    : socket(port, "127.0.0.1", 0, from)
    , piece(piece)
    , bytesPerSecond(bytesPerSecond)
{
}

void TcpFlood::start()
{
    thread = std::thread([this] {
        const auto start = std::chrono::steady_clock::now();
        while (!stopping && socket.sendAll(piece)) {
            bytes += piece.size();
            keepPace(bytes, bytesPerSecond, start);
        }
    });
}

void TcpFlood::stop()
{
    stopping = true;
    if (thread.joinable()) {
        // Gets the thread out of a send that waits on a peer taking nothing; the flag alone is
        // seen only between two sends.
        socket.shutdown();
        thread.join();
    }
}

DatagramFlood::DatagramFlood(const QString &fromAddress, const QByteArray &datagram, qint64 bytesPerSecond)
    : datagram(datagram)
    , bytesPerSecond(bytesPerSecond)
{
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, fromAddress.toLatin1().constData(), &from.sin_addr);
    // Binding to the unit's address makes the datagrams come from it; the port stays 0, so the
    // system picks one.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0) {
        ::close(fd);
        fd = -1;
    }
}

void DatagramFlood::start()
{
    thread = std::thread([this] {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(10223);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const auto start = std::chrono::steady_clock::now();
        while (!stopping) {
            if (::sendto(fd, datagram.constData(), size_t(datagram.size()), 0, reinterpret_cast<sockaddr *>(&to),
                         sizeof to)
                == datagram.size())
                bytes += datagram.size();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the system's buffer is full
            keepPace(bytes, bytesPerSecond, start);
        }
    });
}

void DatagramFlood::stop()
{
    stopping = true;
    if (thread.joinable())
        thread.join();
    // Closed after the join, so the thread never sends on a descriptor number that may by then
    // belong to something else.
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool ThreadConsole::open(quint16 port, int receiveBuffer)
{
    socket = std::make_unique<RawTcpClient>(port, "127.0.0.1", receiveBuffer);
    if (!socket->connected())
        return false;
    socket->sendAll(QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1:") + QByteArray::number(port)
                    + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                      "Origin: http://127.0.0.1:8888\r\n\r\n");
    QByteArray answer;
    for (int end = -1; end < 0; end = answer.indexOf("\r\n\r\n")) {
        if (socket->receive(&answer, 5000) <= 0)
            return false;
    }
    const int end = answer.indexOf("\r\n\r\n") + 4;
    // The first frames may arrive together with the handshake's answer; startReading searches
    // these bytes too.
    early = answer.mid(end);
    return answer.startsWith("HTTP/1.1 101");
}

void ThreadConsole::startReading(const QByteArray &text, qint64 bytesPerSecond, const QByteArray &unwanted)
{
    pace = bytesPerSecond;
    // Frames from a server are unmasked, so the texts can be looked for in the raw bytes. The pace
    // is read anew each round, so it can change while the thread runs.
    thread = std::thread([this, text, unwanted] {
        static const QByteArray notice = "dropped here: the console did not keep up";
        // a marker may be cut between two reads
        const int kept = qMax(qMax(text.size(), notice.size()), unwanted.size());
        QByteArray seen = early;
        auto start = std::chrono::steady_clock::now();
        qint64 paced = 0;
        while (!stopping) {
            const qint64 got = socket->receive(&seen, 100);
            if (got < 0) {
                closed = true;
                return;
            }
            bytes += got;
            if (seen.contains(text))
                marker = true;
            if (seen.contains(notice))
                droppedNotice = true;
            if (!unwanted.isEmpty() && seen.contains(unwanted))
                unwantedSeen = true;
            seen = seen.right(kept);
            paced += got;
            keepPace(paced, pace, start);
        }
    });
}

// A console either reads or sends: giving the member a second thread while the first is still
// joinable would end the program.
void ThreadConsole::startSending(const QByteArray &frames)
{
    thread = std::thread([this, frames] {
        while (!stopping) {
            if (!socket->sendAll(frames)) {
                closed = true;
                return;
            }
            bytes += frames.size();
        }
    });
}

void ThreadConsole::stop()
{
    stopping = true;
    if (thread.joinable()) {
        socket->shutdown();
        thread.join();
    }
}

// A client's frames must carry a mask. "x" makes 7 bytes: two of header, four of mask, one of
// text. From 126 bytes on, the length follows in two bytes, high one first, which holds up to
// 65535.
QByteArray ThreadConsole::textFrame(const QByteArray &text)
{
    QByteArray frame;
    frame.append(char(0x81)); // FIN, text
    if (text.size() < 126) {
        frame.append(char(0x80 | text.size()));
    } else {
        frame.append(char(0x80 | 126));
        frame.append(char((text.size() >> 8) & 0xFF));
        frame.append(char(text.size() & 0xFF));
    }
    frame.append(4, '\0'); // a zero mask: the payload goes as it is
    return frame + text;
}
