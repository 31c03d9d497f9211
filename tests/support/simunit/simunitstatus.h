#pragma once
// The status side of the simulated unit: it answers the all-status requests of an editing
// session, the 146-byte ALLSTAT_GET and the four key/value requests (channels, system
// errors, modem, counters), with values that change at every answer (simunitstatusvalues.h)
// and reports each answer on the control channel as "status <kind> <n>".
#include "simunitdispatcher.h"

#include <QString>

#include <functional>

class SimUnitStatus
{
public:
    explicit SimUnitStatus(std::function<void(const QString &)> report);

    void addHandlers(SimUnitDispatcher &dispatcher);

private:
    SimReplies answer(uint8_t kind);

    std::function<void(const QString &)> report;
    int answers = 0;
};
