// The KLCP packet frame shared by every message: length, destination address, type,
// subtype, body and checksum; its validation; and the two module values every builder
// reads (destination address and scrambling flag).
//
//   offset 0  2 bytes  L, length of the whole packet including the checksum (big-endian)
//   offset 2  4 bytes  destination address: the inet_addr value written big-endian
//   offset 6  1 byte   KlcpType
//   offset 7  1 byte   subtype (discover and offer packets start their body here)
//   offset 8  L - 9    body
//   L - 1     1 byte   checksum: sum of bytes 0 to L - 2 modulo 256
#ifndef TARN_PROTOCOL_KLCPPACKET_H
#define TARN_PROTOCOL_KLCPPACKET_H

#include <stddef.h>
#include <stdint.h>

#define KLCP_MAX_PACKET_SIZE 384u
// Length field, destination, type and subtype.
#define KLCP_HEADER_SIZE 8u
// The shortest packet that carries a header and a checksum.
#define KLCP_MIN_PACKET_SIZE 9u

// Results of the body readers beyond those of the store's key access.
#define KLCP_ERR_MALFORMED (-20)    // a key or value runs past the end of the body
#define KLCP_ERR_UNKNOWN_KEY (-21)  // a key the installed table does not hold

enum KlcpType {
    TP_DISCOVER = 1,
    TP_OFFER = 2,
    TP_COMMAND = 3,
    TP_RESPONSE = 4,
    TP_SETTINGS = 5,
    TP_SW_UPDATE = 6,
    TP_ALL_STATUS = 7
};

enum KlcpSettingsKind {
    GET_FIXED = 1,
    GET_SYSTEM = 2,
    GET_ETHERNET = 3,
    GET_SERVER = 4,
    GET_IO_CHANNEL = 5,
    GET_GPRS = 6,
    GET_GSM = 7,
    GET_CALLLISTS = 8,
    GET_SYS_INPUTS = 9,
    GET_MODEM = 10,
    PUT_FIXED = 11,
    PUT_SYSTEM = 12,
    PUT_ETHERNET = 13,
    PUT_SERVER = 14,
    PUT_IO_CHANNEL = 15,
    PUT_GPRS = 16,
    PUT_GSM = 17,
    PUT_CALLLISTS = 18,
    PUT_SYS_INPUTS = 19,
    PUT_MODEM = 20
};

enum KlcpCommand {
    CMD_DHCP_RENEW = 1,
    CMD_BEEP = 2,
    CMD_REBOOT = 3,
    CMD_CLEAR_FLASH = 4,
    CMD_CLEAR_LOG = 5,
    CMD_RECORD = 6,
    CMD_IP_TERMINAL = 7,
    CMD_ENABLE_WEBGUI = 8,
    CMD_SEND_TEMPPWD = 9,
    CMD_PROG_SETTINGS = 10,
    CMD_CLI_COMMAND = 11,
    CMD_OBSOLEET = 12,
    CMD_SET_OUTPUT = 13,
    CMD_RESET_PULSE_COUNTERS = 14,
    CMD_START_CONFIG = 15,
    CMD_START_SETTINGS = 16,
    CMD_STOP_SETTINGS = 17,
    CMD_STOP_CONFIG = 18
};

enum KlcpResponseCode {
    RESP_ACK = 1,
    RESP_NACK = 2,
    RESP_UPD_ERASE_OK = 4,
    RESP_UPD_WRITE_OK = 5,
    RESP_UPD_CRC_OK = 7,
    RESP_ACK_PROG_SETTINGS = 9,
    RESP_ACK_PUT_FIXED = 11
};

enum KlcpAllStatusKind {
    ALLSTAT_GET = 1,
    ALLSTAT_PUT = 2,
    ALLSTAT_IOCHANNEL_GET = 3,
    ALLSTAT_IOCHANNEL_PUT = 4,
    ALLSTAT_SYSERRORS_GET = 5,
    ALLSTAT_SYSERRORS_PUT = 6,
    ALLSTAT_GSMINFO_GET = 7,
    ALLSTAT_GSMINFO_PUT = 8,
    ALLSTAT_COUNTERS_GET = 9,
    ALLSTAT_COUNTERS_PUT = 10
};

enum KlcpUpdateStep {
    UPD_ERASE_IMG = 1,
    UPD_WRITE_BLK = 2,
    UPD_VERIFY_CRC = 3,
    UPD_ACTIVATE_IMG = 4
};

// Sum of count bytes modulo 256.
uint8_t klcpChecksum(const uint8_t *bytes, size_t count);

// 1 when the packet is valid, 0 otherwise: L from bytes 0 and 1 lies within 9 and 384 and
// within the available bytes of the buffer, and byte L - 1 holds the checksum. Reads
// nothing beyond the available bytes; the default suits a buffer of a whole packet.
int klcpValidate(const uint8_t *pkt, size_t available = KLCP_MAX_PACKET_SIZE);

// The length field (bytes 0 and 1).
uint16_t klcpGetLength(const uint8_t *pkt);
// The end of a packet by its length field (pkt + L), or null for a null packet or an L
// below minLength or above KLCP_MAX_PACKET_SIZE: the bound of every body walk.
const uint8_t *klcpPacketEnd(const uint8_t *pkt, unsigned minLength = KLCP_MIN_PACKET_SIZE);
// Byte 6.
uint8_t klcpGetType(const uint8_t *pkt);
// Bytes 2 to 5 as a big-endian 32-bit value.
uint32_t klcpGetDestIp(const uint8_t *pkt);
// Byte 7 under its meaning for each type.
uint8_t klcpGetSubtype(const uint8_t *pkt);
uint8_t klcpGetCommand(const uint8_t *pkt);
uint8_t klcpGetResponseCode(const uint8_t *pkt);
uint8_t klcpGetSettingsKind(const uint8_t *pkt);
uint8_t klcpGetAllStatusKind(const uint8_t *pkt);
uint8_t klcpGetUpdateStep(const uint8_t *pkt);
// Writers of byte 7.
void klcpSetCommand(uint8_t *pkt, uint8_t command);
void klcpSetResponseCode(uint8_t *pkt, uint8_t code);
void klcpSetSettingsKind(uint8_t *pkt, uint8_t kind);
void klcpSetAllStatusKind(uint8_t *pkt, uint8_t kind);

// With a null buffer: makes address (the inet_addr value of the addressed unit) the
// destination of every packet built from now on, and returns null. With a buffer: writes
// the current destination there, as klcpPutDestIp.
uint8_t *klcpSetDestIp(uint8_t *buf, uint32_t address);
// Writes the destination address big-endian and returns the position after it.
uint8_t *klcpPutDestIp(uint8_t *buf);
// The destination address as set (0 at start).
uint32_t klcpGetModuleDestIp(void);

// The scrambling flag: when set, every builder scrambles its finished packet and the
// receiving side unscrambles each datagram before validating it.
void klcpSetEncrypt(uint8_t flag);
uint8_t klcpGetEncrypt(void);

// Frame helpers of the builders. klcpBeginPacket writes a provisional length, the
// destination address and the type and returns the position of byte 7.
uint8_t *klcpBeginPacket(uint8_t *pkt, uint8_t type);
// Finishes a packet whose last byte before the checksum ends at end: L = runLength + 1 is
// written into bytes 0 and 1; when it disagrees with the bytes written the result is 0.
// Otherwise stores the checksum at L - 1, scrambles the packet when the flag is set and
// returns L.
uint16_t klcpFinishPacket(uint8_t *pkt, const uint8_t *end, unsigned runLength);

// Names of the enumerations for log lines ("TP_UNKNOWN" and the like for other values).
const char *klcpTypeName(uint8_t type);
const char *klcpSettingsKindName(uint8_t kind);
const char *klcpCommandName(uint8_t command);
const char *klcpAllStatusKindName(uint8_t kind);

#endif
