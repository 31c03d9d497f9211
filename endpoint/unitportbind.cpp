#include "endpoint/unitportbind.h"

#include <QUdpSocket>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

bool bindSharedWithOwnUser(QUdpSocket *socket, const QHostAddress &address, quint16 port, QString *error,
                           bool *inUse)
{
    if (inUse)
        *inUse = false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const int on = 1;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(address.toIPv4Address());
    // As Qt sets up a UDP socket of its own: broadcasts allowed, and each datagram's
    // destination address known, which tells a broadcast of the adapter's network apart.
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0
        || ::bind(fd, reinterpret_cast<const sockaddr *>(&at), sizeof at) != 0) {
        if (inUse)
            *inUse = errno == EADDRINUSE;
        *error = errno == EADDRINUSE ? QStringLiteral("The bound address is already in use")
                                     : QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    if (!socket->setSocketDescriptor(fd, QAbstractSocket::BoundState)) {
        *error = socket->errorString();
        ::close(fd);
        return false;
    }
    return true;
}
