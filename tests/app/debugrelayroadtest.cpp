#include "tests/app/debugrelayroadtest.h"

#include "protocol/klcppacket.h"
#include "tests/app/restroad.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

bool DebugRelayRoadTest::startEditedUnit(int host, const QString &serial, const QString &mac)
{
    SimUnitProcess *unit = startUnit(host, {"--serial", serial, "--mac", mac, "--settings-version", "5"});
    if (!unit)
        return false;
    tarn.start(tarnProgram(), {"-mac_to_select", mac, "-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
    if (!tarn.waitForStarted(10000)) {
        ADD_FAILURE() << tarn.errorString().toStdString();
        return false;
    }
    return unit->waitForFrame(TP_ALL_STATUS, -1, 20000);
}

qint64 DebugRelayRoadTest::tarnMemory() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(tarn.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

QString DebugRelayRoadTest::dataPath(const QString &name) const
{
    return home + "/data/Velkor/Tarn/" + name;
}

QByteArray DebugRelayRoadTest::dataFile(const QString &name) const
{
    QFile file(dataPath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

FloodWatch DebugRelayRoadTest::watch(int ms, const QString &file)
{
    FloodWatch seen;
    const qint64 start = tarnMemory();
    restroad::Rest rest(8888);
    QElapsedTimer clock, took;
    clock.start();
    while (clock.elapsed() < ms) {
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

TcpFlood::TcpFlood(quint16 port, const QByteArray &piece)
    : socket(port)
    , piece(piece)
{
}

void TcpFlood::start()
{
    thread = std::thread([this] {
        while (!stopping && socket.sendAll(piece))
            bytes += piece.size();
    });
}

void TcpFlood::stop()
{
    stopping = true;
    if (thread.joinable()) {
        socket.shutdown();
        thread.join();
    }
}

bool ThreadConsole::open(quint16 port)
{
    socket = std::make_unique<RawTcpClient>(port);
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
    early = answer.mid(end);
    return answer.startsWith("HTTP/1.1 101");
}

void ThreadConsole::startReading(const QByteArray &text)
{
    thread = std::thread([this, text] {
        QByteArray seen = early;
        while (!stopping) {
            const qint64 got = socket->receive(&seen, 100);
            if (got < 0) {
                closed = true;
                return;
            }
            bytes += got;
            if (seen.contains(text))
                marker = true;
            seen = seen.right(text.size()); // a marker may be cut between two reads
        }
    });
}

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
