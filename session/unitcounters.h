#pragma once
// The unit's status counters that tell its restarts: the power failures and the resets by
// each reason, which only grow, and the minutes since its start, which begin again at 0. A
// login this Tarn claimed and saw acknowledged stays its own while the unit has not
// restarted since: another tool finds the flag set and does not claim it.
#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <cstdint>

struct UnitCounters
{
    quint32 powerFailures = 0;                 // 4002
    std::array<quint32, 8> resetsByReason{};   // 5003 to 5010
    quint32 minutesSinceStart = 0;             // 7001
    qint64 readAtMs = 0;                       // when Tarn read them (monotonic clock)
};

namespace unitcounters {

// The counters an ALLSTAT_COUNTERS_GET answer (validated, unscrambled) carries, read at
// readAtMs; false when it lacks one of them or cannot be read through: such an answer
// cannot tell whether the unit restarted.
bool fromReply(const uint8_t *reply, qint64 readAtMs, UnitCounters *counters);

// Whether the unit restarted between the two readings: the counts unchanged and the
// minutes grown with the clock (by no more than the time between the readings allows) say
// it did not; anything else says it did, or cannot rule it out.
bool restartedBetween(const UnitCounters &then, const UnitCounters &now);

// Milliseconds of the monotonic clock the readings are stamped with.
qint64 nowMs();

// The ALLSTAT_COUNTERS_GET request (as built: scrambled where the protocol scrambles); empty
// when it cannot be built.
QByteArray request();
// Whether the frame (unscrambled) is that request.
bool isRequest(const QByteArray &plain);

} // namespace unitcounters
