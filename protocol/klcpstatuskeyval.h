// Key/value all-status packets (ALLSTAT_IOCHANNEL, _SYSERRORS, _GSMINFO, _COUNTERS): pairs
// of status keys with values of the status table's size. The tool fills its requests from
// the status area and parses the answers back into it; the unit side fills them from its
// records.
#ifndef TARN_PROTOCOL_KLCPSTATUSKEYVAL_H
#define TARN_PROTOCOL_KLCPSTATUSKEYVAL_H

#include "protocol/klcpstatusrecords.h"

#include <stdint.h>

// Field writers: append the key and its value and add 2 plus the status row's size to
// *runLength (nothing for a key without a row, so the frame check of the builder fails).
// The raw writer copies the row's size of bytes from bytes.
uint8_t *klcpPutStatusKeyRaw(uint8_t *pos, uint16_t key, const uint8_t *bytes, unsigned *runLength);
uint8_t *klcpPutStatusKeyU8(uint8_t *pos, uint16_t key, uint8_t value, unsigned *runLength);
uint8_t *klcpPutStatusKeyU16(uint8_t *pos, uint16_t key, uint16_t value, unsigned *runLength);
uint8_t *klcpPutStatusKeyU32(uint8_t *pos, uint16_t key, uint32_t value, unsigned *runLength);

// Builders from the status area (a key without a record travels as 0); put chooses the
// PUT kind over the GET kind. Result L (209, 75, 101, 81), or 0 when the frame check fails.
uint16_t klcpKeyValPutStatusIoChannel(uint8_t *buf, int put);
uint16_t klcpKeyValPutStatusSysErrors(uint8_t *buf, int put);
uint16_t klcpKeyValPutStatusGsmInfo(uint8_t *buf, int put);
uint16_t klcpKeyValPutStatusCounters(uint8_t *buf, int put);

// Parsers of a received, validated packet into the status area (klcpKeyValGetStatus from
// byte 8 to the end). Return 0, or the negative result of a refused body.
int klcpKeyValGetStatusIoChannel(uint8_t *pkt);
int klcpKeyValGetStatusSysErrors(uint8_t *pkt);
int klcpKeyValGetStatusGsmInfo(uint8_t *pkt);
int klcpKeyValGetStatusCounters(uint8_t *pkt);

// Unit side, from records: the eight channels (same pairs as the status-area builder), the
// twelve error id/active pairs keyed by id * 2 + 3001 and id * 2 + 3002 (power fail and
// all eleven errors: 81 bytes), and the modem's identity. put chooses the PUT kind.
uint16_t klcpKeyValPutIoChannelRecords(uint8_t *buf, const IoChannelStatus *channels, int put);
uint16_t klcpKeyValPutSysErrorRecord(uint8_t *buf, const SysErrorStatus *errors, int put);
uint16_t klcpKeyValPutGsmInfoRecord(uint8_t *buf, const GsmInfoStatus *gsm, int put);

#endif
