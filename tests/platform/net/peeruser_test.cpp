// The user at the other end of a loopback connection, as the servers that only this user
// may reach look it up.
#include "platform/net/peeruser.h"
#include "tests/support/otheruserclient.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class PeerUserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        // Each connection's peer is looked up as it is accepted, and the connection closed.
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *accepted = server.nextPendingConnection()) {
                found = PeerUser::peerUid(int(accepted->socketDescriptor()), &uid);
                own = PeerUser::isOwnUser(int(accepted->socketDescriptor()));
                accepted->abort();
                accepted->deleteLater();
            }
        });
    }

    QTcpServer server;
    bool found = false;
    bool own = false;
    uid_t uid = 12345;
};

TEST_F(PeerUserTest, AConnectionOfThisUserIsItsOwn)
{
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }, 5000));
    EXPECT_TRUE(found);
    EXPECT_EQ(uid, ::geteuid());
    EXPECT_TRUE(own);
}

TEST_F(PeerUserTest, AConnectionOfAnotherUserIsTheirs)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    const tarntest::OtherUserExchange exchange =
        tarntest::exchangeAsOtherUser(QHostAddress::LocalHost, server.serverPort(), "hello", 5000);
    ASSERT_TRUE(exchange.connected);
    EXPECT_TRUE(exchange.closedByServer);
    EXPECT_TRUE(found);
    EXPECT_EQ(uid, uid_t(tarntest::otherUid));
    EXPECT_FALSE(own);
}

PeerUser::End end(const unsigned char (&address)[16], quint16 port)
{
    PeerUser::End e;
    std::copy(std::begin(address), std::end(address), e.address);
    e.port = port;
    return e;
}

// 127.0.0.1:8888 <- 127.0.0.1:40000, as tcp and tcp6 list it on this machine.
TEST(PeerUserTable, FindsTheEntryWhoseEndsAreTheConnectionsTurnedRound)
{
    const unsigned char loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1};
    const PeerUser::End client = end(loopback, 40000);
    const PeerUser::End server = end(loopback, 8888);
    const QByteArray head = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
    const QByteArray tcp = head
                           + "   0: 0100007F:22B8 0100007F:9C40 01 00000000:00000000 00:00000000 00000000     0        0 1 1\n"
                             "   1: 0100007F:9C40 0100007F:22B8 01 00000000:00000000 00:00000000 00000000  1001        0 2 1\n";
    const QByteArray tcp6 = head
                            + "   0: 0000000000000000FFFF00000100007F:9C40 0000000000000000FFFF00000100007F:22B8 01 "
                              "00000000:00000000 00:00000000 00000000  1002        0 3 1\n";
    uid_t uid = 0;
    ASSERT_TRUE(PeerUser::findOwner(tcp, client, server, &uid));
    EXPECT_EQ(uid, 1001u);
    ASSERT_TRUE(PeerUser::findOwner(tcp6, client, server, &uid));
    EXPECT_EQ(uid, 1002u);
    EXPECT_FALSE(PeerUser::findOwner(tcp, end(loopback, 40001), server, &uid));
    EXPECT_FALSE(PeerUser::findOwner(head + "garbage\n", client, server, &uid));
}

} // namespace
