#pragma once
// The built VlkKlDebugServer as a separate process, with a private home (settings store,
// application-data folder) on the offscreen platform, and plain blocking peers for floods.
#include "tests/support/networkisolation.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

class DebugServerProcessTest : public NetworkIsolatedTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    static QString program();
    QString dataDir() const { return home.path() + "/data/Velkor/Tarn"; }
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
    QString logPath;
    QProcess first, second;
};

// A blocking TCP connection to 127.0.0.1 without an event loop, usable from any thread.
class RawTcpClient
{
public:
    // receiveBuffer > 0 sets a small receive buffer before connecting.
    explicit RawTcpClient(quint16 port, const char *address = "127.0.0.1", int receiveBuffer = 0);
    ~RawTcpClient();
    bool connected() const { return fd >= 0 && isConnected; }
    // Sends all bytes; false once the peer is gone or the socket was shut down.
    bool sendAll(const char *data, qint64 size);
    void shutdown();
    // Reads what has come so far without waiting; -1 once the peer has ended the connection.
    qint64 drain();

private:
    int fd = -1;
    bool isConnected = false;
};
