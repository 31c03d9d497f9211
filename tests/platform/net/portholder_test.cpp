// Who holds a UDP port: the kernel names the owner of another process's socket, and the
// process where this user may see it; this process's own sockets are no holders.
#include "platform/net/portholder.h"
#include "tests/support/networkisolation.h"
#include "tests/support/otheruserclient.h"

#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

using PortHolderTest = NetworkIsolatedTest;

TEST_F(PortHolderTest, AnotherUsersSocketIsNamedWithItsUserAndProcess)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 port = probe.localPort();
    probe.close();
    tarntest::OtherUserUdpHold holder(QHostAddress(QHostAddress::LocalHost), port);
    ASSERT_TRUE(holder.bound());

    const QList<PortHolder::Holder> holders = PortHolder::udpHolders(port);
    ASSERT_EQ(holders.size(), 1);
    EXPECT_EQ(holders.first().uid, uid_t(tarntest::otherUid));
    EXPECT_EQ(holders.first().processes.size(), 1) << "root sees every process";
    const QString said = PortHolder::describe(holders);
    EXPECT_TRUE(said.startsWith("process ")) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral(" of user %1").arg(tarntest::otherUid))) << said.toStdString();
}

TEST_F(PortHolderTest, ThisProcesssOwnSocketIsNoHolder)
{
    QUdpSocket own;
    ASSERT_TRUE(own.bind(QHostAddress(QHostAddress::LocalHost), 0));
    EXPECT_TRUE(PortHolder::udpHolders(own.localPort()).isEmpty());
    EXPECT_EQ(PortHolder::describe({}), QStringLiteral("another process"));
}

} // namespace
