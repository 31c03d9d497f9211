#pragma once
// The settings of the eight I/O channels: key 5000 + 100 * channel + offset, the same rows
// for every channel and settings version.
#include "settings/channelconversions.h"

#include <QtGlobal>

namespace ioch {

enum Offset : int {
    ChNr = 1,
    Acdc = 2,
    Nonc = 3,
    Puls = 4,
    CallList = 5,
    IoName = 6,
    IoType = 7,
    ReportRecover = 8,
    ReportToServer = 9,
    ThrEnabled1 = 10,
    ThrEnabled2 = 11,
    AlarmToServer = 12,
    DeltaT = 13,
    ThresholdText1 = 14,
    ThresholdActive1 = 15,
    ThresholdIdle1 = 16,
    ThresholdText2 = 17,
    ThresholdActive2 = 18,
    ThresholdIdle2 = 19,
    Unit = 20,
    UnitMinScope = 21,
    UnitMaxScope = 22,
    MinScope = 23,
    MaxScope = 24,
    Delay = 25,
    Logtime = 26,
    PulseTime = 27,
    PulseCntMode = 28,
};

const int channelCount = IO_CHANNEL_COUNT;
// What a channel that is no partner is reported as.
const quint8 noChannel = 255;
// The status key of a channel's present raw reading.
const int statusValueOffset = 1004;

inline bool isChannel(int channel)
{
    return channel >= 0 && channel < channelCount;
}

inline quint16 key(int channel, Offset offset)
{
    return ioChannelKey(channel, offset);
}

inline quint16 statusValueKey(int channel)
{
    return static_cast<quint16>(statusValueOffset + 100 * channel);
}

} // namespace ioch
