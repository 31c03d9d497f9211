#pragma once
// The login side of the simulated unit: its login flag (loginActive in the image), which
// another tool may hold, the system settings a tool reads and writes (GET_SYSTEM,
// PUT_SYSTEM), the claims of the flag (CMD_START_CONFIG, PUT_SYSTEM with loginActive 1),
// its release at the end of a configuration session (CMD_STOP_CONFIG)
// and the temporary code a tool sends (CMD_SEND_TEMPPWD), reported on the control channel
// as "temppwd <hex of the 12 plain code bytes>".
#include "simunitdispatcher.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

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

    // A second tool tries to log in as tools do: only while the flag reads clear. False when
    // the flag was set.
    bool tryClaimAsOtherTool();
    // That tool logs out: its flag goes, unless the flag is no longer its claim's.
    bool letGoAsOtherTool();
    // That tool tries to log in every everyMs at a quiet moment (no frame of the unit's
    // other tool taken for quietMs) while the flag reads clear, and logs out holdMs after
    // each claim it got; 0 stops it (its standing claim let go).
    bool otherToolTries(int everyMs, int holdMs, int quietMs);
    // Each frame the unit takes: one that writes while that tool's claim stands is reported
    // "beside otheruser <type> <subtype>".
    void witness(const uint8_t *frame);

private:
    SimReplies systemSettings();
    SimReplies putSystem(const SimRequest &request);
    SimReplies startConfig();
    SimReplies stopConfig();
    SimReplies tempPasswd(const SimRequest &request);
    bool claimRefused() const { return nackClaims || otherToolHolds; }

    std::function<void(const QString &)> report;
    bool otherToolHolds = false;
    bool otherToolClaimed = false; // by tryClaimAsOtherTool, until the flag is seen clear
    bool otherClaimStands();
    void otherToolTurn();
    QTimer otherToolTimer;
    QElapsedTimer otherClaimAge;
    int otherToolHoldMs = 0;
    int otherToolQuietMs = 0;
    QElapsedTimer sinceFrame; // since the last frame the unit took (a search's aside)
    int pollsUntilRelease = -1;
};
