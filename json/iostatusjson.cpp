#include "json/iostatusjson.h"

#include "frame/tarnconstants.h"
#include "schemas/schemaentry.h"
#include "settings/channelconversions.h"
#include "settings/hwcapabilities.h"
#include "settings/typedsettings.h"

#include <QJsonArray>

namespace {

// Key offset of a channel's unit name (the text of its engineering unit).
constexpr int ioChannelUnitOffset = 20;

struct ChannelReading {
    quint8 chNr = 0;
    quint8 mode = 0;
    quint8 status = 0;
    quint16 value = 0;
    quint32 nrPulse = 0;
};

ChannelReading fromRecord(const IoChannelStatus &record)
{
    // The all-status packet carries no pulse count.
    return {record.chNr, record.mode, record.status, record.value, 0};
}

ChannelReading fromStatusArea(int position)
{
    const int base = RTSET_GRP_IOCHANNEL + 100 * position;
    ChannelReading r;
    r.chNr = rtsetGetUint8SettingValue(quint16(base + 1));
    r.mode = rtsetGetUint8SettingValue(quint16(base + 2));
    r.status = rtsetGetUint8SettingValue(quint16(base + 3));
    r.value = rtsetGetUint16SettingValue(quint16(base + 4));
    r.nrPulse = rtsetGetUint32SettingValue(quint16(base + 5));
    return r;
}

bool isPulseMode(quint8 mode)
{
    return mode == 1 || mode == 3 || mode == 5;
}

// The channel whose settings convert the reading: a PT100 3-wire input uses those of its
// third-wire partner.
int settingsChannel(int chNr)
{
    if (getUint8SettingValue(ioChannelKey(chNr, IOCH_IO_TYPE)) == IOTYPE_PT100_3WIRE) {
        const int partner = pairedChannel(chNr);
        if (partner >= 0)
            return partner;
    }
    return chNr;
}

// The record form adds deltaT (thousandths of the display unit) to the temperature text and
// converts the sum back through the raw PT100 value.
QString temperatureWithDeltaT(const QString &temperature, qint32 deltaT, int channel)
{
    const QString delta = formatMilliValue(deltaT, IOTYPE_NONE);
    const auto raw = static_cast<quint16>(temperatureTextToRaw(temperature, delta));
    return formatChannelValue(raw, channel);
}

// The status-area form takes deltaT (thousandths of an ohm) off the resistance of the
// reported number read as degrees Celsius.
QString temperatureLessDeltaT(const QString &temperature, qint32 deltaT)
{
    bool ok = false;
    double celsius = temperature.toDouble(&ok);
    if (!ok)
        celsius = 0;
    return QString::number(pt100ResistanceToCelsius(pt100CelsiusToResistance(celsius) - deltaT / 1000.0), 'f', 1);
}

QJsonObject channelObject(int position, const ChannelReading &r, bool recordForm)
{
    QJsonObject channel{{QStringLiteral("channel"), r.chNr}, {QStringLiteral("value"), r.value}};
    if (isPulseMode(r.mode)) {
        channel.insert(QStringLiteral("value"), recordForm ? 0 : qint32(r.nrPulse));
        return channel;
    }
    channel.insert(QStringLiteral("statusActive"), r.status != 0 ? 1 : 0);
    // The keys of a number beyond the channels would be those of other settings: such a
    // channel reads none, and converts as one whose settings are all zero.
    const bool isChannel = r.chNr < IO_CHANNEL_COUNT;
    if (!isChannel)
        qCWarning(app_d).noquote() << "::ioStatusToJson(): position" << position << "reports channel" << r.chNr
                                   << "which is no channel; its settings are not read";

    const int c = isChannel ? settingsChannel(r.chNr) : r.chNr;
    if (isAnalogChannel(c)) {
        channel.insert(QStringLiteral("statusThreshold1Active"), (r.status & 0x01) ? 1 : 0);
        channel.insert(QStringLiteral("statusThreshold2Active"), (r.status & 0x02) ? 1 : 0);
    }
    const QString text = formatChannelValue(r.value, c);
    channel.insert(QStringLiteral("unitValue"), text);
    // The PT100 test goes by the position, as the unit lays out its inputs.
    if (isPt100Channel(position)) {
        const qint32 deltaT = isChannel ? getInt32SettingValue(ioChannelKey(c, IOCH_DELTA_T)) : 0;
        if (recordForm) {
            channel.insert(QStringLiteral("unitValueWithDeltaT"), temperatureWithDeltaT(text, deltaT, c));
        } else {
            channel.insert(QStringLiteral("unitValueWithDeltaT"), text);
            channel.insert(QStringLiteral("unitValue"), temperatureLessDeltaT(text, deltaT));
        }
    }
    channel.insert(QStringLiteral("unitName"),
                   isChannel ? getQStringSettingValue(ioChannelKey(c, ioChannelUnitOffset)) : QString());
    return channel;
}

} // namespace

QJsonObject ioStatusObject(const IoChannelStatus *records)
{
    QJsonArray channels;
    for (int p = 0; p < IO_CHANNEL_COUNT; ++p) {
        const ChannelReading reading = records ? fromRecord(records[p]) : fromStatusArea(p);
        channels.append(channelObject(p, reading, records != nullptr));
    }
    return QJsonObject{{QStringLiteral("ioStatus"), channels}};
}
