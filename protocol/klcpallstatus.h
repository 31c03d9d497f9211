// The 146-byte all-status packet (ALLSTAT_GET / ALLSTAT_PUT): the state of the eight io
// channels, the twelve system errors and the modem's identity.
//
//   8 + 7c   channel c: chNr, mode, value (2), status, upperStatus, lowerStatus
//   64 + 2e  error e: id (0 to 127), active (0 or 1)
//   88       antennaLevel
//   89       imei (18), 107 cimi (18), 125 swversion (20)
//   145      checksum
#ifndef TARN_PROTOCOL_KLCPALLSTATUS_H
#define TARN_PROTOCOL_KLCPALLSTATUS_H

#include "protocol/klcpstatusrecords.h"

#include <stdint.h>

#define KLCP_ALL_STATUS_SIZE 146u

// Builds the packet from the records (a null record travels as zeros); put chooses
// ALLSTAT_PUT over ALLSTAT_GET. Returns 146.
uint16_t klcpPutAllStatus(uint8_t *buf, const IoChannelStatus *channels,
                          const SysErrorStatus *errors, const GsmInfoStatus *gsm, int put);

// With all three records: fills them from a 146-byte packet (nrPulse and network left as
// they were, provider emptied, ipAddress 0, texts NUL-terminated); a packet of another
// length is refused with -1 and nothing is written. With any record missing the body is
// read as key/value pairs into the status area (klcpKeyValGetStatus). Returns 0 or the
// negative result of the refused read.
int klcpGetAllStatus(IoChannelStatus *channels, SysErrorStatus *errors, GsmInfoStatus *gsm,
                     uint8_t *pkt);

#endif
