// The acknowledgements that name what they answer: the fixed settings' and programming's own
// codes answer only their requests, and the answer to fixed settings sent past the queue is
// never taken for the request in flight.
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "statemachine/requests/unitrequestqueue.h"
#include "statemachine/requests/replymatch.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

// Builds the shortest packet these tests need: length in byte 1, type and subtype in bytes 6 and
// 7, checksum in byte 8. The checksum covers the eight bytes before it, so it is computed last.
QByteArray packet(uint8_t type, uint8_t subtype)
{
    QByteArray bytes(9, '\0');
    bytes[1] = char(9);
    bytes[6] = char(type);
    bytes[7] = char(subtype);
    bytes[8] = char(klcpChecksum(reinterpret_cast<const uint8_t *>(bytes.constData()), 8));
    return bytes;
}

// The pointer borrows from the array. A temporary packet passed in a call lives until the end of
// that full expression, long enough for classify but not for storing the pointer.
const uint8_t *data(const QByteArray &packet)
{
    return reinterpret_cast<const uint8_t *>(packet.constData());
}

TEST(EditAcks, NamedAcknowledgementsAnswerOnlyTheirRequests)
{
    const QByteArray putFixed = packet(TP_SETTINGS, PUT_FIXED);
    const QByteArray putGsm = packet(TP_SETTINGS, PUT_GSM);
    const QByteArray progSettings = packet(TP_COMMAND, CMD_PROG_SETTINGS);
    const QByteArray cli = packet(TP_COMMAND, CMD_CLI_COMMAND);
    const QByteArray ack = packet(TP_RESPONSE, RESP_ACK);
    const QByteArray nack = packet(TP_RESPONSE, RESP_NACK);
    const QByteArray fixedAck = packet(TP_RESPONSE, RESP_ACK_PUT_FIXED);
    const QByteArray progAck = packet(TP_RESPONSE, RESP_ACK_PROG_SETTINGS);
    struct Case
    {
        const char *what;
        QByteArray request;
        QByteArray reply;
        bool answers;
    };
    // The rule is not symmetrical: programming accepts the plain acknowledgement as well as its
    // own, while fixed settings accept their own or a refusal but not the plain one.
    const Case cases[] = {
        {"fixed ack to fixed", putFixed, fixedAck, true},   {"nack to fixed", putFixed, nack, true},
        {"plain ack to fixed", putFixed, ack, false},       {"fixed ack to a command", cli, fixedAck, false},
        {"fixed ack to a PUT", putGsm, fixedAck, false},    {"fixed ack to programming", progSettings, fixedAck, false},
        {"prog ack to programming", progSettings, progAck, true}, {"prog ack to a command", cli, progAck, false},
        {"prog ack to a PUT", putGsm, progAck, false},      {"ack to programming", progSettings, ack, true},
        {"ack to a command", cli, ack, true},               {"ack to a PUT", putGsm, ack, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(replyAnswers(c.request, data(c.reply)), c.answers) << c.what;
}

TEST(EditAcks, TheAnswerToFixedSettingsSentPastTheQueueIsNotTakenForTheRequestInFlight)
{
    UnitRequestQueue queue;
    // Notes an expected answer without placing the request in the queue, so startNext below picks
    // the command.
    queue.owe(packet(TP_SETTINGS, PUT_FIXED), 5000);
    queue.append(packet(TP_COMMAND, CMD_RESET_PULSE_COUNTERS));
    ASSERT_TRUE(queue.startNext());
    // The command's own answer comes first and is taken; the fixed one is used up as owed.
    EXPECT_EQ(queue.classify(data(packet(TP_RESPONSE, RESP_ACK))), UnitRequestQueue::Verdict::Answer);
    // Late means the reply belongs to the owed request. It uses up that entry, which is why the
    // count falls to 0.
    EXPECT_EQ(queue.classify(data(packet(TP_RESPONSE, RESP_ACK_PUT_FIXED))), UnitRequestQueue::Verdict::Late);
    EXPECT_EQ(queue.owedAnswers(), 0);
    // In the other order as well.
    queue.owe(packet(TP_SETTINGS, PUT_FIXED), 5000);
    // There is no second startNext: classify only gives a verdict and does not finish the request,
    // so the same command is still in flight and can take another acknowledgement.
    EXPECT_EQ(queue.classify(data(packet(TP_RESPONSE, RESP_ACK_PUT_FIXED))), UnitRequestQueue::Verdict::Late);
    EXPECT_EQ(queue.classify(data(packet(TP_RESPONSE, RESP_ACK))), UnitRequestQueue::Verdict::Answer);
}

TEST(EditAcks, TheQueueKeepsWhatIsInFlightWhenTheWaitingFramesAreDropped)
{
    UnitRequestQueue queue;
    queue.append(packet(TP_COMMAND, CMD_CLI_COMMAND));
    queue.append(packet(TP_SETTINGS, PUT_GSM));
    // Moves the first request out of the waiting list, so the drop below removes only the second.
    ASSERT_TRUE(queue.startNext());
    queue.dropWaiting();
    // Empty speaks of waiting requests only; the one in flight is reported by awaiting and can
    // still receive its answer.
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_TRUE(queue.awaiting());
    EXPECT_EQ(queue.classify(data(packet(TP_RESPONSE, RESP_ACK))), UnitRequestQueue::Verdict::Answer);
}

} // namespace
