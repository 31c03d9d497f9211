#include "endpoint/unitportbind.h"

#include "platform/net/ownport.h"

#include <QUdpSocket>

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

bool bindOwnUdpPort(QUdpSocket *socket, const QHostAddress &address, quint16 port, QString *error, bool *inUse)
{
    if (inUse)
        *inUse = false;
    const int fd = OwnPort::bind(SOCK_DGRAM, address, port);
    if (fd < 0) {
        if (inUse)
            *inUse = errno == EADDRINUSE;
        *error = errno == EADDRINUSE ? QStringLiteral("The bound address is already in use")
                                     : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // As Qt sets up a UDP socket of its own: broadcasts allowed, and each datagram's
    // destination address known, which tells a broadcast of the adapter's network apart.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    if (!socket->setSocketDescriptor(fd, QAbstractSocket::BoundState)) {
        *error = socket->errorString();
        ::close(fd);
        return false;
    }
    return true;
}
