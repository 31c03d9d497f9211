/*
 * Moves the measurement of a third-wire channel to its partner, either in an array of status
 * records or in the keys of the status area. Both ways find the partner through thirdWirePartner,
 * which takes the channel type from the settings, so these must already describe the unit being
 * polled. The two trace functions write the same line format from either source.
 */
#include "statemachine/editing/statuspoll.h"

#include "settings/channelconversions.h"
#include "settings/hwcapabilities.h"
#include "settings/typedsettings.h"
#include "store/dbstore.h"

namespace {

// The partner of channel c when c measures a third wire, else -1.
int thirdWirePartner(int channel)
{
    // Channels of other types end here, so pairedChannel is asked just for a third wire. Its own
    // negative result counts as no partner too.
    if (getUint8SettingValue(ioChannelKey(channel, IOCH_IO_TYPE)) != IOTYPE_PT100_THIRD_WIRE)
        return -1;
    return pairedChannel(channel);
}

void copyStatusValue8(int from, int to, IoStatusKey item)
{
    rtsetSetUint8Setting(ioStatusKey(to, item), rtsetGetUint8SettingValue(ioStatusKey(from, item)), 255, false);
}

} // namespace

void movePairedChannelRecords(IoChannelStatus *records)
{
    for (int c = 0; c < int(KLCP_IO_CHANNELS); ++c) {
        const int partner = thirdWirePartner(c);
        if (partner < 0)
            continue;
        IoChannelStatus &to = records[partner];
        const IoChannelStatus &from = records[c];
        // chNr is not copied: the partner's record keeps its own channel number.
        to.mode = from.mode;
        to.status = from.status;
        to.value = from.value;
        to.nrPulse = from.nrPulse;
        to.upperStatus = from.upperStatus;
        to.lowerStatus = from.lowerStatus;
        // With value 250 and status 1 in c, the partner now has both and c has 0 and 0. A second
        // run over the same records would copy these zeros to the partner, so each snapshot is
        // moved once.
        records[c].status = 0;
        records[c].value = 0;
    }
}

void movePairedChannelStatusValues()
{
    for (int c = 0; c < int(KLCP_IO_CHANNELS); ++c) {
        const int partner = thirdWirePartner(c);
        if (partner < 0)
            continue;
        copyStatusValue8(c, partner, IOSTAT_MODE);
        copyStatusValue8(c, partner, IOSTAT_STATUS);
        // The value is 16-bit and the pulse count 32-bit, so neither can go through
        // copyStatusValue8. For channel 2 the value's key is 1000 + 200 + 4 = 1204.
        rtsetSetUint16Setting(ioStatusKey(partner, IOSTAT_VALUE),
                              rtsetGetUint16SettingValue(ioStatusKey(c, IOSTAT_VALUE)), 65535, false);
        rtsetSetUint32Setting(ioStatusKey(partner, IOSTAT_NR_PULSE),
                              rtsetGetUint32SettingValue(ioStatusKey(c, IOSTAT_NR_PULSE)), 4294967295u, false);
        copyStatusValue8(c, partner, IOSTAT_UPPER_STATUS);
        copyStatusValue8(c, partner, IOSTAT_LOWER_STATUS);
        // Cleared after the copies above; earlier, the partner would receive 0.
        rtsetSetUint16Setting(ioStatusKey(c, IOSTAT_VALUE), 0, 65535, false);
        rtsetSetUint8Setting(ioStatusKey(c, IOSTAT_STATUS), 0, 255, false);
    }
    // Runs once after the loop, also when no channel was moved.
    InitStatusArea();
}

QString ioStatusTrace(const IoChannelStatus *records)
{
    QString text;
    for (int c = 0; c < int(KLCP_IO_CHANNELS); ++c)
        text += QStringLiteral(" io[ch=%1] = stat=%2(val=%3)").arg(records[c].chNr).arg(records[c].status).arg(records[c].value);
    return text;
}

QString ioStatusAreaTrace()
{
    QString text;
    for (int c = 0; c < int(KLCP_IO_CHANNELS); ++c)
        text += QStringLiteral(" io[ch=%1] = stat=%2(val=%3)")
                    .arg(rtsetGetUint8SettingValue(ioStatusKey(c, IOSTAT_CH_NR)))
                    .arg(rtsetGetUint8SettingValue(ioStatusKey(c, IOSTAT_STATUS)))
                    .arg(rtsetGetUint16SettingValue(ioStatusKey(c, IOSTAT_VALUE)));
    return text;
}
