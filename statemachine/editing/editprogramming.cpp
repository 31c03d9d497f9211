// Programming the staged settings into the unit. Settings versions above 2 take them between
// CMD_START_SETTINGS and CMD_STOP_SETTINGS; versions 1 and 2 store what they were sent on
// CMD_PROG_SETTINGS and restart on CMD_REBOOT.
#include "statemachine/states/kleditsettings.h"

#include "frame/tarnconstants.h"
#include "protocol/klcpcommand.h"
#include "session/unitsession.h"
#include "settings/typedsettings.h"
#include "statemachine/states/discoverklns.h"
#include "store/dbschema.h"

namespace {

constexpr int lastVersionWithoutSettingsCommands = 2;
// More staged frames than this take the unit longer to store.
constexpr int manyStagedFrames = 9;
constexpr int macFilterSeconds = 15;
constexpr int macFilterSecondsManyStaged = 25;

QByteArray command(uint8_t code)
{
    uint8_t buf[KLCP_COMMAND_SIZE];
    const uint16_t len = klcpBuildCommand(buf, code);
    return QByteArray(reinterpret_cast<const char *>(buf), len);
}

} // namespace

int KL_EditSettings::settingsVersion() const
{
    const DiscoverKLNs *parent = discover();
    return parent ? parent->_schemaType : altSettingsGetSchemaType();
}

bool KL_EditSettings::startProgramSettings()
{
    _programming = true;
    _flashStepDone = false;
    const bool framed = settingsVersion() > lastVersionWithoutSettingsCommands;
    if (framed)
        _queue.append(command(CMD_START_SETTINGS));
    for (const QByteArray &frame : stagedSettingsLst)
        _queue.append(frame);
    if (stagedSettingsLst.size() > manyStagedFrames)
        _manyStaged = true;
    if (framed)
        _queue.append(command(CMD_STOP_SETTINGS));
    qCDebug(edset_d).noquote() << logPrefix("startProgramSettings") << "staged=" << stagedSettingsLst.size()
                               << "version=" << settingsVersion();
    sendMessage(nullptr, 0, true);
    return true;
}

bool KL_EditSettings::programSettingsInFlash()
{
    _flashStepDone = true;
    if (_session)
        _session->setMacFilter(macAddressText(), _manyStaged ? macFilterSecondsManyStaged : macFilterSeconds);
    if (settingsVersion() > lastVersionWithoutSettingsCommands) {
        _programResult = true;
    } else {
        _packetLen = klcpBuildCommand(_packet, CMD_PROG_SETTINGS);
        sendMessage(_packet, _packetLen, false);
        _programResult = false;
        showStatus(tr("Program settings in flash ..."));
        // Goes out once the unit has acknowledged the programming.
        _packetLen = klcpBuildCommand(_packet, CMD_REBOOT);
        sendMessage(_packet, _packetLen, false);
    }
    _programmed = true;
    qCDebug(edset_d).noquote() << logPrefix("programSettingsInFlash") << "result=" << _programResult;
    return true;
}
