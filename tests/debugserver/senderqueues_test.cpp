// The queues of debug datagrams, one for each sender: taken one of each sender in turn, a
// sender's excess dropped, and no more senders than the cap.
#include "debugserver/senderqueues.h"

#include <gtest/gtest.h>

namespace {

QByteArray datagram(char sender, int n)
{
    return QByteArray(1, sender) + QByteArray::number(n);
}

TEST(SenderQueues, TakesOneOfEachSenderInTurnEachSendersOldestFirst)
{
    SenderQueues queues(4, 1024);
    for (int n = 0; n < 5; ++n)
        ASSERT_TRUE(queues.put('f', datagram('f', n)));
    ASSERT_TRUE(queues.put('u', datagram('u', 0)));
    ASSERT_TRUE(queues.put('u', datagram('u', 1)));

    EXPECT_EQ(queues.take(3), (QList<QByteArray>{"f0", "u0", "f1"}));
    ASSERT_TRUE(queues.put('v', datagram('v', 0)));
    EXPECT_EQ(queues.take(10), (QList<QByteArray>{"u1", "f2", "v0", "f3", "f4"}));
    EXPECT_TRUE(queues.isEmpty());
}

TEST(SenderQueues, ASenderThatFloodsLosesOnlyItsOwnExcess)
{
    // Room for two datagrams of ten bytes and their cost.
    SenderQueues queues(4, 2 * (10 + 64));
    const QByteArray ten(10, 'x');
    EXPECT_TRUE(queues.put(1, ten));
    EXPECT_TRUE(queues.put(1, ten));
    EXPECT_FALSE(queues.put(1, ten));
    EXPECT_TRUE(queues.put(2, ten));
    queues.take(1);
    EXPECT_TRUE(queues.put(1, ten)) << "taking one makes room for one";
}

TEST(SenderQueues, NoMoreSendersWaitThanTheCap)
{
    SenderQueues queues(2, 1024);
    EXPECT_TRUE(queues.put(1, "a"));
    EXPECT_TRUE(queues.put(2, "b"));
    EXPECT_FALSE(queues.put(3, "c"));
    queues.take(1);
    EXPECT_TRUE(queues.put(3, "c")) << "a sender with nothing waiting has no place";
}

} // namespace
