#include "statemachine/editing/editrequestqueue.h"

#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"
#include "statemachine/editing/replymatch.h"

QByteArray EditRequestQueue::plainOf(const QByteArray &frame)
{
    QByteArray plain = frame;
    if (plain.size() >= int(KLCP_MIN_PACKET_SIZE))
        klcpUnscrambleIfEnabled(reinterpret_cast<uint8_t *>(plain.data()), size_t(plain.size()));
    return plain;
}

void EditRequestQueue::append(const QByteArray &frame)
{
    dataLst.append(frame);
}

bool EditRequestQueue::startNext()
{
    if (dataLst.isEmpty())
        return false;
    _lastSent = dataLst.takeFirst();
    _lastSentPlain = plainOf(_lastSent);
    _waitResponse = true;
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
    if (copies > 1)
        owed.append({_lastSentPlain, copies - 1, QDeadlineTimer(lateWithinMs)});
    copies = 0;
}

void EditRequestQueue::owe(const QByteArray &plainRequest, int withinMs)
{
    owed.append({plainRequest, 1, QDeadlineTimer(withinMs)});
}

void EditRequestQueue::clear()
{
    dataLst.clear();
    owed.clear();
    _waitResponse = false;
    copies = 0;
}

int EditRequestQueue::owedAnswers() const
{
    int count = 0;
    for (const Owed &entry : owed) {
        if (!entry.deadline.hasExpired())
            count += entry.count;
    }
    return count;
}
