// Programming the staged settings into the unit. Settings versions above 2 take them between
// CMD_START_SETTINGS and CMD_STOP_SETTINGS; versions 1 and 2 store what they were sent on
// CMD_PROG_SETTINGS and restart on CMD_REBOOT. The unit keeps a programming only once it
// has answered its closing command (CMD_STOP_SETTINGS, CMD_PROG_SETTINGS), so that command
// goes out only when every frame before it was taken; a frame refused again and again ends
// the programming before it, and the changes stay staged for another try.
#include "statemachine/states/kleditsettings.h"

#include "frame/tarnconstants.h"
#include "protocol/klcpcommand.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
#include "settings/typedsettings.h"
#include "statemachine/programming/programmingframes.h"
#include "statemachine/states/discoverklns.h"
#include "store/dbschema.h"

namespace {

constexpr int lastVersionWithoutSettingsCommands = 2;
// More staged frames than this take the unit longer to store.
constexpr int manyStagedFrames = 9;
constexpr int macFilterSeconds = 15;
constexpr int macFilterSecondsManyStaged = 25;

} // namespace

int KL_EditSettings::settingsVersion() const
{
    const DiscoverKLNs *parent = discover();
    return parent ? parent->_schemaType : altSettingsGetSchemaType();
}

bool KL_EditSettings::startProgramSettings()
{
    if (_programming) {
        qCWarning(edset_d).noquote() << logPrefix("startProgramSettings") << "a programming is under way";
        return false;
    }
    _programming = true;
    _programResult = false;
    _programmingStaged = stagedSettingsLst.size();
    if (_programmingStaged > manyStagedFrames)
        _manyStaged = true;
    const bool framed = settingsVersion() > lastVersionWithoutSettingsCommands;
    if (framed)
        _queue.append(programmingframes::command(CMD_START_SETTINGS), true);
    for (const QByteArray &frame : stagedSettingsLst)
        _queue.append(frame, true);
    _queue.append(programmingframes::command(framed ? CMD_STOP_SETTINGS : CMD_PROG_SETTINGS), true);
    if (!framed)
        showStatus(tr("Program settings in flash ..."));
    qCDebug(edset_d).noquote() << logPrefix("startProgramSettings") << "staged=" << _programmingStaged
                               << "version=" << settingsVersion();
    if (!_queue.awaiting())
        sendMessage(nullptr, 0, true);
    return true;
}

void KL_EditSettings::frameRefused(bool programmingFrame, const QByteArray &frame)
{
    if (++_nackCount > maxNacks) {
        if (programmingFrame) {
            _nackCount = 0;
            programmingFailed(tr("Programming failed: the dialer refused %1").arg(programmingframes::frameName(frame)));
            return;
        }
        postStartNewDiscover();
    }
    // Asked again before anything behind it: the unit takes the frames in their order.
    _queue.retryInPlace();
}

void KL_EditSettings::closingCommandAnswered(uint8_t code, const QByteArray &frame)
{
    const bool framed = settingsVersion() > lastVersionWithoutSettingsCommands;
    if (!programmingframes::isCommand(frame, framed ? CMD_STOP_SETTINGS : CMD_PROG_SETTINGS))
        return;
    if (code == (framed ? RESP_ACK : RESP_ACK_PROG_SETTINGS))
        programSettingsInFlash();
    else
        programmingFailed(tr("Programming failed: the dialer did not confirm %1").arg(programmingframes::frameName(frame)));
}

bool KL_EditSettings::programSettingsInFlash()
{
    _programming = false;
    _programmed = true;
    _programResult = true;
    // What the unit took is no longer staged; what was staged meanwhile waits for the next.
    stagedSettingsLst = stagedSettingsLst.mid(_programmingStaged);
    _programmingStaged = 0;
    if (_session)
        _session->setMacFilter(macAddressText(), _manyStaged ? macFilterSecondsManyStaged : macFilterSeconds);
    if (settingsVersion() <= lastVersionWithoutSettingsCommands) {
        showStatus(tr("The dialer is restarting ..."));
        // The unit restarts with what it stored, before anything else is asked of it.
        _queue.prepend(programmingframes::command(CMD_REBOOT));
    }
    qCDebug(edset_d).noquote() << logPrefix("programSettingsInFlash") << "result=" << _programResult
                               << "still staged=" << stagedSettingsLst.size();
    return true;
}

void KL_EditSettings::programmingFailed(const QString &why)
{
    _programming = false;
    _programResult = false;
    _programmingStaged = 0;
    // Nothing after the refused frame may reach the unit, least of all the closing command.
    _queue.dropProgramming();
    qCCritical(edset_d).noquote() << logPrefix("programmingFailed") << why << "staged=" << stagedSettingsLst.size();
    if (_mainWnd)
        _mainWnd->statusMessage(why, true, true);
}
