/*
 * Matches a received packet to a request from the bytes of the two alone, keeping no state.
 * replyAnswers() splits on the reply's type: a TP_RESPONSE is judged by its code against what was
 * asked, while other packets must repeat the request's type and GET subtype and, for some kinds,
 * the prefix bytes behind the header. The reply comes without a size, so its own length field is
 * relied on.
 */
#include "statemachine/requests/replymatch.h"

#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"

namespace {

// The bytes between the subtype and the pairs that name what a reply is about.
unsigned prefixSize(uint8_t type, uint8_t kind)
{
    if (type != TP_SETTINGS)
        return 0;
    if (kind == GET_IO_CHANNEL)
        return 1;
    if (kind == GET_CALLLISTS)
        return 3;
    return 0;
}

bool isGetKind(uint8_t type, uint8_t kind)
{
    if (type == TP_SETTINGS)
        return kind >= GET_FIXED && kind <= GET_MODEM;
    // Odd status subtypes are GETs and even ones PUTs, so parity splits the range with
    // answeredByResponse().
    if (type == TP_ALL_STATUS)
        return kind >= ALLSTAT_GET && kind <= ALLSTAT_COUNTERS_PUT && kind % 2 == 1;
    return false;
}

bool isPutFixed(const uint8_t *frame)
{
    return klcpGetType(frame) == TP_SETTINGS && klcpGetSubtype(frame) == PUT_FIXED;
}

bool isProgSettings(const uint8_t *frame)
{
    return klcpGetType(frame) == TP_COMMAND && klcpGetSubtype(frame) == CMD_PROG_SETTINGS;
}

// The acknowledgements of the fixed settings and of programming name what they answer;
// taken for another request they would let that request go unanswered.
bool responseAnswers(const uint8_t *asked, uint8_t code)
{
    switch (code) {
    case RESP_NACK:
        return true;
    case RESP_ACK_PUT_FIXED:
        return isPutFixed(asked);
    case RESP_ACK_PROG_SETTINGS:
        return isProgSettings(asked);
    default:
        // Other codes fit any command or PUT except PUT_FIXED, CMD_PROG_SETTINGS included.
        return !isPutFixed(asked);
    }
}

} // namespace

bool answeredByResponse(const QByteArray &request)
{
    if (request.size() < int(KLCP_MIN_PACKET_SIZE))
        return false;
    const auto *frame = reinterpret_cast<const uint8_t *>(request.constData());
    const uint8_t type = klcpGetType(frame);
    const uint8_t kind = klcpGetSubtype(frame);
    if (type == TP_COMMAND)
        return true;
    if (type == TP_SETTINGS)
        return kind >= PUT_FIXED && kind <= PUT_MODEM;
    if (type == TP_ALL_STATUS)
        return kind >= ALLSTAT_PUT && kind <= ALLSTAT_COUNTERS_PUT && kind % 2 == 0;
    return false;
}

bool replyAnswers(const QByteArray &request, const uint8_t *reply)
{
    if (!reply || request.size() < int(KLCP_MIN_PACKET_SIZE))
        return false;
    const auto *asked = reinterpret_cast<const uint8_t *>(request.constData());
    const uint8_t replyType = klcpGetType(reply);
    // The refusal is tested first because it also settles a GET, for which answeredByResponse()
    // gives false.
    if (replyType == TP_RESPONSE)
        return klcpGetResponseCode(reply) == RESP_NACK
            || (answeredByResponse(request) && responseAnswers(asked, klcpGetResponseCode(reply)));

    const uint8_t type = klcpGetType(asked);
    const uint8_t kind = klcpGetSubtype(asked);
    if (replyType != type || klcpGetSubtype(reply) != kind || !isGetKind(type, kind))
        return false;
    const unsigned prefix = prefixSize(type, kind);
    // Without a prefix, two requests of the same kind cannot be told apart: either one's reply
    // matches.
    if (prefix == 0)
        return true;
    // The prefix must lie inside both packets, before their checksums.
    if (unsigned(request.size()) < KLCP_MIN_PACKET_SIZE + prefix
        || klcpGetLength(reply) < KLCP_MIN_PACKET_SIZE + prefix)
        return false;
    // Equal bytes are not enough: channel 8 asked for and echoed would pass the loop below.
    if (kind == GET_IO_CHANNEL && reply[KLCP_HEADER_SIZE] >= KLCP_IO_CHANNELS)
        return false;
    for (unsigned i = 0; i < prefix; ++i) {
        if (reply[KLCP_HEADER_SIZE + i] != asked[KLCP_HEADER_SIZE + i])
            return false;
    }
    return true;
}
