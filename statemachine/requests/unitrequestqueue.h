#pragma once
// A request queue to one unit (the editing session's reads, status polls and commands, and
// the programming states' frames): frames wait in arrival order and one at a time is in
// flight, until its answer arrives. A frame sent again after a time-out may be
// answered twice, once late for the earlier copy, or once only when the earlier copy was
// lost. The unit answers in order, so an answer owed to the other copy follows the first
// at once: the queue settles for a moment before the next frame goes, dropping such an
// answer, and then owes nothing more, so that neither a late answer is taken for the next
// request nor the next request's answer for a late one.
// A frame sent again (refused, or unanswered) keeps its place before every frame behind it.
// Plain bookkeeping: the owner sends the frames and runs the timers.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>

#include <cstdint>

class UnitRequestQueue
{
public:
    enum class Verdict {
        Answer,     // answers the frame in flight
        Late,       // an owed answer to an earlier copy: dropped
        Unexpected, // answers nothing that was asked: dropped
    };

    // Queues a frame as built (scrambled when the protocol scrambles).
    void append(const QByteArray &frame);
    // Queues a frame ahead of every waiting one.
    void prepend(const QByteArray &frame);
    // Frames waiting to be sent.
    int size() const { return dataLst.size(); }
    bool isEmpty() const { return dataLst.isEmpty(); }
    // The frame that goes next, as built; empty when nothing waits.
    QByteArray next() const { return dataLst.value(0); }

    // The head becomes the frame in flight; false when nothing waits.
    bool startNext();
    // The frame in flight, or the last one sent, as built and unscrambled.
    const QByteArray &lastSent() const { return _lastSent; }
    const QByteArray &lastSentPlain() const { return _lastSentPlain; }
    // Copies the last frame sent into a buffer of KLCP_MAX_PACKET_SIZE bytes; its length.
    quint16 copyLastSent(uint8_t *buffer) const;
    // The last frame sent goes first again, ahead of every waiting frame.
    void retryInPlace();
    // The frame in flight is no longer awaited: it goes first again, when sending resumes.
    void putBack();
    // A frame is in flight, or the queue settles after an answer to a frame sent more than
    // once: nothing goes out meanwhile.
    bool awaiting() const { return _waitResponse || _settling; }
    bool inFlight() const { return _waitResponse; }
    bool settling() const { return _settling; }
    // The moment after such an answer is over.
    void settled() { _settling = false; }
    // The frame in flight went out once more; copies() counts every send since startNext.
    void resent() { ++copies; }
    int sends() const { return copies; }
    // How long the frame in flight has gone without its answer, from its first send; 0 when
    // none is in flight.
    qint64 unansweredMs() const { return _waitResponse ? sentAt.elapsed() : 0; }

    // What a received, unscrambled packet is for this queue; an owed late answer is used up.
    Verdict classify(const uint8_t *reply);
    // The frame in flight has its answer. When other copies of it went out, the queue
    // settles: their answers, within lateWithinMs, are dropped.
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

    QList<QByteArray> dataLst;
    QByteArray _lastSent;
    QByteArray _lastSentPlain;
    bool _waitResponse = false;
    bool _settling = false;
    int copies = 0;
    QElapsedTimer sentAt;
    QList<Owed> owed;
};
