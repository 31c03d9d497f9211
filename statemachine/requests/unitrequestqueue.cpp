/*
 * Keeps the waiting frames, the one in flight, and the answers still owed to extra sends or to
 * frames sent past the queue. The owner calls startNext(), sends the frame, reports each repeat
 * with resent() and gives replies to classify(). That only judges the reply: on Answer the owner
 * must call answered(), or the queue stays in flight.
 */
#include "statemachine/requests/unitrequestqueue.h"

#include "protocol/klcppacket.h"
#include "statemachine/requests/replymatch.h"
#include "statemachine/requests/unitframes.h"

#include <cstring>

void UnitRequestQueue::append(const QByteArray &frame)
{
    dataLst.append(frame);
}

void UnitRequestQueue::prepend(const QByteArray &frame)
{
    dataLst.prepend(frame);
}

void UnitRequestQueue::retryInPlace()
{
    // _lastSent keeps its bytes after answered() and clear(), so a call made then queues that
    // frame once more.
    if (!_lastSent.isEmpty())
        prepend(_lastSent);
}

void UnitRequestQueue::putBack()
{
    // Tested before the flag is cleared. A queue that is merely settling already has its answer,
    // so nothing is queued again.
    if (_waitResponse)
        retryInPlace();
    _waitResponse = false;
    _settling = false;
    copies = 0;
}

quint16 UnitRequestQueue::copyLastSent(uint8_t *buffer) const
{
    const int length = qMin(_lastSent.size(), int(KLCP_MAX_PACKET_SIZE));
    memcpy(buffer, _lastSent.constData(), size_t(length));
    return quint16(length);
}

bool UnitRequestQueue::startNext()
{
    if (dataLst.isEmpty())
        return false;
    _lastSent = dataLst.takeFirst();
    _lastSentPlain = unitframes::plainOf(_lastSent);
    _waitResponse = true;
    _settling = false;
    copies = 1;
    sentAt.start();
    return true;
}

UnitRequestQueue::Verdict UnitRequestQueue::classify(const uint8_t *reply)
{
    // The unit answers in order, so an answer owed to an earlier copy comes before the
    // answer to anything sent after it.
    for (auto it = owed.begin(); it != owed.end();) {
        // Dropped before it is compared, so that an expired debt cannot swallow the answer to the
        // frame in flight.
        if (it->deadline.hasExpired()) {
            it = owed.erase(it);
            continue;
        }
        if (replyAnswers(it->request, reply)) {
            if (--it->count == 0)
                owed.erase(it);
            return Verdict::Late;
        }
        ++it;
    }
    if (_waitResponse && replyAnswers(_lastSentPlain, reply))
        return Verdict::Answer;
    return Verdict::Unexpected;
}

void UnitRequestQueue::answered(int lateWithinMs)
{
    if (!_waitResponse)
        return;
    _waitResponse = false;
    if (copies > 1) {
        // A frame sent three times has copies at 3: one answer has just come, so two are still
        // owed.
        owed.append({_lastSentPlain, copies - 1, QDeadlineTimer(lateWithinMs)});
        _settling = true;
    }
    copies = 0;
}

void UnitRequestQueue::owe(const QByteArray &plainRequest, int withinMs)
{
    owed.append({plainRequest, 1, QDeadlineTimer(withinMs)});
}

void UnitRequestQueue::clear()
{
    dataLst.clear();
    owed.clear();
    _waitResponse = false;
    _settling = false;
    copies = 0;
}

int UnitRequestQueue::owedAnswers() const
{
    int count = 0;
    for (const Owed &entry : owed) {
        // Expired entries are removed only in classify(), so they may still be in the list and are
        // skipped here.
        if (!entry.deadline.hasExpired())
            count += entry.count;
    }
    return count;
}
