// The request queue of the editing session on its own: which reply answers which request,
// one request in flight at a time, and the answers owed to copies sent after a time-out.
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"
#include "statemachine/requests/unitrequestqueue.h"
#include "statemachine/requests/replymatch.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

// A framed packet of the given type and subtype with body bytes and a valid checksum.
QByteArray packet(uint8_t type, uint8_t subtype, const QByteArray &body = QByteArray())
{
    // Eight header bytes come first and the last byte is kept for the checksum, so an empty body
    // gives 9 bytes and a body of 13 gives 22. Header bytes 2 to 5 stay zero.
    QByteArray bytes(8, '\0');
    bytes.append(body);
    bytes.append('\0');
    const int length = bytes.size();
    // The length counts the whole frame, checksum included, high byte first: 22 is stored as 0,
    // 22.
    bytes[0] = char(length >> 8);
    bytes[1] = char(length & 0xFF);
    bytes[6] = char(type);
    bytes[7] = char(subtype);
    // Has to come last: the sum runs over every byte before it, so a header byte set later would
    // make it wrong.
    bytes[length - 1] = char(klcpChecksum(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(length - 1)));
    return bytes;
}

// Takes ints so that a value above 127, such as the 203 below, can stand in the braces without a
// narrowing error.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int v : values)
        result.append(char(v));
    return result;
}

// A body of pairs behind the prefix, as a real answer has.
QByteArray withPairs(const QByteArray &prefix)
{
    return prefix + QByteArray(12, '\x01');
}

// The pointer is good only as long as the array lives. A temporary passed here lasts to the end of
// the full expression, which is enough for a call such as classify(data(packet(...))).
const uint8_t *data(const QByteArray &packet)
{
    return reinterpret_cast<const uint8_t *>(packet.constData());
}

// Runs replyAnswers() over a table of request and reply pairs. The reply goes in as a bare pointer
// without a size, so the short replies can be told only by the length in their own header.
TEST(EditReplyMatch, AReplyAnswersOnlyWhatWasAsked)
{
    const QByteArray getSystem = packet(TP_SETTINGS, GET_SYSTEM);
    const QByteArray ioChannel3 = packet(TP_SETTINGS, GET_IO_CHANNEL, withPairs(bytes({3})));
    // The body names list 1 and entries 4 to 7; a reply has to agree in all three bytes.
    const QByteArray callList147 = packet(TP_SETTINGS, GET_CALLLISTS, withPairs(bytes({1, 4, 7})));
    const QByteArray allStatus = packet(TP_ALL_STATUS, ALLSTAT_GET);
    const QByteArray ioStatus = packet(TP_ALL_STATUS, ALLSTAT_IOCHANNEL_GET);
    const QByteArray putSystem = packet(TP_SETTINGS, PUT_SYSTEM);
    const QByteArray command = packet(TP_COMMAND, CMD_RESET_PULSE_COUNTERS);
    const QByteArray ack = packet(TP_RESPONSE, RESP_ACK);
    const QByteArray nack = packet(TP_RESPONSE, RESP_NACK);
    struct Case
    {
        const char *what;
        QByteArray request;
        QByteArray reply;
        bool answers;
    };
    // Most rows change one thing against a matching pair. The row for channel 8 has request and
    // reply agree and still expects false, so the range 0 to 7 is checked apart from the match. An
    // acknowledgement settles a command or a PUT but not a GET, which needs its data, while a
    // refusal settles a GET too.
    const Case cases[] = {
        {"the group asked for", getSystem, packet(TP_SETTINGS, GET_SYSTEM, QByteArray(6, 'x')), true},
        {"another group", getSystem, packet(TP_SETTINGS, GET_ETHERNET), false},
        {"a status reply for a settings request", getSystem, packet(TP_ALL_STATUS, GET_SYSTEM), false},
        {"the PUT kind of the group", getSystem, packet(TP_SETTINGS, PUT_SYSTEM), false},
        {"the channel asked for", ioChannel3, packet(TP_SETTINGS, GET_IO_CHANNEL, withPairs(bytes({3}))), true},
        {"another channel", ioChannel3, packet(TP_SETTINGS, GET_IO_CHANNEL, withPairs(bytes({4}))), false},
        {"a channel beyond 7", ioChannel3, packet(TP_SETTINGS, GET_IO_CHANNEL, withPairs(bytes({203}))), false},
        {"channel 8 even when asked for", packet(TP_SETTINGS, GET_IO_CHANNEL, bytes({8})),
         packet(TP_SETTINGS, GET_IO_CHANNEL, withPairs(bytes({8}))), false},
        {"a channel reply without its channel byte", ioChannel3, packet(TP_SETTINGS, GET_IO_CHANNEL), false},
        {"the list and entries asked for", callList147, packet(TP_SETTINGS, GET_CALLLISTS, withPairs(bytes({1, 4, 7}))),
         true},
        {"another list", callList147, packet(TP_SETTINGS, GET_CALLLISTS, withPairs(bytes({2, 4, 7}))), false},
        {"other entries", callList147, packet(TP_SETTINGS, GET_CALLLISTS, withPairs(bytes({1, 0, 3}))), false},
        {"a call-list reply cut short", callList147, packet(TP_SETTINGS, GET_CALLLISTS, bytes({1, 4})), false},
        {"the status kind asked for", allStatus, packet(TP_ALL_STATUS, ALLSTAT_GET), true},
        {"another status kind", allStatus, ioStatus, false},
        {"a status PUT", packet(TP_ALL_STATUS, ALLSTAT_PUT), packet(TP_ALL_STATUS, ALLSTAT_PUT), false},
        {"an acknowledgement of a command", command, ack, true},
        {"an acknowledgement of a settings PUT", putSystem, ack, true},
        {"an acknowledgement of a GET", getSystem, ack, false},
        {"a refusal of a GET", getSystem, nack, true},
        {"a refusal of a status request", allStatus, nack, true},
        {"a settings reply to a command", command, getSystem, false},
        {"a request too short to tell", QByteArray(4, '\0'), ack, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(replyAnswers(c.request, data(c.reply)), c.answers);
    }
}

TEST(UnitRequestQueue, OneRequestIsInFlightUntilItsAnswer)
{
    UnitRequestQueue queue;
    const QByteArray system = packet(TP_SETTINGS, GET_SYSTEM);
    const QByteArray ethernet = packet(TP_SETTINGS, GET_ETHERNET);
    queue.append(system);
    queue.append(ethernet);
    EXPECT_FALSE(queue.awaiting());
    ASSERT_TRUE(queue.startNext());
    EXPECT_EQ(queue.lastSent(), system);
    // The size counts only what still waits: two were appended and one is now in flight.
    EXPECT_EQ(queue.size(), 1);

    // The ethernet reply would fit the request waiting behind, but only the one in flight is
    // compared, and it stays in flight.
    EXPECT_EQ(queue.classify(data(ethernet)), UnitRequestQueue::Verdict::Unexpected);
    EXPECT_TRUE(queue.awaiting());
    EXPECT_EQ(queue.classify(data(system)), UnitRequestQueue::Verdict::Answer);
    queue.answered(1000);
    EXPECT_FALSE(queue.awaiting());
    // Sent once and answered once, so no copy is left that could still bring an answer.
    EXPECT_EQ(queue.owedAnswers(), 0);
    // Nothing in flight: nothing is an answer.
    EXPECT_EQ(queue.classify(data(system)), UnitRequestQueue::Verdict::Unexpected);

    ASSERT_TRUE(queue.startNext());
    EXPECT_EQ(queue.lastSent(), ethernet);
    EXPECT_TRUE(queue.isEmpty());
    // Nothing waits any more, and the ethernet request is still unanswered.
    EXPECT_FALSE(queue.startNext());
}

TEST(UnitRequestQueue, TheLateAnswerOfAnEarlierCopyIsNotTakenForTheNextRequest)
{
    struct Case
    {
        const char *what;
        QByteArray first;
        QByteArray firstAnswer;
        QByteArray next;
        QByteArray nextAnswer;
    };
    const QByteArray status = packet(TP_ALL_STATUS, ALLSTAT_GET);
    const Case cases[] = {
        // The same request again: only the owed answer tells the two answers apart.
        {"the same status request", status, status, status, status},
        {"the next channel", packet(TP_SETTINGS, GET_IO_CHANNEL, bytes({0})),
         packet(TP_SETTINGS, GET_IO_CHANNEL, withPairs(bytes({0}))), packet(TP_SETTINGS, GET_IO_CHANNEL, bytes({1})),
         packet(TP_SETTINGS, GET_IO_CHANNEL, withPairs(bytes({1})))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UnitRequestQueue queue;
        queue.append(c.first);
        ASSERT_TRUE(queue.startNext());
        // No answer in time: the request went out a second time.
        queue.resent();
        // startNext() counts as the first send, resent() as the second.
        EXPECT_EQ(queue.sends(), 2);
        EXPECT_EQ(queue.classify(data(c.firstAnswer)), UnitRequestQueue::Verdict::Answer);
        // Two sends less one answer leave one owed. The time given is long enough for it not to
        // lapse within the test.
        queue.answered(60000);
        EXPECT_EQ(queue.owedAnswers(), 1);

        queue.append(c.next);
        ASSERT_TRUE(queue.startNext());
        // The other copy's answer comes while the next request is in flight.
        EXPECT_EQ(queue.classify(data(c.firstAnswer)), UnitRequestQueue::Verdict::Late);
        // classify() itself uses up the owed answer, so the next matching reply counts for the
        // request in flight.
        EXPECT_EQ(queue.owedAnswers(), 0);
        EXPECT_TRUE(queue.awaiting());
        // In the first row these are the very bytes judged Late just before; only the count of
        // owed answers has changed.
        EXPECT_EQ(queue.classify(data(c.nextAnswer)), UnitRequestQueue::Verdict::Answer);
    }
}

TEST(UnitRequestQueue, AnOwedAnswerIsForgottenAfterItsTime)
{
    UnitRequestQueue queue;
    const QByteArray status = packet(TP_ALL_STATUS, ALLSTAT_GET);
    queue.append(status);
    ASSERT_TRUE(queue.startNext());
    queue.resent();
    // One answer would be owed after two sends, as in the test above, but with a time of 0 it
    // lapses at once.
    queue.answered(0);
    EXPECT_EQ(queue.owedAnswers(), 0);
    queue.append(status);
    ASSERT_TRUE(queue.startNext());
    // Were the answer still owed, this reply would be judged Late and the request would go on
    // waiting for a copy that may have been lost.
    EXPECT_EQ(queue.classify(data(status)), UnitRequestQueue::Verdict::Answer);
}

TEST(UnitRequestQueue, AScrambledFrameIsMatchedByItsPlainForm)
{
    klcpSetEncrypt(1);
    QByteArray scrambled = packet(TP_SETTINGS, GET_IO_CHANNEL, bytes({5}));
    // Shares its bytes with the other array until the non-const data() below detaches that one, so
    // the plain form survives the scrambling.
    const QByteArray plain = scrambled;
    klcpScrambleIfEnabled(reinterpret_cast<uint8_t *>(scrambled.data()), size_t(scrambled.size()));
    // Without a visible change to the frame, the checks below would pass without proving anything.
    ASSERT_NE(scrambled, plain);
    UnitRequestQueue queue;
    queue.append(scrambled);
    ASSERT_TRUE(queue.startNext());
    // The switch is global. With it off again, the checks below show that the plain form does not
    // depend on its present state, and later tests build plain frames.
    klcpSetEncrypt(0);
    EXPECT_EQ(queue.lastSent(), scrambled);
    EXPECT_EQ(queue.lastSentPlain(), plain);
    // The reply is plain while the request went out scrambled; channel 5 can be matched only
    // against the plain form.
    EXPECT_EQ(queue.classify(data(packet(TP_SETTINGS, GET_IO_CHANNEL, withPairs(bytes({5}))))),
              UnitRequestQueue::Verdict::Answer);
}

} // namespace
