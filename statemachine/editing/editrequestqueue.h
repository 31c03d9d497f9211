#pragma once
// The request queue of the editing session: frames wait in arrival order and one at a time
// is in flight, until its answer arrives. A frame sent again after a time-out may be
// answered twice, once late for the earlier copy; those extra answers are owed for a while
// and dropped when they come, so that a late answer is never taken for the next request.
// Plain bookkeeping: the owner sends the frames and runs the timers.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>

#include <cstdint>

class EditRequestQueue
{
public:
    enum class Verdict {
        Answer,     // answers the frame in flight
        Late,       // an owed answer to an earlier copy: dropped
        Unexpected, // answers nothing that was asked: dropped
    };

    // Queues a frame as built (scrambled when the protocol scrambles).
    void append(const QByteArray &frame);
    // Frames waiting to be sent.
    int size() const { return dataLst.size(); }
    bool isEmpty() const { return dataLst.isEmpty(); }

    // The head becomes the frame in flight; false when nothing waits.
    bool startNext();
    // The frame in flight, or the last one sent, as built and unscrambled.
    const QByteArray &lastSent() const { return _lastSent; }
    const QByteArray &lastSentPlain() const { return _lastSentPlain; }
    bool awaiting() const { return _waitResponse; }
    // The frame in flight went out once more; copies() counts every send since startNext.
    void resent() { ++copies; }
    int sends() const { return copies; }

    // What a received, unscrambled packet is for this queue; an owed late answer is used up.
    Verdict classify(const uint8_t *reply);
    // The frame in flight has its answer. The other copies of it that went out may still be
    // answered within lateWithinMs; those answers are dropped.
    void answered(int lateWithinMs);
    // A frame sent past the queue (unscrambled) will be answered; its answer is not taken
    // for the request in flight when it comes within withinMs.
    void owe(const QByteArray &plainRequest, int withinMs);
    // The frames waiting to be sent are dropped; the one in flight stays.
    void dropWaiting() { dataLst.clear(); }
    // Nothing is in flight any more, and nothing waits or is owed.
    void clear();
    int owedAnswers() const;

private:
    struct Owed
    {
        QByteArray request; // unscrambled
        int count;
        QDeadlineTimer deadline;
    };

    static QByteArray plainOf(const QByteArray &frame);

    QList<QByteArray> dataLst;
    QByteArray _lastSent;
    QByteArray _lastSentPlain;
    bool _waitResponse = false;
    int copies = 0;
    QList<Owed> owed;
};
