/*
 * Opens a socket for an address and port in one call: it fills the IPv6 or IPv4 form of the
 * address, then creates the socket, sets its options, binds and, for streams, listens. The caller
 * owns the returned descriptor; on failure nothing stays open.
 */
#include "platform/net/ownport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace OwnPort {

int bind(int type, const QHostAddress &address, quint16 port)
{
    sockaddr_storage at{};
    socklen_t size = 0;
    // Any has neither the IPv4 nor the IPv6 protocol in Qt, so it is tested by value.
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
        // No system call has failed here, so errno is set by hand to keep the promise to the
        // caller.
        errno = EAFNOSUPPORT;
        return -1;
    }
    const int fd = ::socket(at.ss_family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // The chain stops at the first failure, leaving its errno. IPV6_V6ONLY must be off before
    // bind() for an IPv6 socket to take IPv4 as well.
    const int on = 1;
    const int off = 0;
    // A stream listener may bind while connections of an earlier one wait out their end;
    // no other listener can bind beside a listening socket.
    const bool ok = (!v6 || ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) == 0)
                    && (type != SOCK_STREAM || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0)
                    && ::bind(fd, reinterpret_cast<sockaddr *>(&at), size) == 0
                    && (type != SOCK_STREAM || ::listen(fd, 50) == 0);
    if (!ok) {
        // close() may change errno, so the reason is saved across it.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace OwnPort
