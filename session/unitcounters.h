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
    qint64 readAtMs = 0;                       // when Tarn read them (nowMs())
};

namespace unitcounters {

// The counters an ALLSTAT_COUNTERS_GET answer (validated, unscrambled) carries, read at
// readAtMs; false when it lacks one of them or cannot be read through: such an answer
// cannot tell whether the unit restarted.
bool fromReply(const uint8_t *reply, qint64 readAtMs, UnitCounters *counters);

// What two readings tell of a restart between them.
enum class Evidence {
    Restarted,    // a count grew or went back, or the minutes went back or grew less than the time allows
    NotRestarted, // the counts unchanged, the minutes grown at least with the time between the readings
    CannotTell,   // no answer, one that cannot be read, or one that may answer an earlier request
};

// What the unit's counters say of a restart between the readings; now is null for an answer
// that cannot tell. Minutes grown beyond the clock are no restart: the unit's clock may run
// fast, and nothing but a restart sets the minutes back.
Evidence between(const UnitCounters &then, const UnitCounters *now);

// Milliseconds since the machine's start, the time it slept included (a laptop's suspend
// must not look like minutes the unit counted too many), for stamping the readings.
qint64 nowMs();

// The ALLSTAT_COUNTERS_GET request (as built: scrambled where the protocol scrambles); empty
// when it cannot be built.
QByteArray request();
// Whether the packet (validated, unscrambled) is an answer with the counters.
bool isReply(const uint8_t *reply);
// Whether the frame (unscrambled) is that request.
bool isRequest(const QByteArray &plain);

} // namespace unitcounters
