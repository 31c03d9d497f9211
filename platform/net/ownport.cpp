#include "platform/net/ownport.h"

#include "platform/net/udpportsharers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace OwnPort {

namespace {

void setReusePort(const QVector<int> &sockets, int on)
{
    for (int socket : sockets)
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
}

} // namespace

int bind(int type, const QHostAddress &address, quint16 port, const QVector<int> &beside)
{
    sockaddr_storage at{};
    socklen_t size = 0;
    const bool v6 = address == QHostAddress(QHostAddress::Any) || address.protocol() == QAbstractSocket::IPv6Protocol;
    if (v6) {
        auto &in6 = reinterpret_cast<sockaddr_in6 &>(at);
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6.sin6_addr, &bytes, sizeof in6.sin6_addr);
        in6.sin6_scope_id = address.scopeId().toUInt();
        size = sizeof in6;
    } else if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto &in4 = reinterpret_cast<sockaddr_in &>(at);
        in4.sin_family = AF_INET;
        in4.sin_port = htons(port);
        in4.sin_addr.s_addr = htonl(address.toIPv4Address());
        size = sizeof in4;
    } else {
        errno = EAFNOSUPPORT;
        return -1;
    }
    const int fd = ::socket(at.ss_family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    const int off = 0;
    const bool shared = type == SOCK_DGRAM && !beside.isEmpty();
    // Only for this bind may the program's own sockets on the port be joined.
    if (shared)
        setReusePort(beside, 1);
    // A stream listener may bind while connections of an earlier one wait out their end;
    // no other listener can bind beside a listening socket.
    bool ok = (!v6 || ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) == 0)
              && (type != SOCK_STREAM || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0)
              && (!shared || ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) == 0)
              && ::bind(fd, reinterpret_cast<sockaddr *>(&at), size) == 0
              && (type != SOCK_STREAM || ::listen(fd, 50) == 0);
    if (shared) {
        const int error = errno;
        setReusePort(beside + QVector<int>{fd}, 0);
        // A socket of another program that bound in that moment would take part of the
        // datagrams: the port is not this program's alone, and the new socket is given up.
        if (ok && UdpPortSharers::othersThan(beside + QVector<int>{fd}, address, port)) {
            ok = false;
            errno = EADDRINUSE;
        } else {
            errno = error;
        }
    }
    if (!ok) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace OwnPort
