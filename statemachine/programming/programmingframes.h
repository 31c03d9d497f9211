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

// A TP_COMMAND frame.
QByteArray command(uint8_t code);

// The frame as the protocol reads it (unscrambled when the protocol scrambles).
QByteArray plainOf(const QByteArray &frame);

// True when the frame (as sent, scrambled when the protocol scrambles) is the TP_COMMAND
// with that code.
bool isCommand(const QByteArray &frame, uint8_t code);
// True when the frame (as sent) is CMD_REBOOT.
bool isReboot(const QByteArray &frame);

// What the frame (as sent) carries, as the status line names it: the command, or the
// settings kind with the channel or the call list and its entries ("PUT_IO_CHANNEL 3",
// "PUT_CALLLISTS 1 4-7").
QString frameName(const QByteArray &frame);

} // namespace programmingframes
