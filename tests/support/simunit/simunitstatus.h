#pragma once
// The status side of the simulated unit: it answers the all-status requests of an editing
// session, the 146-byte ALLSTAT_GET and the four key/value requests (channels, system
// errors, modem), with values that change at every answer (simunitstatusvalues.h), and the
// counters, which change as a unit's do: at a restart (restarted) and with the minutes since
// its start. Each answer is reported on the control channel as "status <kind> <n>".
#include "simunitdispatcher.h"
#include "simunitstatusvalues.h"

#include <QElapsedTimer>

#include <QString>

#include <functional>

class SimUnitStatus
{
public:
    explicit SimUnitStatus(std::function<void(const QString &)> report);

    void addHandlers(SimUnitDispatcher &dispatcher);
    // The unit starts again: a power cut (powerCut) or a reset of that reason.
    void restarted(bool powerCut, simstatus::ResetReason reason = simstatus::ResetProgram);
    // The unit has run for this many minutes since its start (the clock goes on from there).
    void setMinutesSinceStart(uint32_t minutes);
    // The next counters answer lacks the pair of this key: it cannot be read through.
    void leaveOutOnce(uint16_t key);
    const simstatus::RunCounters &counters();

private:
    SimReplies answer(uint8_t kind);

    std::function<void(const QString &)> report;
    int answers = 0;
    simstatus::RunCounters run;
    QElapsedTimer sinceStart;
    uint32_t minutesAtStart = 0;
    uint16_t leftOutOnce = 0;
};
