// Who holds a UDP port: the kernel names the owner of the socket that takes the datagrams,
// and the process where this user may see it.
#include "platform/net/udpportholder.h"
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

    UdpPortHolder::Holder found = UdpPortHolder::find(QHostAddress(QHostAddress::LocalHost), port);
    ASSERT_TRUE(found.found);
    EXPECT_EQ(found.uid, uid_t(tarntest::otherUid));
    UdpPortHolder::findProcess(&found);
    EXPECT_GT(found.pid, 0) << "root sees every process";
    const QString said = UdpPortHolder::describe(found);
    EXPECT_TRUE(said.startsWith("process ")) << said.toStdString();
    EXPECT_TRUE(said.contains(" of user ")) << said.toStdString();
}

TEST_F(PortHolderTest, AFreePortHasNoHolder)
{
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 port = probe.localPort();
    probe.close();
    const UdpPortHolder::Holder found = UdpPortHolder::find(QHostAddress(QHostAddress::LocalHost), port);
    EXPECT_FALSE(found.found);
    EXPECT_EQ(UdpPortHolder::describe(found), QStringLiteral("another program"));
}

} // namespace
