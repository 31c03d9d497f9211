#pragma once
// The frames of one complete programming of a unit, in the order they go out: every
// settings group built from the store, CMD_PROG_SETTINGS, and for settings versions above 2
// the framing of CMD_START_SETTINGS and CMD_STOP_SETTINGS. A group frame that fails the
// packet check is left out and named.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace programmingframes {

constexpr int lastVersionWithoutSettingsCommands = 2;

struct Frames
{
    QList<QByteArray> frames;   // as they go to the unit
    QStringList leftOut;        // the critical text of each group frame left out
};

Frames complete(int settingsVersion);

} // namespace programmingframes
