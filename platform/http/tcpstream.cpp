/*
 * Moves bytes between one connected socket and its owner without blocking. Readiness goes out as
 * readable(), and the owner then pulls with read(); outgoing bytes gather in m_out, and flush()
 * sends from m_outPos until the kernel refuses, after which the write notifier calls it again.
 * Both directions share m_fd, where -1 means closed and makes reads and writes do nothing. Errors
 * pass through fail(), which closes at once but reports gone() from the event loop, while abort()
 * reports it directly.
 */
#include "platform/http/tcpstream.h"

#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qhttp {
namespace server {

namespace {

constexpr int kUnsentLimit = 128 * 1024;

} // namespace

TcpStream::TcpStream(int descriptor, QObject *parent) : QObject(parent), m_fd(descriptor)
{
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK))
        ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
    // Each answer goes out in one write; no need to wait for the client's acknowledgement.
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The kernel takes no more than this ahead of what the client has acknowledged, so
    // that an answer the client does not read stays here, bounded, and is seen to stall.
    const int unsentLimit = kUnsentLimit;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &unsentLimit, sizeof unsentLimit);

    // Asked once and kept, so that address and port can still be read after closing. If the call
    // fails, the address stays null and the port 0.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0) {
        m_peerAddress.setAddress(reinterpret_cast<const sockaddr *>(&address));
        if (address.ss_family == AF_INET)
            m_peerPort = ntohs(reinterpret_cast<const sockaddr_in *>(&address)->sin_port);
        else if (address.ss_family == AF_INET6)
            m_peerPort = ntohs(reinterpret_cast<const sockaddr_in6 *>(&address)->sin6_port);
    }

    m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
    // A socket with room to send counts as writable, so this notifier would fire over and over
    // while nothing waits; flush() turns it on when the kernel refuses bytes.
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &TcpStream::readable);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &TcpStream::flush);
}

TcpStream::~TcpStream()
{
    closeDescriptor();
}

void TcpStream::setReading(bool on)
{
    if (m_readNotifier)
        m_readNotifier->setEnabled(on && !m_atEnd);
}

QByteArray TcpStream::read(int max)
{
    if (m_fd < 0 || m_atEnd || max <= 0)
        return QByteArray();
    QByteArray bytes(max, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::recv(m_fd, bytes.data(), size_t(max), 0);
        if (n > 0) {
            bytes.resize(int(n));
            return bytes;
        }
        if (n == 0) {
            m_atEnd = true;
            setReading(false); // the end stays readable; it would wake us for ever
        } else if (errno == EINTR) {
            continue;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            fail();
        }
        return QByteArray();
    }
}

bool TcpStream::bytesWaiting()
{
    if (m_fd < 0 || m_atEnd)
        return false;
    char byte;
    for (;;) {
        const ssize_t n = ::recv(m_fd, &byte, 1, MSG_PEEK);
        if (n > 0)
            return true;
        if (n == 0) {
            m_atEnd = true;
            setReading(false);
        } else if (errno == EINTR) {
            continue;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            fail();
        }
        return false;
    }
}

void TcpStream::write(const QByteArray &bytes)
{
    if (m_fd < 0 || bytes.isEmpty())
        return;
    // An empty queue starts the stall clock. Bytes added behind waiting ones leave it alone, or a
    // steady writer would hide a client that takes nothing.
    if (m_outPos == m_out.size()) {
        m_out = bytes;
        m_outPos = 0;
        m_sendProgress.start();
    } else {
        m_out.append(bytes);
    }
    flush();
}

void TcpStream::flush()
{
    while (m_fd >= 0 && m_outPos < m_out.size()) {
        const ssize_t n = ::send(m_fd, m_out.constData() + m_outPos, size_t(m_out.size() - m_outPos), MSG_NOSIGNAL);
        if (n > 0) {
            // The kernel may take only a part: with 1000 bytes queued and 600 taken, the next
            // round offers the remaining 400.
            m_outPos += int(n);
            m_sent += n;
            m_sendProgress.start();
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_writeNotifier->setEnabled(true);
            return;
        } else {
            fail();
            return;
        }
    }
    if (m_fd < 0)
        return;
    m_writeNotifier->setEnabled(false);
    m_out.clear();
    m_outPos = 0;
    if (m_shutdownWanted)
        ::shutdown(m_fd, SHUT_WR);
    // Never from inside write(): the caller is in the middle of its answer.
    if (!m_writtenQueued) {
        m_writtenQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            m_writtenQueued = false;
            // More bytes may have been queued, or the descriptor closed, before this runs;
            // written() would then be untrue.
            if (m_fd >= 0 && bytesToWrite() == 0)
                emit written();
        }, Qt::QueuedConnection);
    }
}

void TcpStream::shutdownWrite()
{
    // Remembered for flush(), which sends the FIN after the last byte when some still wait.
    m_shutdownWanted = true;
    if (m_fd >= 0 && bytesToWrite() == 0)
        ::shutdown(m_fd, SHUT_WR);
}

void TcpStream::abort()
{
    if (m_fd < 0)
        return;
    // Closing first lets a slot on gone() see isOpen() false, and makes a nested abort() return at
    // once.
    closeDescriptor();
    emit gone();
}

void TcpStream::reset()
{
    if (m_fd < 0)
        return;
    // Lingering switched on with a time of zero makes close() drop unsent data and send a reset.
    const linger hard{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    abort();
}

void TcpStream::fail()
{
    closeDescriptor();
    if (m_goneQueued)
        return;
    // Queued so that a caller in the middle of read() or write() does not get gone() before its
    // call returns.
    m_goneQueued = true;
    QMetaObject::invokeMethod(this, &TcpStream::gone, Qt::QueuedConnection);
}

void TcpStream::closeDescriptor()
{
    if (m_fd < 0)
        return;
    // The notifiers must go before their descriptor.
    delete m_readNotifier;
    delete m_writeNotifier;
    m_readNotifier = nullptr;
    m_writeNotifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
    m_out.clear();
    m_outPos = 0;
}

} // namespace server
} // namespace qhttp
