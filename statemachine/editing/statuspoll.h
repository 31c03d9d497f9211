#pragma once
// What the editing session's status poll does with the unit's answers: a channel that
// measures the third wire of a PT100 3-wire input (ioType 6) reports the measurement of its
// partner channel, so its values move to the partner, in the status snapshot of older
// firmware and in the store's status area alike; and the trace lines of the channels.
#include "protocol/klcpstatusrecords.h"

#include <QString>

#include <cstdint>

// Status keys of channel c (0 to 7) in the status area.
enum IoStatusKey : uint16_t {
    IOSTAT_CH_NR = 1,
    IOSTAT_MODE = 2,
    IOSTAT_STATUS = 3,
    IOSTAT_VALUE = 4,    // 16-bit
    IOSTAT_NR_PULSE = 5, // 32-bit
    IOSTAT_UPPER_STATUS = 6,
    IOSTAT_LOWER_STATUS = 7,
};
inline uint16_t ioStatusKey(int channel, IoStatusKey item)
{
    return uint16_t(1000 + 100 * channel + item);
}

// The eight records of the snapshot (channel order).
void movePairedChannelRecords(IoChannelStatus *records);
// The channel values of the status area; commits the status area.
void movePairedChannelStatusValues();

// " io[ch=<chNr>] = stat=<status>(val=<value>)" for each channel.
QString ioStatusTrace(const IoChannelStatus *records);
QString ioStatusAreaTrace();
