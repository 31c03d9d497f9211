#pragma once
// The login side of the simulated unit: its login flag (loginActive in the image), which
// another tool may hold, the system settings a tool reads and writes (GET_SYSTEM,
// PUT_SYSTEM), the claims of the flag (CMD_START_CONFIG, PUT_SYSTEM with loginActive 1),
// its release at the end of a configuration session (CMD_STOP_CONFIG)
// and the temporary code a tool sends (CMD_SEND_TEMPPWD), reported on the control channel
// as "temppwd <hex of the 12 plain code bytes>".
#include "simunitdispatcher.h"

#include <QString>

#include <functional>

class SimUnitLogin
{
public:
    explicit SimUnitLogin(std::function<void(const QString &)> report);

    void addHandlers(SimUnitDispatcher &dispatcher);

    // Another tool holds the login flag; it lets go after answering `polls` more GET_SYSTEM
    // requests with the flag set (-1: not until released).
    bool holdByOtherTool(int polls);
    bool releaseOtherTool();
    // Another tool's claim as a unit meets it: the flag is set, and nothing marks whose it is.
    bool claimAsOtherTool();
    // Claims are refused with RESP_NACK (else acknowledged while no other tool holds the flag).
    bool nackClaims = false;

private:
    SimReplies systemSettings();
    SimReplies putSystem(const SimRequest &request);
    SimReplies startConfig();
    SimReplies stopConfig();
    SimReplies tempPasswd(const SimRequest &request);
    bool claimRefused() const { return nackClaims || otherToolHolds; }

    std::function<void(const QString &)> report;
    bool otherToolHolds = false;
    int pollsUntilRelease = -1;
};
