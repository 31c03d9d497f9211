#pragma once
// One accepted TCP connection of QHttpServer (internal), on the bare descriptor. The
// connection decides when bytes are read (so a client that sends faster than it is
// answered waits in its own kernel buffers), sees the client's end of sending apart from
// the end of the connection (a client may half-close and still read its answer), and
// shuts its own sending down on its own.
#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>

class QSocketNotifier;

namespace qhttp {
namespace server {

class TcpStream : public QObject
{
    Q_OBJECT
public:
    // Takes the descriptor (non-blocking) and closes it when deleted.
    TcpStream(int descriptor, QObject *parent);
    ~TcpStream() override;

    QHostAddress peerAddress() const { return m_peerAddress; }
    quint16 peerPort() const { return m_peerPort; }
    bool isOpen() const { return m_fd >= 0; }

    // Whether readable() is wanted. While off, nothing is read and the client's further
    // bytes wait in the kernel.
    void setReading(bool on);
    // Reads up to max bytes. Empty when nothing is there now; atEnd() then tells whether
    // the client has ended its sending. A failing descriptor emits gone() (queued).
    QByteArray read(int max);
    // Looks without reading: whether bytes wait, or the client has ended its sending
    // (then atEnd()). A failure emits gone() (queued).
    bool bytesWaiting();
    bool atEnd() const { return m_atEnd; }

    // Sends bytes in order; what the kernel does not take at once is sent as it can.
    // written() follows (queued) once everything is out.
    void write(const QByteArray &bytes);
    qint64 bytesToWrite() const { return m_out.size() - m_outPos; }
    // Bytes the kernel has taken from us since the connection began.
    qint64 bytesSent() const { return m_sent; }
    // How long bytes have waited here with none taken by the kernel; 0 when none wait.
    qint64 sendStalledMs() const { return bytesToWrite() > 0 ? m_sendProgress.elapsed() : 0; }
    // No more bytes from us (FIN) once everything written is out; the client can still send.
    void shutdownWrite();
    // Closes at once; emits gone() before it returns. What the kernel holds still goes out.
    void abort();
    // The same, dropping what the kernel holds (reset): for a client that takes nothing.
    void reset();

signals:
    void readable();
    void written();
    // The connection has ended (reset, error, abort()): the descriptor is closed.
    void gone();

private:
    void flush();
    void fail();
    void closeDescriptor();

    int m_fd;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QHostAddress m_peerAddress;
    quint16 m_peerPort = 0;
    QByteArray m_out;
    int m_outPos = 0;
    qint64 m_sent = 0;
    QElapsedTimer m_sendProgress; // since the kernel last took bytes, or since they began to wait
    bool m_atEnd = false;
    bool m_shutdownWanted = false;
    bool m_writtenQueued = false;
    bool m_goneQueued = false;
};

} // namespace server
} // namespace qhttp
