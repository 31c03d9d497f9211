#pragma once
// A blocking TCP connection to a loopback address without an event loop, usable from any
// thread: floods and peers that run beside the test's own event loop.
#include <QByteArray>
#include <QtGlobal>

class RawTcpClient
{
public:
    // receiveBuffer > 0 sets a small receive buffer before connecting; from, when given, is
    // the loopback address the connection comes from.
    explicit RawTcpClient(quint16 port, const char *address = "127.0.0.1", int receiveBuffer = 0,
                          const char *from = nullptr);
    ~RawTcpClient();
    RawTcpClient(const RawTcpClient &) = delete;
    RawTcpClient &operator=(const RawTcpClient &) = delete;

    bool connected() const { return fd >= 0 && isConnected; }
    // The connection's own port, as the peer logs it; 0 when not connected.
    quint16 localPort() const;
    // Sends all bytes; false once the peer is gone or the socket was shut down.
    bool sendAll(const char *data, qint64 size);
    bool sendAll(const QByteArray &bytes) { return sendAll(bytes.constData(), bytes.size()); }
    void shutdown();
    // Reads what has come so far without waiting; -1 once the peer has ended the connection.
    qint64 drain();
    // Waits up to timeoutMs for bytes and appends what came to `into`: their count, 0 when
    // none came in time, -1 once the peer has ended the connection.
    qint64 receive(QByteArray *into, int timeoutMs);

private:
    int fd = -1;
    bool isConnected = false;
};
