#pragma once
// What the request queues and the programming need to know of a frame as it goes to the
// unit (scrambled when the protocol scrambles): its plain form, whether it is a given
// command, and its name as the status line shows it.
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace unitframes {

// A TP_COMMAND frame.
QByteArray command(uint8_t code);

// The frame as the protocol reads it (unscrambled when the protocol scrambles).
QByteArray plainOf(const QByteArray &frame);

// True when the frame (as sent) is the TP_COMMAND with that code.
bool isCommand(const QByteArray &frame, uint8_t code);
// True when the frame (as sent) is CMD_REBOOT.
bool isReboot(const QByteArray &frame);
// True when the frame (as sent) is the TP_SETTINGS of that kind.
bool isSettings(const QByteArray &frame, uint8_t kind);
// True when the frame (as sent) is a settings PUT (PUT_FIXED included).
bool isSettingsPut(const QByteArray &frame);

// What the frame (as sent) carries, as the status line names it: the command, or the
// settings kind with the channel or the call list and its entries ("PUT_IO_CHANNEL 3",
// "PUT_CALLLISTS 1 4-7").
QString frameName(const QByteArray &frame);

} // namespace unitframes
