/*
 * Builds and reads the frame around a KLCP message and holds the two values that outlive a packet,
 * the destination address and the scrambling flag. A builder calls klcpBeginPacket, appends its
 * bytes and ends with klcpFinishPacket. A receiver unscrambles first and then calls klcpValidate;
 * the byte getters check nothing themselves and rely on that. The name functions turn enumeration
 * bytes into log text.
 */
#include "protocol/klcppacket.h"

#include "protocol/klcpbytes.h"
#include "protocol/klcpscrambler.h"

namespace {

uint32_t destinationAddress = 0;
uint8_t scramblingFlag = 0;

} // namespace

uint8_t klcpChecksum(const uint8_t *bytes, size_t count)
{
    // Wrapping of sum does no harm, since 2^32 is a multiple of 256: bytes FF and 02 add up to
    // 0x101 and give 01.
    unsigned sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += bytes[i];
    return (uint8_t)sum;
}

int klcpValidate(const uint8_t *pkt, size_t available)
{
    if (!pkt || available < 2)
        return 0;
    const uint16_t length = klcpGetLength(pkt);
    // These bounds come before the checksum because it reads up to byte length - 1: for L = 9 it
    // sums bytes 0 to 7 and compares with byte 8.
    if (length < KLCP_MIN_PACKET_SIZE || length > KLCP_MAX_PACKET_SIZE || length > available)
        return 0;
    return klcpChecksum(pkt, length - 1u) == pkt[length - 1u] ? 1 : 0;
}

uint16_t klcpGetLength(const uint8_t *pkt)
{
    uint16_t length;
    getU16Be(pkt, &length);
    return length;
}

// Checks the length field only, not the checksum. The result points past the checksum byte, so the
// body itself ends one byte earlier.
const uint8_t *klcpPacketEnd(const uint8_t *pkt, unsigned minLength)
{
    if (!pkt)
        return nullptr;
    const uint16_t length = klcpGetLength(pkt);
    if (length < minLength || length > KLCP_MAX_PACKET_SIZE)
        return nullptr;
    return pkt + length;
}

uint8_t klcpGetType(const uint8_t *pkt)
{
    return pkt[6];
}

uint32_t klcpGetDestIp(const uint8_t *pkt)
{
    uint32_t address;
    getU32Be(pkt + 2, &address);
    return address;
}

uint8_t klcpGetSubtype(const uint8_t *pkt)
{
    return pkt[7];
}

uint8_t klcpGetCommand(const uint8_t *pkt)
{
    return pkt[7];
}

uint8_t klcpGetResponseCode(const uint8_t *pkt)
{
    return pkt[7];
}

uint8_t klcpGetSettingsKind(const uint8_t *pkt)
{
    return pkt[7];
}

uint8_t klcpGetAllStatusKind(const uint8_t *pkt)
{
    return pkt[7];
}

uint8_t klcpGetUpdateStep(const uint8_t *pkt)
{
    return pkt[7];
}

// Byte 7 counts in the checksum, so it has to be set before klcpFinishPacket; nothing here
// recomputes the sum.
void klcpSetCommand(uint8_t *pkt, uint8_t command)
{
    pkt[7] = command;
}

void klcpSetResponseCode(uint8_t *pkt, uint8_t code)
{
    pkt[7] = code;
}

void klcpSetSettingsKind(uint8_t *pkt, uint8_t kind)
{
    pkt[7] = kind;
}

void klcpSetAllStatusKind(uint8_t *pkt, uint8_t kind)
{
    pkt[7] = kind;
}

uint8_t *klcpSetDestIp(uint8_t *buf, uint32_t address)
{
    if (!buf) {
        destinationAddress = address;
        return nullptr;
    }
    return klcpPutDestIp(buf);
}

uint8_t *klcpPutDestIp(uint8_t *buf)
{
    return putU32Be(buf, destinationAddress);
}

uint32_t klcpGetModuleDestIp(void)
{
    return destinationAddress;
}

void klcpSetEncrypt(uint8_t flag)
{
    scramblingFlag = flag;
}

uint8_t klcpGetEncrypt(void)
{
    return scramblingFlag;
}

uint8_t *klcpBeginPacket(uint8_t *pkt, uint8_t type)
{
    uint8_t *p = putU16Be(pkt, 0);
    p = klcpPutDestIp(p);
    return putU8(p, type);
}

// runLength is the builder's own count of the bytes before the checksum, compared here with end -
// pkt. With both at 8, L is 9 and the checksum lands in byte 8, so the buffer needs room for one
// byte beyond the body.
uint16_t klcpFinishPacket(uint8_t *pkt, const uint8_t *end, unsigned runLength)
{
    const unsigned length = runLength + 1u;
    const unsigned written = (unsigned)(end - pkt);
    putU16Be(pkt, (uint16_t)length);
    if (length != written + 1u || length > 0xFFFFu)
        return 0;
    // The sum covers the length field, so L is written first; scrambling covers the checksum, so
    // it comes last.
    pkt[length - 1u] = klcpChecksum(pkt, length - 1u);
    klcpScrambleIfEnabled(pkt, length);
    return (uint16_t)length;
}

const char *klcpTypeName(uint8_t type)
{
    static const char *const names[] = {"TP_DISCOVER", "TP_OFFER",    "TP_COMMAND",
                                        "TP_RESPONSE", "TP_SETTINGS", "TP_SW_UPDATE",
                                        "TP_ALL_STATUS"};
    // The table starts at value 1, hence the - 1; types 0 and 8 fall through to the unknown name.
    if (type >= 1 && type <= 7)
        return names[type - 1];
    return "TP_UNKNOWN";
}

const char *klcpSettingsKindName(uint8_t kind)
{
    static const char *const names[] = {
        "GET_FIXED",      "GET_SYSTEM",   "GET_ETHERNET", "GET_SERVER",    "GET_IO_CHANNEL",
        "GET_GPRS",       "GET_GSM",      "GET_CALLLISTS", "GET_SYS_INPUTS", "GET_MODEM",
        "PUT_FIXED",      "PUT_SYSTEM",   "PUT_ETHERNET", "PUT_SERVER",    "PUT_IO_CHANNEL",
        "PUT_GPRS",       "PUT_GSM",      "PUT_CALLLISTS", "PUT_SYS_INPUTS", "PUT_MODEM"};
    if (kind >= 1 && kind <= 20)
        return names[kind - 1];
    return "ST_UNKNOWN";
}

const char *klcpCommandName(uint8_t command)
{
    // 13 and 14 have no name of their own in the log.
    static const char *const names[] = {
        "CMD_DHCP_RENEW",    "CMD_BEEP",          "CMD_REBOOT",         "CMD_CLEAR_FLASH",
        "CMD_CLEAR_LOG",     "CMD_RECORD",        "CMD_IP_TERMINAL",    "CMD_ENABLE_WEBGUI",
        "CMD_SEND_TEMPPWD",  "CMD_PROG_SETTINGS", "CMD_CLI_COMMAND",    "CMD_OBSOLEET",
        "CMD_UNKNOWN",       "CMD_UNKNOWN",       "CMD_START_CONFIG",   "CMD_START_SETTINGS",
        "CMD_STOP_SETTINGS", "CMD_STOP_CONFIG"};
    // The two placeholders keep the later names in step: command 15 reads names[14],
    // CMD_START_CONFIG.
    if (command >= 1 && command <= 18)
        return names[command - 1];
    return "CMD_UNKNOWN";
}

const char *klcpAllStatusKindName(uint8_t kind)
{
    static const char *const names[] = {
        "ALLSTAT_GET",           "ALLSTAT_PUT",           "ALLSTAT_IOCHANNEL_GET",
        "ALLSTAT_IOCHANNEL_PUT", "ALLSTAT_SYSERRORS_GET", "ALLSTAT_SYSERRORS_PUT",
        "ALLSTAT_GSMINFO_GET",   "ALLSTAT_GSMINFO_PUT",   "ALLSTAT_COUNTERS_GET",
        "ALLSTAT_COUNTERS_PUT"};
    if (kind >= 1 && kind <= 10)
        return names[kind - 1];
    return "ALLSTAT_UNKNOWN";
}
