/*
 * Collects the frames of a complete programming in sending order, and beside them the error texts
 * of the groups that could not be built. addGroup sorts each built frame into one list or the
 * other, so a failed group does not stop those after it. The caller has to look at leftOut to
 * learn that the frames are incomplete.
 */
#include "statemachine/programming/programmingframes.h"

#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "statemachine/editing/settingsframes.h"
#include "statemachine/requests/unitframes.h"

namespace programmingframes {

namespace {

void addGroup(Frames &out, const QByteArray &frame, const QString &errorText)
{
    if (frame.isEmpty())
        out.leftOut << errorText;
    else
        out.frames << frame;
}

} // namespace

Frames complete(int settingsVersion)
{
    Frames out;
    // The comparison is strict: version 2 gets neither the start nor the stop command, version 3
    // gets both.
    const bool framed = settingsVersion > lastVersionWithoutSettingsCommands;
    if (framed)
        out.frames << unitframes::command(CMD_START_SETTINGS);
    addGroup(out, settingsframes::system(), QStringLiteral("Error klcp system settings"));
    addGroup(out, settingsframes::ethernet(), QStringLiteral("Error klcp ethernet settings"));
    addGroup(out, settingsframes::server(), QStringLiteral("Error klcp server settings"));
    addGroup(out, settingsframes::gprs(), QStringLiteral("Error klcp gprs settings"));
    addGroup(out, settingsframes::gsm(), QStringLiteral("Error klcp gsm settings"));
    for (uint8_t list = 0; list < KLCP_CALLLIST_COUNT; ++list) {
        // Each half is a frame of its own, so one that fails is named by its entry range and the
        // other still goes in.
        for (const settingsframes::CallListHalf &half : settingsframes::callListHalves)
            addGroup(out, settingsframes::callList(list, half.first, half.last),
                     QStringLiteral("Error klcp callist settings nr= %1 begin= %2 end= %3")
                         .arg(list)
                         .arg(half.first)
                         .arg(half.last));
    }
    for (uint8_t channel = 0; channel < KLCP_IO_CHANNELS; ++channel)
        addGroup(out, settingsframes::ioChannel(channel),
                 QStringLiteral("Error klcp io settings chnr= %1").arg(channel));
    addGroup(out, settingsframes::sysInputs(), QStringLiteral("Error klcp sysInput settings"));
    addGroup(out, settingsframes::modem(), QStringLiteral("Error klcp modem settings"));
    const QByteArray program = unitframes::command(CMD_PROG_SETTINGS);
    // This command is checked like a group and can end up in leftOut; the start and stop commands
    // are appended untested.
    addGroup(out, settingsframes::checkedFrame(reinterpret_cast<const uint8_t *>(program.constData()), program.size()),
             QStringLiteral("Error klcp program settings"));
    if (framed)
        out.frames << unitframes::command(CMD_STOP_SETTINGS);
    return out;
}

} // namespace programmingframes
