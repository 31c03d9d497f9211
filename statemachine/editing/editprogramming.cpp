// Programming the staged settings into the unit. Settings versions above 2 take them between
// CMD_START_SETTINGS and CMD_STOP_SETTINGS; versions 1 and 2 store what they were sent on
// CMD_PROG_SETTINGS and restart on CMD_REBOOT. The programming engine sends them and says
// whether the unit took every frame in one clean pass; only then (and, for versions 1 and 2,
// once the restart went) is the result true. While
// it runs, the session's own requests wait, and nothing new is staged or imported: a change
// made now would be neither in this programming nor kept for the next. A programming that
// failed keeps its frames staged for another try, and the session stays with the unit. A
// unit can restart as another one under the same address, so each pass first asks for its
// fixed settings: a unit that is not the one read is written nothing, and the session ends.
// Staged system settings carry the login password: a pass that writes them also first asks
// for the unit's, and a unit that restarted with another one is written nothing either.
// Where the firmware gives them, the unit's counters follow the fixed settings: a unit that
// restarted since the login holds none of this session's, and the session ends unwritten as
// at a poll (on versions 3 to 5 a restart after a pass's closing command is by design, and
// ends only the login). Each pass reads the unit's login flag where the login may no longer
// be this session's (a session opened with the temporary code claimed none; a pass before
// may have freed the unit): another tool's stops the programming with nothing more written.
#include "statemachine/states/kleditsettings.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconstants.h"
#include "protocol/klcpcommand.h"
#include "session/sessionui.h"
#include "session/unitcounters.h"
#include "session/unitlogins.h"
#include "session/unitsession.h"
#include "settings/typedsettings.h"
#include "statemachine/editing/settingsframes.h"
#include "statemachine/login/unitcheck.h"
#include "statemachine/login/unitlogin.h"
#include "statemachine/programming/unitrestart.h"
#include "statemachine/requests/unitframes.h"
#include "statemachine/states/discoverklns.h"
#include "store/dbschema.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int lastVersionWithoutSettingsCommands = 2;
constexpr quint16 keySettingsChanged = 1009;
// More staged frames than this take the unit longer to store.
constexpr int manyStagedFrames = 9;
constexpr int macFilterSeconds = 15;
constexpr int macFilterSecondsManyStaged = 25;

using unitframes::isSettings;

bool isSystemPut(const QByteArray &frame)
{
    return isSettings(frame, PUT_SYSTEM);
}

} // namespace

int KL_EditSettings::settingsVersion() const
{
    const DiscoverKLNs *parent = discover();
    return parent ? parent->_schemaType : altSettingsGetSchemaType();
}

bool KL_EditSettings::refusedWhileProgramming(const char *what) const
{
    if (!_programming)
        return false;
    qCWarning(edset_d).noquote() << logPrefix(what) << "refused: a programming is under way";
    return true;
}

bool KL_EditSettings::changeRefused(const char *what) const
{
    if (refusedWhileProgramming(what))
        return true;
    // The unit restarts with what it stored and the session ends with it: a change now
    // would be lost without a word.
    if (_programmed) {
        qCWarning(edset_d).noquote() << logPrefix(what) << "refused: the unit was programmed and restarts";
        return true;
    }
    return false;
}

bool KL_EditSettings::startProgramSettings()
{
    // Once the unit took a programming it restarts: a second one (a double click) would only
    // meet a unit on its way down, and turn the success into a failure.
    if (changeRefused("startProgramSettings"))
        return false;
    // The unit may have restarted since its settings were read: each pass opens with the
    // write's checks (programmingFrameAnswered).
    const QList<QByteArray> checks = writeChecks();
    if (checks.isEmpty()) {
        qCCritical(edset_d).noquote() << logPrefix("startProgramSettings") << "Error! cannot build the checks";
        return false;
    }
    _programming = true;
    _programmingFailed = _failureShown = false;
    _programResult = false;
    if (_session)
        _session->lastProgrammingSucceeded = false;
    _programmingStaged = stagedSettingsLst.size();
    if (_programmingStaged > manyStagedFrames)
        _manyStaged = true;
    const bool framed = settingsVersion() > lastVersionWithoutSettingsCommands;
    QList<QByteArray> frames = checks;
    // The unit's system settings tell whose its login flag is: read where the session claimed
    // none, or where a pass may free the unit (its system settings carry the flag cleared; a
    // closing command that restarts it).
    if (claimedNothing() || framed || std::any_of(stagedSettingsLst.cbegin(), stagedSettingsLst.cend(), isSystemPut))
        frames << settingsframes::systemRequest();
    if (framed)
        frames << unitframes::command(CMD_START_SETTINGS);
    frames << stagedSettingsLst;
    frames << unitframes::command(framed ? CMD_STOP_SETTINGS : CMD_PROG_SETTINGS);
    _programmingFrames = frames;
    if (!framed)
        showStatus(tr("Program settings in flash ..."));
    qCDebug(edset_d).noquote() << logPrefix("startProgramSettings") << "staged=" << _programmingStaged
                               << "version=" << settingsVersion();
    _engine.setEndpoint(_klnBp);
    _engine.setChangesRecord(_session ? &_session->changesSentToUnit : nullptr);
    _engine.setClosingCheck(settingsframes::systemRequest());
    // A request of the session's own in flight is answered first: its answer must not meet
    // the programming's first frame. Commands asked for before go out first, in their order.
    if (_queue.awaiting() || _commands.waiting())
        _enginePending = true;
    else
        startEngine(false);
    return true;
}

QString KL_EditSettings::heldIfBrokenOff() const
{
    if (!_programming)
        return QString();
    if (_restart.running())
        return _restart.heldIfBrokenOff();
    // Still waiting for the answer to the session's own request: nothing of this programming
    // went out, but an earlier one's may have.
    return _enginePending ? ProgrammingEngine::heldBeforeAnyFrame(_session && _session->changesSentToUnit)
                          : _engine.heldIfBrokenOff();
}

void KL_EditSettings::startEngine(bool quietFirst)
{
    _enginePending = false;
    _engine.start(_programmingFrames, quietFirst);
}

bool KL_EditSettings::programSettingsInFlash()
{
    _programmed = true;
    // What the unit took is no longer staged.
    stagedSettingsLst = stagedSettingsLst.mid(_programmingStaged);
    _programmingStaged = 0;
    qCDebug(edset_d).noquote() << logPrefix("programSettingsInFlash") << "passes=" << _engine.passes()
                               << "still staged=" << stagedSettingsLst.size();
    if (settingsVersion() > lastVersionWithoutSettingsCommands) {
        programmingTaken();
        return true;
    }
    // The unit runs what it stored once restarted, before anything else is asked of it. Until
    // the restart is seen, the programming is under way and its result not yet true.
    UnitRestart::Unit unit;
    unit.identities = {_unitIdentity};
    unit.countersGiven = !oldFirmware();
    unit.loginHeld = [this] { return _session && _session->holdsLoginNow(macAddressText()); };
    unit.notRestartedShown = [this](const UnitCounters &now) {
        if (_session)
            _session->unitCountersRead(macAddressText(), &now);
    };
    unit.lastRead = _lastCounters;
    _restart.start(
        _klnBp, unit,
        [this](bool seen) {
            showStatus(_restart.wentText());
            if (!seen && _session)
                _session->restartNotSeen(macAddressText(), _restart.wentAt(), _restart.notKnownText());
            programmingTaken();
        },
        [this](const QString &why) { restartNotSent(why); });
    showStatus(UnitRestart::checkText());
    return true;
}

void KL_EditSettings::programmingTaken()
{
    _programming = false;
    _programResult = true;
    if (_session) {
        _session->lastProgrammingSucceeded = true;
        _session->setMacFilter(macAddressText(), _manyStaged ? macFilterSecondsManyStaged : macFilterSeconds);
        // The unit list was emptied for the unit's restart: its check ends this session and
        // looks for the unit again. A check that ran before the programming left no timer.
        _session->startCheckDialersTmr();
    }
    if (!_queue.awaiting())
        sendMessage(nullptr, 0, true);
}

void KL_EditSettings::restartNotSent(const QString &why)
{
    _programming = false;
    _programResult = false;
    // The unit holds what it took and is not expected back; it did not restart, so the login
    // it holds is still this session's: the session's end lets it go.
    _restartMissed = true;
    if (_session)
        _session->rediscoverMac.clear();
    const QString text = unitrestart::notRestarted(why);
    if (_mainWnd)
        _mainWnd->statusMessage(text, true, true);
    endSessionSaying(text);
}

void KL_EditSettings::flagClearNotTakenBeforeClosing()
{
    // Settings versions 3 to 5 take what a programming sends only on its closing command: one
    // broken off before it holds its old values, its login flag among them.
    if (_session && settingsVersion() > lastVersionWithoutSettingsCommands && !_engine.closingSent())
        _session->loginFlagClearNotTaken(macAddressText());
}

void KL_EditSettings::programmingEnded(const QString &why)
{
    flagClearNotTakenBeforeClosing();
    _programming = false;
    _programmingFailed = true;
    _programResult = false;
    _programmingStaged = 0;
    qCCritical(edset_d).noquote() << logPrefix("programmingFailed") << why << "staged=" << stagedSettingsLst.size();
    // No unit is expected back: the session stays with this one.
    if (_session)
        _session->rediscoverMac.clear();
    if (_mainWnd)
        _mainWnd->statusMessage(why, true, true);
    _failureShown = true;
    if (!_unitChanged && !_queue.awaiting())
        sendMessage(nullptr, 0, true);
}

void KL_EditSettings::programmingFrameAnswered(const QByteArray &frame, const uint8_t *reply)
{
    if (isSettings(frame, GET_FIXED)) {
        const QString changed = unitcheck::confirm(_klnBp, reply, _unitIdentity);
        if (!changed.isEmpty())
            unitChanged(changed);
    } else if (unitcounters::isRequest(unitframes::plainOf(frame))) {
        // After an earlier pass's closing command a unit of settings version 3 to 5 may have
        // stored and restarted by design, which ends the login: the pass then goes only on a
        // flag that reads clear. Versions 1 and 2 restart only when told.
        if (!_engine.closingSent() || settingsVersion() <= lastVersionWithoutSettingsCommands)
            countersRcvd(reply);
        else
            closingRestartRead(reply);
    } else if (isSettings(frame, GET_SYSTEM)) {
        const bool flagClear = unitidentity::loginFlagClear(reply);
        // The unit read, with a setting of its own changed: it still holds the login.
        if (!flagClear && claimedNothing())
            otherUserHoldsUnit();
        else if (!holdsPasswordOfSession(reply))
            unitChanged(QStringLiteral("pwdLogin changed"), true);
        else if (const QString changed = systemChanges(reply); !changed.isEmpty())
            unitChanged(changed, true);
        else if (!flagClear && !flagIsOwn(reply))
            otherUserHoldsUnit();
        else if (flagClear)
            flagFoundClear(reply);
    }
}

QString KL_EditSettings::systemChanges(const uint8_t *systemReply) const
{
    // The password is compared by holdsPasswordOfSession; the login flag and the unit's
    // own note of changed settings are the unit's to set.
    static const uint16_t unitsOwn[] = {keyPwdLogin, keyLoginActive, keySettingsChanged};
    const unitidentity::Identity now = unitidentity::values(systemReply);
    if (now.isEmpty())
        return QStringLiteral("its system settings cannot be read");
    QList<unitidentity::Identity> staged;
    for (const QByteArray &frame : _programmingFrames) {
        const QByteArray plain = unitframes::plainOf(frame);
        if (isSystemPut(frame))
            staged << unitidentity::values(reinterpret_cast<const uint8_t *>(plain.constData()));
    }
    QStringList changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (std::find(std::begin(unitsOwn), std::end(unitsOwn), it.key()) != std::end(unitsOwn)
            || !_systemRead.contains(it.key()))
            continue;
        const QString &read = _systemRead.value(it.key()).value;
        const bool carried = std::any_of(staged.cbegin(), staged.cend(), [&it](const unitidentity::Identity &put) {
            return put.value(it.key()).value == it->value && put.contains(it.key());
        });
        if (it->value != read && !carried)
            changed << QStringLiteral("%1 %2, now %3").arg(it->name, read, it->value);
    }
    return changed.join(QStringLiteral("; "));
}

bool KL_EditSettings::holdsPasswordOfSession(const uint8_t *systemReply) const
{
    QString now;
    if (!unitidentity::loginPassword(systemReply, &now))
        return false;
    if (now == _unitPassword)
        return true;
    // A pass voided after the unit took the staged system settings left it their password.
    for (const QByteArray &frame : _programmingFrames) {
        QString staged;
        const QByteArray plain = unitframes::plainOf(frame);
        if (isSystemPut(frame) && unitidentity::loginPassword(reinterpret_cast<const uint8_t *>(plain.constData()), &staged)
            && staged == now)
            return true;
    }
    return false;
}

void KL_EditSettings::closingRestartRead(const uint8_t *reply)
{
    if (!_session)
        return;
    UnitCounters now;
    const bool told = unitcounters::fromReply(reply, unitcounters::nowMs(), &now);
    _session->closingCountersRead(macAddressText(), told ? &now : nullptr);
}

void KL_EditSettings::flagFoundClear(const uint8_t *systemReply)
{
    // Freed by a frame of this programming's: the unit holds no login of this Tarn.
    if (!claimedNothing() && _session)
        _session->loginFlagCleared(macAddressText());
    // The pass writes on the flag read clear right now, as a road that claims nothing does.
    unitcheck::flagReadClear(_klnBp, systemReply);
}

bool KL_EditSettings::flagIsOwn(const uint8_t *systemReply) const
{
    if (claimedNothing())
        return false;
    // Told to restart and not known to have: the pass goes on to its first write, which the
    // gate holds back until a reading of the counters tells.
    if (_session->holdsLoginNow(macAddressText()) || _session->restartUnconfirmed(macAddressText()))
        return true;
    // A frame of the programming's that clears the flag went out unanswered: the unit tells
    // whether it took it. Still holding what was read where that frame changed a setting, it
    // did not, and the flag is this Tarn's; anything else leaves the flag another tool's.
    const unitidentity::Identity now = unitidentity::values(systemReply);
    bool changes = false;
    for (const QByteArray &frame : _programmingFrames) {
        const QByteArray plain = unitframes::plainOf(frame);
        if (!isSystemPut(frame))
            continue;
        const unitidentity::Identity put = unitidentity::values(reinterpret_cast<const uint8_t *>(plain.constData()));
        for (auto it = put.cbegin(); it != put.cend(); ++it) {
            if (it.key() == keyLoginActive || !_systemRead.contains(it.key())
                || _systemRead.value(it.key()).value == it->value)
                continue;
            changes = true;
            if (now.value(it.key()).value != _systemRead.value(it.key()).value)
                return false;
        }
    }
    if (!changes)
        return false;
    _session->loginFlagClearNotTaken(macAddressText());
    return true;
}

bool KL_EditSettings::claimedNothing() const
{
    return !_session || !_session->holdsLoginOf(_session->selectedMac);
}

void KL_EditSettings::unitChanged(const QString &what, bool stillClaimed)
{
    _unitChanged = true;
    _unitStillClaimed = stillClaimed;
    _identityCheck = false;
    refuseProgrammingAndEnd(unitidentity::refusal(what));
}

void KL_EditSettings::otherUserHoldsUnit()
{
    qCWarning(edset_d).noquote() << logPrefix("otherUserHoldsUnit")
                                 << "another user holds the unit's login: the programming is refused";
    if (_klnBp)
        _klnBp->writeGate.revoke("another user holds the unit's login");
    clearQueue();
    // What an earlier pass of this programming may have left in the unit.
    const QString held = _session && _session->changesSentToUnit ? heldIfBrokenOff() : QString();
    if (_session) {
        _session->otherUserLoggedIn = true;
        // The flag is another tool's: nothing of this Tarn's is let go at the session's end.
        _session->loginFlagCleared(macAddressText());
    }
    refuseProgrammingAndEnd(held.isEmpty()
                                ? tr("Other user logged in ...: the programming is refused, nothing was written")
                                : tr("Other user logged in ...: the programming stopped; %1").arg(held));
}

void KL_EditSettings::endSessionSaying(const QString &why)
{
    postStartNewDiscover();
    // Shown again once the machine is back at the unit list, whose own status would hide it.
    QTimer::singleShot(0, this, [this, why] {
        if (_mainWnd)
            _mainWnd->statusMessage(why, true, false);
    });
}

void KL_EditSettings::refuseProgrammingAndEnd(const QString &why)
{
    _engine.stop();
    programmingEnded(why);
    endSessionSaying(why);
}
