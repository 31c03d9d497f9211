#pragma once
// What the web routes read of the editing session with the selected unit, beside the
// settings in the store (the status records of the unit's last all-status reply: units
// whose firmware is older than 1.2.0 report their status only that way; the result of the
// last programming), and what they ask of it. The editing state implements it.
#include "protocol/klcpstatusrecords.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

class EditingSession
{
public:
    virtual ~EditingSession() = default;

    // The system inputs, the KLCP_IO_CHANNELS channel records and the modem record of the
    // last all-status reply; all zero until one has arrived.
    virtual const SysErrorStatus &rawSysErrors() const = 0;
    virtual const IoChannelStatus *rawIoStatus() const = 0;
    virtual const GsmInfoStatus &rawGsmStatus() const = 0;

    // 1 once the unit has programmed the staged settings, else 0.
    virtual quint8 programResultFlag() const = 0;

    // What the web routes ask of the session (the editing state's operations). The appliers
    // take a group's JSON object and return false, with nothing written or staged, when
    // they refuse it. A session that only reports refuses every operation.
    virtual bool setFixed(const QByteArray &) { return false; }
    virtual bool setSystem(const QByteArray &, bool /*keepChanged*/) { return false; }
    virtual bool setEthernet(const QByteArray &) { return false; }
    virtual bool setServer(const QByteArray &) { return false; }
    virtual bool setGprs(const QByteArray &) { return false; }
    virtual bool setGsm(const QByteArray &) { return false; }
    virtual bool setCallList(const QByteArray &) { return false; }
    virtual bool setIoChannel(const QByteArray &) { return false; }
    virtual bool setIoChannelDeltaT(const QByteArray &) { return false; }
    virtual bool setSysInputs(const QByteArray &) { return false; }
    virtual bool setModem(const QByteArray &) { return false; }
    virtual bool resetToFactory() { return false; }
    // Commands go out in the order asked, while the session holds the unit; false when one
    // is refused before anything is queued (a programming is under way, or the unit took
    // one and restarts).
    virtual bool sendCliCommand(const QString &) { return false; }
    virtual bool setOutput(quint8 /*output*/, quint8 /*value*/) { return false; }
    virtual bool resetPulseCounters() { return false; }
    // What became of the command queued last: `done` gets true once the unit answered it,
    // false when the session dropped it unanswered (it ended first).
    virtual void whenLastCommandDone(const std::function<void(bool reached)> &done) { done(false); }
    virtual bool busy() { return false; }
    virtual bool startProgramSettings() { return false; }
    // True from startProgramSettings until the unit took the programming or it failed; then
    // programmingFailed stays true, with the frames still staged, until the next one starts.
    virtual bool programmingUnderWay() const { return false; }
    virtual bool programmingFailed() const { return false; }
    // What the unit may hold if the programming under way were broken off now, as a
    // sentence; empty when none is under way.
    virtual QString heldIfBrokenOff() const { return QString(); }
    // True once the unit took the programming: it restarts with what it stored, and the
    // session takes no more changes.
    virtual bool programmed() const { return false; }
    virtual void importSettings(const QString &) {}
    virtual bool lastImportSucceeded() const { return false; }
    // Why the last import was not taken over; empty after one that was.
    virtual QString lastImportProblem() const { return QString(); }
    // The settings image the store works on: the unit's, or the last import's copy. The
    // import check opens it again after reading the chosen file. Empty when not known.
    virtual QString imageInUse() const { return QString(); }
};
