#pragma once
// The programming side of the simulated unit: it takes every settings PUT frame (beside
// PUT_SYSTEM, which the login side takes) into its image as pending values and acknowledges
// it; CMD_START_SETTINGS and CMD_STOP_SETTINGS frame a settings session, and
// CMD_STOP_SETTINGS or CMD_PROG_SETTINGS (answered RESP_ACK_PROG_SETTINGS) store what came.
// PUT_FIXED writes the fixed settings it allows and is answered RESP_ACK_PUT_FIXED.
// CMD_REBOOT gets no answer (or RESP_ACK when told so): the unit is silent for the reboot
// time, drops what it was sent but did not store, and then answers again, discovery
// included. Told so, the unit also goes down right after it answered CMD_STOP_SETTINGS, as
// a unit that restarts with what it stored.
//
// Reports: "stored <n>" when pending values are stored (n: PUT frames taken since the last
// store), "reboot <ms>" (a restart) or "powercut <ms>" when the unit goes down and "rebooted" when it answers again.
#include "simunitdispatcher.h"

#include <QObject>
#include <QString>

#include <functional>

class SimUnit;

class SimUnitProgram : public QObject
{
    Q_OBJECT

public:
    SimUnitProgram(SimUnit &unit, std::function<void(const QString &)> report, QObject *parent = nullptr);

    void addHandlers(SimUnitDispatcher &dispatcher);

    // The silence of a reboot, in ms.
    int rebootMs = 1000;
    // CMD_REBOOT is acknowledged before the unit goes down.
    bool ackReboot = false;
    // CMD_STOP_SETTINGS is followed by a reboot, once its answer is out.
    bool rebootAfterStop = false;
    // Goes down as on CMD_REBOOT, or as a power cut takes it; its counters tell which once
    // it is back (restarted).
    void reboot(bool powerCut = false, int reason = 2 /* simstatus::ResetProgram */);
    // Told as the unit starts again: a power cut, or a reset of that reason.
    std::function<void(bool powerCut, int reason)> restarted;

private:
    SimReplies putSettings(const SimRequest &request);
    SimReplies putFixed(const SimRequest &request);
    SimReplies store(uint8_t ackCode);
    SimReplies rebootCommand();

    SimUnit &unit;
    std::function<void(const QString &)> report;
    int takenSinceStore = 0;
};
