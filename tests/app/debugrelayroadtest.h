#pragma once
// The road tests of Tarn's debug relay under floods: Tarn runs as a process of its own with
// a simulated unit selected and edited, peers on threads of their own flood its debug ports,
// and the test meanwhile asks for REST answers and watches Tarn's memory and files.
#include "tests/app/approadtest.h"
#include "tests/support/rawtcpclient.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

constexpr quint16 consolePort = 13031;
constexpr quint16 cliPort = 10233;

// What Tarn did while a flood lasted, sampled every quarter of a second.
struct FloodWatch
{
    static constexpr int fewestGets = 4;
    int gets = 0;
    int failedGets = 0;        // no answer 200 to GET /settings/system
    qint64 slowestGetMs = 0;
    qint64 memoryGrowth = 0;   // the largest resident memory seen, less that at the start
    qint64 largestFile = 0;    // the largest size seen of the watched file
};

class DebugRelayRoadTest : public TarnProcessTest
{
protected:
    // Starts a simulated unit on loopbackAddress(host) and Tarn, which selects it by its MAC
    // address; true once the editing session polls the unit's status.
    bool startEditedUnit(int host, const QString &serial, const QString &mac);

    // Tarn's resident memory in bytes; 0 when it cannot be read.
    qint64 tarnMemory() const;
    QString dataPath(const QString &name) const;
    QByteArray dataFile(const QString &name) const;
    // Asks for GET /settings/system, Tarn's memory and the size of the file (in the
    // application-data folder) every 250 ms, for ms and at least FloodWatch::fewestGets times.
    FloodWatch watch(int ms, const QString &file = QString());

    QByteArray unitAddress; // the started unit's loopback address
};

// Sleeps until `sent` bytes are within bytesPerSecond since `start` (never with 0): a peer
// on a thread of its own keeps to a pace.
void keepPace(qint64 sent, qint64 bytesPerSecond, const std::chrono::steady_clock::time_point &start);

// Sends the same bytes over and over to a TCP port of 127.0.0.1, from a thread of its own,
// flat out or at most bytesPerSecond; from, when given, is the loopback address it comes from.
class TcpFlood
{
public:
    TcpFlood(quint16 port, const QByteArray &piece, qint64 bytesPerSecond = 0, const char *from = nullptr);
    ~TcpFlood() { stop(); }
    bool connected() const { return socket.connected(); }
    void start();
    void stop();
    qint64 sent() const { return bytes; }

private:
    RawTcpClient socket;
    const QByteArray piece;
    const qint64 bytesPerSecond;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<qint64> bytes{0};
};

// Sends the same debug datagram over and over from a loopback address (the unit's) to Tarn's
// debug port, from a thread of its own, at most bytesPerSecond.
class DatagramFlood
{
public:
    DatagramFlood(const QString &fromAddress, const QByteArray &datagram, qint64 bytesPerSecond);
    ~DatagramFlood() { stop(); }
    bool bound() const { return fd >= 0; }
    void start();
    void stop();
    qint64 sent() const { return bytes; }

private:
    int fd = -1;
    const QByteArray datagram;
    const qint64 bytesPerSecond;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<qint64> bytes{0};
};

// A console of the web application on a blocking socket, with the tool's origin. After the
// handshake a thread of its own either reads what Tarn sends, or sends the same frames over
// and over; a console without a thread does nothing at all.
class ThreadConsole
{
public:
    ~ThreadConsole() { stop(); }
    // receiveBuffer > 0: a small receive buffer, so that the system holds little for it.
    bool open(quint16 port = consolePort, int receiveBuffer = 0);
    // Reads until stopped or the connection ends, at most bytesPerSecond (0: flat out), and
    // notes whether `marker` came, whether `unwanted` (when given) came and whether Tarn told
    // it of lines it missed.
    void startReading(const QByteArray &marker, qint64 bytesPerSecond = 0, const QByteArray &unwanted = QByteArray());
    // From now on it reads flat out.
    void readFlatOut() { pace = 0; }
    bool sawDroppedNotice() const { return droppedNotice; }
    void startSending(const QByteArray &frames);
    void stop();
    bool sawMarker() const { return marker; }
    bool sawUnwanted() const { return unwantedSeen; }
    bool ended() const { return closed; }
    qint64 received() const { return bytes; }
    quint16 localPort() const { return socket ? socket->localPort() : 0; }
    // For a console without a thread: Tarn has ended its connection.
    bool endedByTarn() { return socket && socket->drain() < 0; }

    // One masked client text frame, as the web application sends it.
    static QByteArray textFrame(const QByteArray &text);

private:
    std::unique_ptr<RawTcpClient> socket;
    QByteArray early; // what came with the handshake's answer
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<bool> marker{false};
    std::atomic<bool> unwantedSeen{false};
    std::atomic<bool> droppedNotice{false};
    std::atomic<qint64> pace{0};
    std::atomic<bool> closed{false};
    std::atomic<qint64> bytes{0};
};
