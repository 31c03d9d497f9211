/*
 * Wraps one IPv4 socket whose constructor does all the setup and whose destructor closes it. Setup
 * failures are not thrown: they leave isConnected false, which callers see through connected().
 * Sending blocks until all bytes are handed over, while both reading methods use non-blocking recv
 * calls.
 */
#include "tests/support/rawtcpclient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

RawTcpClient::RawTcpClient(quint16 port, const char *address, int receiveBuffer, const char *from)
{
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // Set before connect because TCP settles its window scaling in the handshake.
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (from) {
        sockaddr_in own{};
        own.sin_family = AF_INET;
        // The port stays 0, so the kernel picks one. On failure the descriptor stays open for the
        // destructor to close.
        if (::inet_pton(AF_INET, from, &own.sin_addr) != 1
            || ::bind(fd, reinterpret_cast<sockaddr *>(&own), sizeof own) != 0)
            return;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &peer.sin_addr);
    isConnected = ::connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer) == 0;
}

RawTcpClient::~RawTcpClient()
{
    if (fd >= 0)
        ::close(fd);
}

quint16 RawTcpClient::localPort() const
{
    sockaddr_in own{};
    socklen_t length = sizeof own;
    if (!connected() || ::getsockname(fd, reinterpret_cast<sockaddr *>(&own), &length) != 0)
        return 0;
    return ntohs(own.sin_port);
}

bool RawTcpClient::sendAll(const char *data, qint64 size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the test process.
        const ssize_t sent = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

void RawTcpClient::shutdown()
{
    ::shutdown(fd, SHUT_RDWR);
}

qint64 RawTcpClient::drain()
{
    char buffer[65536];
    qint64 total = 0;
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            total += got;
            continue;
        }
        // Only an empty buffer yields the total. An end or error gives -1 even when bytes were
        // read earlier in this call.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return total;
        return -1; // reset, or the orderly end
    }
}

qint64 RawTcpClient::receive(QByteArray *into, int timeoutMs)
{
    pollfd wait{fd, POLLIN, 0};
    const int ready = ::poll(&wait, 1, timeoutMs);
    if (ready == 0 || (ready < 0 && errno == EINTR))
        return 0;
    char buffer[65536];
    // A hang-up or socket error also wakes poll, and recv then tells which it was. MSG_DONTWAIT
    // keeps a false wake-up from blocking past the timeout.
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) {
        into->append(buffer, int(got));
        return got;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    return -1;
}
