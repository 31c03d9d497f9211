// Who holds a UDP port: the kernel names the owner of the socket that takes the datagrams,
// and the process where this user may see it.
#include "platform/net/udpportholder.h"
#include "tests/support/networkisolation.h"
#include "tests/support/otheruserclient.h"

#include <QUdpSocket>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

class PortHolderTest : public NetworkIsolatedTest
{
protected:
    // A free port of loopback, then held by another user's process.
    void holdAPortAsAnotherUser()
    {
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
        port = probe.localPort();
        probe.close();
        holder = std::make_unique<tarntest::OtherUserUdpHold>(QHostAddress(QHostAddress::LocalHost), port);
        ASSERT_TRUE(holder->bound());
    }

    quint16 port = 0;
    std::unique_ptr<tarntest::OtherUserUdpHold> holder;
};

TEST_F(PortHolderTest, AnotherUsersSocketIsNamedWithItsUserAndProcess)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    ASSERT_NO_FATAL_FAILURE(holdAPortAsAnotherUser());

    UdpPortHolder::Holder found = UdpPortHolder::find(QHostAddress(QHostAddress::LocalHost), port);
    ASSERT_TRUE(found.found);
    EXPECT_EQ(found.uid, uid_t(tarntest::otherUid));
    UdpPortHolder::findProcess(&found);
    EXPECT_GT(found.pid, 0) << "root sees every process";
    const QString said = UdpPortHolder::describe(found);
    EXPECT_TRUE(said.startsWith("process ")) << said.toStdString();
    EXPECT_TRUE(said.contains(" of user ")) << said.toStdString();
}

// Keeps one CPU so busy that this process's thread gets a few milliseconds in every
// hundred or more, as on a loaded machine.
class BusyCpu
{
public:
    BusyCpu()
    {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        ::sched_getaffinity(0, sizeof before, &before);
        ::sched_setaffinity(0, sizeof one, &one); // this thread and the spinners below
        for (int i = 0; i < 60; ++i)
            spinners.emplace_back([this] {
                while (!done)
                    ;
            });
    }
    ~BusyCpu()
    {
        done = true;
        for (std::thread &spinner : spinners)
            spinner.join();
        ::sched_setaffinity(0, sizeof before, &before);
    }

private:
    cpu_set_t before;
    std::atomic<bool> done{false};
    std::vector<std::thread> spinners;
};

TEST_F(PortHolderTest, ABusyMachineStillNamesTheProcess)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    ASSERT_NO_FATAL_FAILURE(holdAPortAsAnotherUser());

    const UdpPortHolder::Holder socket = UdpPortHolder::find(QHostAddress(QHostAddress::LocalHost), port);
    ASSERT_TRUE(socket.found);
    // Several looks: each is likely to be put aside at least once for longer than it takes.
    int named = 0;
    {
        const BusyCpu busy;
        for (int look = 0; look < 5; ++look) {
            UdpPortHolder::Holder found = socket;
            UdpPortHolder::findProcess(&found);
            named += found.pid > 0;
        }
    }
    EXPECT_EQ(named, 5) << "the look is bounded by its own work, not by how busy the machine is";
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
