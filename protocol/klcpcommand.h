// Command and response messages (TP_COMMAND, TP_RESPONSE), both sides.
//
// Command without data (9 bytes): header with the KlcpCommand in byte 7, checksum.
// CMD_SEND_TEMPPWD (21 bytes): bytes 8 to 19 the 12-byte code, scrambled.
// CMD_CLI_COMMAND (50 bytes): bytes 8 to 48 the text, NUL-terminated, rest 0.
// CMD_SET_OUTPUT (11 bytes): byte 8 output number, byte 9 value.
// Response (9 bytes): header with the KlcpResponseCode in byte 7, checksum.
#ifndef TARN_PROTOCOL_KLCPCOMMAND_H
#define TARN_PROTOCOL_KLCPCOMMAND_H

#include <stdint.h>

#define KLCP_COMMAND_SIZE 9u
#define KLCP_RESPONSE_SIZE 9u
#define KLCP_TEMPPWD_CODE_SIZE 12u
#define KLCP_TEMPPWD_SIZE 21u
#define KLCP_CLI_TEXT_MAX 40u
#define KLCP_CLI_FIELD_SIZE 41u
#define KLCP_CLI_COMMAND_SIZE 50u
#define KLCP_SET_OUTPUT_SIZE 11u

// Returns 9.
uint16_t klcpBuildCommand(uint8_t *buf, uint8_t command);
// Scrambles the caller's 12 code bytes in place with the configured seed, always, then
// frames them (the whole packet is scrambled again when the flag is set). Returns 21.
uint16_t klcpBuildSendTempPwd(uint8_t *buf, uint8_t *code);
// A text of 40 or more characters is first cut to 40 characters in the caller's buffer.
// Returns 50.
uint16_t klcpBuildCliCommand(uint8_t *buf, char *text);
// Returns 11.
uint16_t klcpBuildSetOutput(uint8_t *buf, uint8_t output, uint8_t value);

// Unit side. Returns 9.
uint16_t klcpBuildResponse(uint8_t *buf, uint8_t code);
// Unit side: the 12 plain code bytes of a CMD_SEND_TEMPPWD packet (unscrambled with the
// configured seed, whatever the scrambling flag). Returns 0, or -1 for a packet too short.
int klcpGetTempPwd(uint8_t *code, const uint8_t *pkt);
// Unit side: the 41 bytes of the text field; the last is always NUL. Returns 0 or -1.
int klcpParseCliCommand(const uint8_t *pkt, char *text);
// Unit side. Returns 0 or -1.
int klcpParseSetOutput(const uint8_t *pkt, uint8_t *output, uint8_t *value);

#endif
