#pragma once
// The run-time status the simulated unit reports at its n-th status answer (n counts from
// 1 over every status request it answers). The values change from one answer to the next,
// so a test that knows n can tell which answer a tool took. Shared by the simulated unit
// and the tests.
#include "protocol/klcpstatusrecords.h"

#include <cstdint>
#include <cstdio>

namespace simstatus {

// The error ids of the twelve system-error bytes, in their order.
constexpr uint8_t errorIds[KLCP_SYS_ERRORS] = {90, 100, 101, 107, 102, 103, 104, 105, 106, 108, 109, 110};

// Counter keys of ALLSTAT_COUNTERS in their order, with their sizes.
struct Counter
{
    uint16_t key;
    uint8_t size;
};
constexpr Counter counters[] = {{4002, 4}, {4004, 1}, {4003, 1}, {5001, 1}, {5002, 1}, {5003, 4}, {5004, 4},
                                {5005, 4}, {5006, 4}, {5007, 4}, {5008, 4}, {5009, 4}, {5010, 4}, {7001, 4}};
constexpr int counterCount = int(sizeof counters / sizeof counters[0]);

inline IoChannelStatus channel(int n, int c)
{
    IoChannelStatus status{};
    status.chNr = uint8_t(c);
    status.mode = uint8_t((n + c) % 14);
    status.status = uint8_t((n + c) % 5);
    status.value = uint16_t(100 * n + c);
    status.nrPulse = uint32_t(1000 * n + c);
    status.upperStatus = uint8_t(n % 2);
    status.lowerStatus = uint8_t((n + 1) % 2);
    return status;
}

inline SysErrorStatus errors(int n)
{
    SysErrorStatus errors{};
    for (unsigned e = 0; e < KLCP_SYS_ERRORS; ++e)
        errors.error[e] = uint8_t(errorIds[e] | ((n + int(e)) % 3 == 0 ? SYS_ERROR_ACTIVE : 0));
    return errors;
}

inline GsmInfoStatus gsm(int n)
{
    GsmInfoStatus info{};
    const unsigned number = unsigned(n) % 10000000u;
    snprintf(info.imei, sizeof info.imei, "35600000%07u", number);
    snprintf(info.cimi, sizeof info.cimi, "20408000%07u", number);
    snprintf(info.swversion, sizeof info.swversion, "SIMMODEM %07u", number);
    info.antennaLevel = uint8_t(n % 32);
    snprintf(info.provider, sizeof info.provider, "SIMNET %u", number % 10u);
    info.ipAddress = uint32_t(0x7F000000u + uint32_t(n));
    info.network = uint8_t(n % 3);
    return info;
}

// What the unit's counters hold in one run of its firmware: the power failures and the
// resets by each reason only grow, at each restart; the minutes count from the start.
struct RunCounters
{
    uint32_t powerFailures = 3;
    uint32_t resets[8] = {1, 2, 3, 4, 5, 6, 7, 8}; // 5003 to 5010
    uint8_t lastReason = 2;
    uint8_t currentReason = 2;
    uint32_t minutes = 0;
};

// The reasons of a restart, as the reset counters 5003 to 5010 count them.
enum ResetReason { ResetButton = 0, ResetPeriodic, ResetProgram, ResetCliCmd, ResetSwUpdate };

// The value of counter i (0 to counterCount - 1) in that run, cut to its size.
inline uint32_t counter(const RunCounters &run, int i)
{
    const uint16_t key = counters[i].key;
    switch (key) {
    case 4002:
        return run.powerFailures;
    case 4003:
    case 4004:
        return 1;
    case 5001:
        return run.lastReason;
    case 5002:
        return run.currentReason;
    case 7001:
        return run.minutes;
    default:
        return key >= 5003 && key <= 5010 ? run.resets[key - 5003] : 0;
    }
}

} // namespace simstatus
