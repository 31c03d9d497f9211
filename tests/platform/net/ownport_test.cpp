// A port bound through OwnPort is this program's alone: another program of the same user
// cannot bind beside it, whatever options it sets, while this program's own sockets on the
// same port (on one address and on every address) share it.
#include "platform/net/ownport.h"
#include "tests/support/networkisolation.h"

#include <QUdpSocket>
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
    const int onAddress = OwnPort::bind(SOCK_DGRAM, QHostAddress(QHostAddress::LocalHost), port);
    ASSERT_GE(onAddress, 0) << std::strerror(errno);
    const int onEvery = OwnPort::bind(SOCK_DGRAM, QHostAddress(QHostAddress::AnyIPv4), port, {onAddress});
    EXPECT_GE(onEvery, 0) << "the program's own sockets share the port: " << std::strerror(errno);
    for (const char *address : {"127.0.0.1", "0.0.0.0", "127.0.0.2"}) {
        SCOPED_TRACE(address);
        SameUserHolder other(address, port);
        EXPECT_FALSE(other.bound()) << "another program of the user bound beside";
    }
    ::close(onEvery);
    ::close(onAddress);
}

// A program that holds the port open to its user's sockets may join a socket in the moment
// it is shared; the new socket then finds it there and gives up.
TEST_F(OwnPortTest, ASocketOfAnotherProgramOnTheSharedPortIsNotJoined)
{
    const quint16 port = freePort();
    ASSERT_NE(port, 0);
    SameUserHolder other("127.0.0.1", port);
    ASSERT_TRUE(other.bound());
    const int own = OwnPort::bind(SOCK_DGRAM, QHostAddress(QStringLiteral("127.0.0.2")), port);
    ASSERT_GE(own, 0) << std::strerror(errno);
    errno = 0;
    const int onEvery = OwnPort::bind(SOCK_DGRAM, QHostAddress(QHostAddress::AnyIPv4), port, {own});
    EXPECT_LT(onEvery, 0) << "bound beside another program's socket";
    EXPECT_EQ(errno, EADDRINUSE);
    if (onEvery >= 0)
        ::close(onEvery);
    ::close(own);
}

} // namespace
