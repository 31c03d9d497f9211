// A port bound through OwnPort is this program's alone: another program of the same user
// cannot bind beside it, whatever options it sets, on the socket's address or on every
// address, while this program's own sockets on distinct addresses of the port (a unicast
// address and broadcast addresses) are bound side by side without sharing anything.
#include "platform/net/ownport.h"
#include "tests/support/networkisolation.h"

#include <QUdpSocket>
#include <QVector>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using OwnPortTest = NetworkIsolatedTest;

// Another program of this user: a child process that binds address:port with SO_REUSEADDR
// and SO_REUSEPORT and holds it until `release` is called; bound() tells whether it could.
class SameUserHolder
{
public:
    SameUserHolder(const char *address, quint16 port)
    {
        int report[2], control[2];
        if (::pipe(report) != 0 || ::pipe(control) != 0)
            return;
        child = ::fork();
        if (child == 0) {
            ::close(report[0]);
            ::close(control[1]);
            const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
            const int on = 1;
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_port = htons(port);
            ::inet_pton(AF_INET, address, &at.sin_addr);
            const bool ok = ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0
                            && ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) == 0
                            && ::bind(fd, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0;
            (void)::write(report[1], ok ? "b" : "n", 1);
            char byte;
            while (::read(control[0], &byte, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(report[1]);
        ::close(control[0]);
        release = control[1];
        char answer = 'n';
        isBound = ::read(report[0], &answer, 1) == 1 && answer == 'b';
        ::close(report[0]);
    }
    ~SameUserHolder()
    {
        if (release >= 0)
            ::close(release);
        if (child > 0)
            ::waitpid(child, nullptr, 0);
    }
    bool bound() const { return isBound; }

private:
    pid_t child = -1;
    int release = -1;
    bool isBound = false;
};

quint16 freePort()
{
    QUdpSocket probe;
    return probe.bind(QHostAddress(QHostAddress::AnyIPv4), 0) ? probe.localPort() : 0;
}

TEST_F(OwnPortTest, AnotherProgramOfTheUserCannotBindBesideTheOwnSockets)
{
    const quint16 port = freePort();
    ASSERT_NE(port, 0);
    QVector<int> own;
    for (const char *address : {"127.0.0.1", "255.255.255.255", "127.255.255.255"}) {
        own << OwnPort::bind(SOCK_DGRAM, QHostAddress(QString::fromLatin1(address)), port);
        EXPECT_GE(own.last(), 0) << address << ": " << std::strerror(errno);
    }
    for (const char *address : {"127.0.0.1", "0.0.0.0", "255.255.255.255", "127.255.255.255"}) {
        SCOPED_TRACE(address);
        SameUserHolder other(address, port);
        EXPECT_FALSE(other.bound()) << "another program of the user bound beside";
    }
    // Another address of the machine is not the program's.
    EXPECT_TRUE(SameUserHolder("127.0.0.2", port).bound());
    for (int socket : own)
        if (socket >= 0)
            ::close(socket);
}

} // namespace
