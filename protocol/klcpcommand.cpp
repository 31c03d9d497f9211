/*
 * Builds and reads the command and response packets. Each builder begins a packet, appends its
 * data behind the command or response code and lets klcpFinishPacket close it. Each reader first
 * passes isCommandOfSize, which makes the fixed offsets after it valid, and leaves its outputs
 * untouched when that refuses the packet.
 */
#include "protocol/klcpcommand.h"

#include "protocol/klcpbytes.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"
#include "store/dbsprint.h"

#include <string.h>

namespace {

bool isCommandOfSize(const uint8_t *pkt, uint8_t command, unsigned size, const char *who)
{
    // The null test has to come first, as the other two read the packet.
    if (!pkt || klcpGetType(pkt) != TP_COMMAND || klcpGetCommand(pkt) != command) {
        DBS_ERROR("%s: not the expected command\r\n", who);
        return false;
    }
    // Only a lower bound: a longer packet is accepted and its extra bytes are ignored.
    if (klcpGetLength(pkt) < size) {
        DBS_ERROR("%s: packet of %u bytes is shorter than %u\r\n", who,
                  (unsigned)klcpGetLength(pkt), size);
        return false;
    }
    return true;
}

} // namespace

uint16_t klcpBuildCommand(uint8_t *buf, uint8_t command)
{
    uint8_t *p = klcpBeginPacket(buf, TP_COMMAND);
    p = putU8(p, command);
    return klcpFinishPacket(buf, p, (unsigned)(p - buf));
}

uint16_t klcpBuildSendTempPwd(uint8_t *buf, uint8_t *code)
{
    // The caller's buffer no longer holds the plain code afterwards, so sending the same code
    // again needs a fresh copy.
    klcpScramble(code, KLCP_TEMPPWD_CODE_SIZE, klcpGetScrambleSeed());
    uint8_t *p = klcpBeginPacket(buf, TP_COMMAND);
    p = putU8(p, CMD_SEND_TEMPPWD);
    p = putBytes(p, code, KLCP_TEMPPWD_CODE_SIZE);
    return klcpFinishPacket(buf, p, (unsigned)(p - buf));
}

uint16_t klcpBuildCliCommand(uint8_t *buf, char *text)
{
    uint8_t *p = klcpBeginPacket(buf, TP_COMMAND);
    p = putU8(p, CMD_CLI_COMMAND);
    // Clearing the whole field supplies the NUL that the copy below leaves out and keeps old
    // buffer contents from being sent.
    memset(p, 0, KLCP_CLI_FIELD_SIZE);
    if (text) {
        // Of a 55-character text 40 remain, which leaves room for the NUL in the 41-byte field.
        // The cut writes to text[40], so a text this long must lie in writable memory.
        if (strnlen(text, KLCP_CLI_TEXT_MAX) >= KLCP_CLI_TEXT_MAX)
            text[KLCP_CLI_TEXT_MAX] = '\0';
        memcpy(p, text, strlen(text));
    }
    // Advances by the whole field whatever the text length, so the packet size stays constant: 8 +
    // 41 + 1 = 50.
    p += KLCP_CLI_FIELD_SIZE;
    return klcpFinishPacket(buf, p, (unsigned)(p - buf));
}

uint16_t klcpBuildSetOutput(uint8_t *buf, uint8_t output, uint8_t value)
{
    uint8_t *p = klcpBeginPacket(buf, TP_COMMAND);
    p = putU8(p, CMD_SET_OUTPUT);
    p = putU8(p, output);
    p = putU8(p, value);
    return klcpFinishPacket(buf, p, (unsigned)(p - buf));
}

uint16_t klcpBuildResponse(uint8_t *buf, uint8_t code)
{
    uint8_t *p = klcpBeginPacket(buf, TP_RESPONSE);
    p = putU8(p, code);
    return klcpFinishPacket(buf, p, (unsigned)(p - buf));
}

int klcpGetTempPwd(uint8_t *code, const uint8_t *pkt)
{
    if (!isCommandOfSize(pkt, CMD_SEND_TEMPPWD, KLCP_TEMPPWD_SIZE, "klcpGetTempPwd"))
        return -1;
    memcpy(code, pkt + KLCP_HEADER_SIZE, KLCP_TEMPPWD_CODE_SIZE);
    // Works on the copy, so the packet stays as received. Both sides need the same seed to get the
    // code back.
    klcpUnscrambleAlways(code, KLCP_TEMPPWD_CODE_SIZE, klcpGetScrambleSeed());
    return 0;
}

int klcpParseCliCommand(const uint8_t *pkt, char *text)
{
    if (!isCommandOfSize(pkt, CMD_CLI_COMMAND, KLCP_CLI_COMMAND_SIZE, "klcpParseCliCommand"))
        return -1;
    memcpy(text, pkt + KLCP_HEADER_SIZE, KLCP_CLI_FIELD_SIZE);
    // The field may arrive without a NUL; the last byte is given up for it.
    text[KLCP_CLI_FIELD_SIZE - 1] = '\0';
    return 0;
}

int klcpParseSetOutput(const uint8_t *pkt, uint8_t *output, uint8_t *value)
{
    if (!isCommandOfSize(pkt, CMD_SET_OUTPUT, KLCP_SET_OUTPUT_SIZE, "klcpParseSetOutput"))
        return -1;
    *output = pkt[8];
    *value = pkt[9];
    return 0;
}
