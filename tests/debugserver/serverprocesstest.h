#pragma once
// The built VlkKlDebugServer as a separate process, with a private home (settings store,
// application-data folder) on the offscreen platform, and plain blocking peers for floods.
#include "tests/support/networkisolation.h"
#include "tests/support/rawtcpclient.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <atomic>
#include <thread>

class DebugServerProcessTest : public NetworkIsolatedTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    static QString program();
    // The programs' XDG_DATA_HOME, home/data unless a case chooses another.
    void useDataHome(const QString &folder);
    QString dataDir() const { return dataHome + "/Velkor/Tarn"; }
    QString log() const;
    bool waitForBanner();
    bool waitForLog(const QString &text, int ms = 5000);
    QVariant stored(const QString &key) const;
    void store(const QString &key, const QVariant &value) const;
    // The UDP listener and the CLI server bind only to a chosen adapter's address.
    void chooseLoopbackAdapter() const;

    static quint16 freeUdpPort();
    static quint16 freeTcpPort();

    // Resident memory of the first process, in bytes; CPU time it has used, in ms.
    qint64 residentBytes() const;
    qint64 cpuMs() const;

    QTemporaryDir home;
    QString dataHome;
    QString logPath;
    QProcess first, second;
};

// Sends the same datagram over and over to a UDP port of 127.0.0.1, from `from` and a
// thread of its own.
class DatagramFlood
{
public:
    DatagramFlood(quint16 port, const QByteArray &datagram, const char *from = "127.0.0.1");
    ~DatagramFlood();
    // Sends burst datagrams, then pauses pauseUs microseconds, and so on; without a pace,
    // as fast as they go.
    void setPace(int burst, int pauseUs)
    {
        this->burst = burst;
        this->pauseUs = pauseUs;
    }
    void start();
    void stop();
    qint64 sent() const { return datagrams; }

private:
    int fd = -1;
    quint16 port;
    const QByteArray datagram;
    int burst = 0;
    int pauseUs = 0;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<qint64> datagrams{0};
};
