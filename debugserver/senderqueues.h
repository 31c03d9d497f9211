#pragma once
// Debug datagrams waiting to be shown, one queue for each sender, taken one datagram from
// each in turn: a sender that floods loses its own excess, never the datagrams of another.
#include <QByteArray>
#include <QList>
#include <QtGlobal>

class SenderQueues
{
public:
    SenderQueues(int maxSenders, qint64 maxBytesPerSender);

    // Queues the datagram of the sender (its address and port in one number); false when it
    // is dropped: its sender has maxBytesPerSender waiting already (each datagram counted
    // with a little more than its bytes), or maxSenders others have datagrams waiting.
    bool put(quint64 sender, const QByteArray &datagram);
    // Up to count datagrams, one of each sender in turn, each sender's oldest first.
    QList<QByteArray> take(int count);
    bool isEmpty() const { return queues.isEmpty(); }

private:
    struct Queue
    {
        quint64 sender = 0;
        QList<QByteArray> datagrams;
        qint64 bytes = 0;
    };

    // What a waiting datagram costs besides its bytes, counted with them: a flood of tiny
    // datagrams is bounded in memory, not only in text.
    static constexpr qint64 overhead = 64;

    const int maxSenders;
    const qint64 maxBytesPerSender;
    QList<Queue> queues; // in the order they are served next
};
