/*
 * Keeps a stop-and-wait exchange in order: startNext() moves the head of the list into the
 * in-flight slot, classify() weighs each received packet against the owed answers and then that
 * slot, and answered() closes the exchange. classify() leaves the slot open even on Answer, so the
 * owner must call answered() before the next startNext().
 */
#include "statemachine/editing/editrequestqueue.h"

#include "protocol/klcppacket.h"
#include "statemachine/editing/replymatch.h"
#include "statemachine/programming/programmingframes.h"

#include <cstring>

void EditRequestQueue::append(const QByteArray &frame, bool programming)
{
    dataLst.append({frame, programming});
}

void EditRequestQueue::prepend(const QByteArray &frame, bool programming)
{
    dataLst.prepend({frame, programming});
}

// Puts the last frame back at the head with its programming mark, so dropProgramming() still finds
// it; does nothing before the first send.
void EditRequestQueue::retryInPlace()
{
    if (!_lastSent.isEmpty())
        prepend(_lastSent, _lastSentProgramming);
}

// The buffer must have room for KLCP_MAX_PACKET_SIZE bytes; a longer frame is cut to that.
quint16 EditRequestQueue::copyLastSent(uint8_t *buffer) const
{
    const int length = qMin(_lastSent.size(), int(KLCP_MAX_PACKET_SIZE));
    memcpy(buffer, _lastSent.constData(), size_t(length));
    return quint16(length);
}

void EditRequestQueue::dropProgramming()
{
    for (auto it = dataLst.begin(); it != dataLst.end();) {
        if (it->programming)
            it = dataLst.erase(it);
        else
            ++it;
    }
}

bool EditRequestQueue::startNext()
{
    if (dataLst.isEmpty())
        return false;
    const Entry next = dataLst.takeFirst();
    _lastSent = next.frame;
    _lastSentProgramming = next.programming;
    // Replies are compared with the unscrambled request, so that form is kept beside the frame as
    // sent.
    _lastSentPlain = programmingframes::plainOf(_lastSent);
    _waitResponse = true;
    _settling = false;
    copies = 1;
    return true;
}

EditRequestQueue::Verdict EditRequestQueue::classify(const uint8_t *reply)
{
    // The unit answers in order, so an answer owed to an earlier copy comes before the
    // answer to anything sent after it.
    for (auto it = owed.begin(); it != owed.end();) {
        if (it->deadline.hasExpired()) {
            it = owed.erase(it);
            continue;
        }
        if (replyAnswers(it->request, reply)) {
            // An entry owing two answers stays for the second one.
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

void EditRequestQueue::answered(int lateWithinMs)
{
    if (!_waitResponse)
        return;
    _waitResponse = false;
    // After three sends one answer is taken here and two stay owed, sharing one deadline.
    if (copies > 1) {
        owed.append({_lastSentPlain, copies - 1, QDeadlineTimer(lateWithinMs)});
        _settling = true;
    }
    copies = 0;
}

void EditRequestQueue::owe(const QByteArray &plainRequest, int withinMs)
{
    owed.append({plainRequest, 1, QDeadlineTimer(withinMs)});
}

// The last frame sent is kept, so retryInPlace() can still queue it afterwards.
void EditRequestQueue::clear()
{
    dataLst.clear();
    owed.clear();
    _waitResponse = false;
    _settling = false;
    copies = 0;
}

int EditRequestQueue::owedAnswers() const
{
    int count = 0;
    for (const Owed &entry : owed) {
        // Expired entries are only skipped here; classify() erases them.
        if (!entry.deadline.hasExpired())
            count += entry.count;
    }
    return count;
}
