// The user at the other end of a loopback connection, as the servers that only this user
// may reach look it up.
#include "platform/net/peeruser.h"
#include "tests/support/otheruserclient.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// A listener of which connections are taken only when the test says so, so that the
// client can do what it does (close, half-close) before the server looks at its peer.
class HeldListener
{
public:
    // Binds to a loopback port chosen by the kernel and reads the number back. Once listen has
    // succeeded, the kernel completes connections by itself, so a client can connect, send and
    // close before accept is called. A failed step leaves port at 0, which a test can check.
    explicit HeldListener(int family)
        : family(family)
    {
        fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_storage address = loopback(family, 0);
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
                           && ::listen(fd, 16) == 0;
        socklen_t size = sizeof address;
        if (bound && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0)
            port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in &>(address).sin_port
                                           : reinterpret_cast<sockaddr_in6 &>(address).sin6_port);
    }
    // Closes the accepted sockets too, so they stay open for as long as the listener lives.
    ~HeldListener()
    {
        for (int accepted : acceptedFds)
            ::close(accepted);
        if (fd >= 0)
            ::close(fd);
    }

    // Serves both as the address to bind and as the one to connect to. Any family but AF_INET is
    // filled in as IPv6. The port is given in host order and converted here; in6addr_loopback is
    // in network order already.
    static sockaddr_storage loopback(int family, quint16 port)
    {
        sockaddr_storage address{};
        if (family == AF_INET) {
            auto &v4 = reinterpret_cast<sockaddr_in &>(address);
            v4.sin_family = AF_INET;
            v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            v4.sin_port = htons(port);
        } else {
            auto &v6 = reinterpret_cast<sockaddr_in6 &>(address);
            v6.sin6_family = AF_INET6;
            v6.sin6_addr = in6addr_loopback;
            v6.sin6_port = htons(port);
        }
        return address;
    }

    // Blocks until a connection is waiting. The descriptor still belongs to the listener, so the
    // caller must not close it; a negative result is passed on and not stored.
    int accept()
    {
        const int accepted = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted >= 0)
            acceptedFds.push_back(accepted);
        return accepted;
    }

    int family;
    int fd = -1;
    // In host byte order; 0 until the socket is bound, listening and its address read back.
    quint16 port = 0;
    std::vector<int> acceptedFds;
};

// How a client of this user ends before its connection is looked at.
enum class ClientEnd { StaysOpen, ShutsItsWriteSide, ClosesAtOnce };

// One way for a client of this user to connect and end, with the owner kind the server must then
// see.
struct OwnClientCase
{
    const char *name;
    int serverFamily;
    bool clientIsDualStack; // an IPv6 socket that reaches the IPv4 server at ::ffff:127.0.0.1
    ClientEnd end;
    PeerUser::PeerOwner::Kind expected;
};

class OwnUserPeer : public ::testing::TestWithParam<OwnClientCase>
{
};

// The client finishes its part before the server accepts, so the lookup meets a settled state. An
// open or half-closed client still has a process holding the descriptor and is Live; after a plain
// close only the kernel keeps the socket, and it is Orphaned.
TEST_P(OwnUserPeer, IsOwnOnlyWhileAProcessHoldsItsSocket)
{
    const OwnClientCase c = GetParam();
    HeldListener listener(c.serverFamily);
    ASSERT_NE(listener.port, 0);
    const int clientFamily = c.clientIsDualStack ? AF_INET6 : c.serverFamily;
    const int client = ::socket(clientFamily, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    sockaddr_storage to = HeldListener::loopback(clientFamily, listener.port);
    if (c.clientIsDualStack) {
        auto &v6 = reinterpret_cast<sockaddr_in6 &>(to);
        // Replaces only the address; the IPv6 family and the port set by loopback stay. The server
        // then sees an IPv4 peer whose socket is an IPv6 one.
        ASSERT_EQ(::inet_pton(AF_INET6, "::ffff:127.0.0.1", &v6.sin6_addr), 1);
    }
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr *>(&to), sizeof to), 0) << std::strerror(errno);
    // The request is 18 characters and two line ends of 2 bytes each, 22 in all.
    ASSERT_EQ(::send(client, "GET /quit HTTP/1.1\r\n\r\n", 22, MSG_NOSIGNAL), 22);
    if (c.end == ClientEnd::ShutsItsWriteSide)
        ::shutdown(client, SHUT_WR);
    if (c.end == ClientEnd::ClosesAtOnce)
        ::close(client);

    const int accepted = listener.accept();
    ASSERT_GE(accepted, 0);
    const PeerUser::PeerOwner owner = PeerUser::peerOwner(accepted);
    EXPECT_EQ(owner.kind, c.expected) << PeerUser::describe(owner).toStdString();
    QString who;
    // Asks the second function about the same socket: it must say yes exactly when the owner is
    // Live, since the client runs as this user.
    const bool own = PeerUser::isOwnUser(accepted, &who);
    EXPECT_EQ(own, c.expected == PeerUser::PeerOwner::Live) << who.toStdString();
    if (c.expected == PeerUser::PeerOwner::Live)
        EXPECT_EQ(owner.uid, ::geteuid());
    else
        EXPECT_FALSE(who.contains(QStringLiteral("user"))) << "an orphaned socket names no user: " << who.toStdString();
    // A client that closed at once must not be closed again: its number may by now belong to the
    // accepted socket.
    if (c.end != ClientEnd::ClosesAtOnce)
        ::close(client);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, OwnUserPeer,
    ::testing::Values(
        OwnClientCase{"Ipv4Open", AF_INET, false, ClientEnd::StaysOpen, PeerUser::PeerOwner::Live},
        OwnClientCase{"Ipv4HalfClosed", AF_INET, false, ClientEnd::ShutsItsWriteSide, PeerUser::PeerOwner::Live},
        OwnClientCase{"Ipv4Closed", AF_INET, false, ClientEnd::ClosesAtOnce, PeerUser::PeerOwner::Orphaned},
        OwnClientCase{"DualStackOpen", AF_INET, true, ClientEnd::StaysOpen, PeerUser::PeerOwner::Live},
        OwnClientCase{"DualStackHalfClosed", AF_INET, true, ClientEnd::ShutsItsWriteSide, PeerUser::PeerOwner::Live},
        OwnClientCase{"DualStackClosed", AF_INET, true, ClientEnd::ClosesAtOnce, PeerUser::PeerOwner::Orphaned},
        OwnClientCase{"Ipv6Open", AF_INET6, false, ClientEnd::StaysOpen, PeerUser::PeerOwner::Live},
        OwnClientCase{"Ipv6HalfClosed", AF_INET6, false, ClientEnd::ShutsItsWriteSide, PeerUser::PeerOwner::Live},
        OwnClientCase{"Ipv6Closed", AF_INET6, false, ClientEnd::ClosesAtOnce, PeerUser::PeerOwner::Orphaned}),
    [](const ::testing::TestParamInfo<OwnClientCase> &info) { return std::string(info.param.name); });

// Unlike the orphaned cases, no client socket is left to look up, and isOwnUser must still answer
// no. Linger switched on with a time of 0 makes close send a reset instead of an orderly end.
TEST(PeerUser, AConnectionWhoseClientHasGoneEntirelyHasNoOwner)
{
    HeldListener listener(AF_INET);
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage to = HeldListener::loopback(AF_INET, listener.port);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
    // A reset leaves nothing behind at the client's end.
    const linger abortive{1, 0};
    ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(client);
    const int accepted = listener.accept();
    ASSERT_GE(accepted, 0);
    EXPECT_FALSE(PeerUser::isOwnUser(accepted));
}

// Listens on loopback with accepting paused, so each test decides when a connection is taken.
// Without a usable second user the tests are skipped, with the reason given by the helper.
class OtherUserPeer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString unavailable = tarntest::otherUserUnavailable();
        if (!unavailable.isEmpty())
            GTEST_SKIP() << unavailable.toStdString();
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        // Connections wait in the backlog until the client has done all it does.
        server.pauseAccepting();
    }

    // The owner of the next connection, looked at once the client's process has ended.
    PeerUser::PeerOwner ownerOfNextConnection(QString *who)
    {
        // Accepting stays on afterwards, so a caller that wants the next connection held back must
        // pause again. If none arrives within 5 seconds, a default owner is returned and who is
        // left as it was.
        server.resumeAccepting();
        if (!server.waitForNewConnection(5000))
            return PeerUser::PeerOwner{};
        QTcpSocket *accepted = server.nextPendingConnection();
        // Both lookups need the open descriptor, so they come before abort.
        const PeerUser::PeerOwner owner = PeerUser::peerOwner(int(accepted->socketDescriptor()));
        PeerUser::isOwnUser(int(accepted->socketDescriptor()), who);
        accepted->abort();
        delete accepted;
        return owner;
    }

    QTcpServer server;
};

TEST_F(OtherUserPeer, ALiveConnectionOfAnotherUserIsTheirs)
{
    QTcpSocket *accepted = nullptr;
    // Runs during the exchange below, while the other user's process still holds its socket;
    // looking after the exchange would be too late to find it Live.
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        accepted = server.nextPendingConnection();
        const PeerUser::PeerOwner owner = PeerUser::peerOwner(int(accepted->socketDescriptor()));
        EXPECT_EQ(owner.kind, PeerUser::PeerOwner::Live);
        EXPECT_EQ(owner.uid, uid_t(tarntest::otherUid));
        QString who;
        EXPECT_FALSE(PeerUser::isOwnUser(int(accepted->socketDescriptor()), &who));
        EXPECT_EQ(who, QStringLiteral("a process of user %1").arg(tarntest::otherUid));
        // Ends the connection from this side, which the client reports as closedByServer. The
        // object itself is deleted only after the exchange, outside its own signal handling.
        accepted->abort();
    });
    // SetUp left accepting paused; without this the handler would not run.
    server.resumeAccepting();
    const tarntest::OtherUserExchange exchange =
        tarntest::exchangeAsOtherUser(QHostAddress::LocalHost, server.serverPort(), "hello", 5000);
    ASSERT_TRUE(exchange.connected);
    EXPECT_TRUE(exchange.closedByServer);
    ASSERT_NE(accepted, nullptr);
    delete accepted;
}

// Sent and closed at once: the socket is left to the kernel, which names no user for it
// (or uid 0), and a server run as root must not take that for itself.
TEST_F(OtherUserPeer, ARequestSentAndClosedAtOnceIsNobodysNotRoots)
{
    // Each round lets the client finish while its connection waits in the backlog, and only then
    // looks at the owner.
    for (int round = 0; round < 5; ++round) {
        const tarntest::OtherUserExchange exchange =
            tarntest::exchangeAsOtherUser(QHostAddress::LocalHost, server.serverPort(), "GET /quit HTTP/1.1\r\n\r\n", 0);
        ASSERT_TRUE(exchange.connected);
        QString who;
        const PeerUser::PeerOwner owner = ownerOfNextConnection(&who);
        EXPECT_EQ(owner.kind, PeerUser::PeerOwner::Orphaned) << who.toStdString();
        EXPECT_FALSE(who.contains(QStringLiteral("user 0"))) << who.toStdString();
        // Undoes the resume in ownerOfNextConnection, so the next round's connection waits as
        // well.
        server.pauseAccepting();
    }
}

} // namespace
