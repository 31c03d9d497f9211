// In-memory records of a unit's run-time status, as the all-status messages carry them.
#ifndef TARN_PROTOCOL_KLCPSTATUSRECORDS_H
#define TARN_PROTOCOL_KLCPSTATUSRECORDS_H

#include <stdint.h>

#define KLCP_IO_CHANNELS 8u
#define KLCP_SYS_ERRORS 12u

// The status of one io channel.
struct IoChannelStatus {
    uint8_t chNr;
    uint8_t mode;
    uint8_t status;
    uint16_t value;
    uint32_t nrPulse;
    uint8_t upperStatus;
    uint8_t lowerStatus;
};

// One byte per system error: bits 0 to 6 the error id, bit 7 set while active. Byte 0 is
// power fail (id 90), bytes 1 to 11 the errors 100, 101, 107, 102, 103, 104, 105, 106,
// 108, 109, 110.
#define SYS_ERROR_ID_MASK 0x7Fu
#define SYS_ERROR_ACTIVE 0x80u
struct SysErrorStatus {
    uint8_t error[KLCP_SYS_ERRORS];
};

// The modem's identity. imei, cimi and swversion lie back to back (56 bytes), as the
// 146-byte all-status packet carries them.
#define GSM_IMEI_SIZE 18u
#define GSM_CIMI_SIZE 18u
#define GSM_SWVERSION_SIZE 20u
#define GSM_PROVIDER_SIZE 16u
struct GsmInfoStatus {
    char imei[GSM_IMEI_SIZE];
    char cimi[GSM_CIMI_SIZE];
    char swversion[GSM_SWVERSION_SIZE];
    uint8_t antennaLevel;
    char provider[GSM_PROVIDER_SIZE];
    uint32_t ipAddress;
    uint8_t network;
};

#ifdef __cplusplus
static_assert(sizeof(SysErrorStatus) == 12, "SysErrorStatus is 12 bytes");
#endif

#endif
