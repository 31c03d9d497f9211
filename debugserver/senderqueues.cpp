/*
 * Shares the output among senders by rotating their queues: put adds a new sender at the end, and
 * take serves the front queue, which goes to the back while it still holds datagrams. With a1 and
 * a2 waiting before b1, take(3) gives a1, b1, a2.
 */
#include "debugserver/senderqueues.h"

#include <algorithm>

SenderQueues::SenderQueues(int maxSenders, qint64 maxBytesPerSender)
    : maxSenders(maxSenders)
    , maxBytesPerSender(maxBytesPerSender)
{
}

bool SenderQueues::put(quint64 sender, const QByteArray &datagram)
{
    auto queue = std::find_if(queues.begin(), queues.end(), [&](const Queue &q) { return q.sender == sender; });
    if (queue == queues.end()) {
        if (queues.size() >= maxSenders)
            return false;
        queues.append(Queue{sender, {}, 0});
        queue = queues.end() - 1;
    }
    // A one-byte datagram costs 65, so a limit of 650 holds ten.
    const qint64 cost = datagram.size() + overhead;
    if (queue->bytes + cost > maxBytesPerSender)
        return false;
    queue->datagrams.append(datagram);
    queue->bytes += cost;
    return true;
}

QList<QByteArray> SenderQueues::take(int count)
{
    QList<QByteArray> taken;
    while (taken.size() < count && !queues.isEmpty()) {
        Queue queue = queues.takeFirst();
        taken.append(queue.datagrams.takeFirst());
        // Must mirror the cost added in put, or the sender's limit would drift.
        queue.bytes -= taken.last().size() + overhead;
        if (!queue.datagrams.isEmpty())
            queues.append(queue); // the others come first
    }
    return taken;
}
