/*
 * Builds two JSON views of the I/O channels: a short list of the channels the hardware has, and
 * the full settings of one channel. In the full view, a channel of a pair takes most values from
 * its partner, but keeps its own name and its own present temperature. A value that the reads do
 * not deliver leaves its member out.
 */
#include "json/iochanneldocument.h"

#include "json/chainedreads.h"
#include "json/iochannelkeys.h"
#include "json/pt100delta.h"
#include "settings/channelconversions.h"
#include "settings/hwcapabilities.h"
#include "settings/typedsettings.h"

#include <QJsonArray>

namespace {

// A pair is stored as 7 on its lower and 6 on its higher channel; the documents show it the
// other way round.
int documentedKind(int stored)
{
    // Used for the name list alone; ioChannelObject() swaps the kinds of a pair by showing the
    // partner's stored kind instead.
    if (stored == IOTYPE_PT100_3WIRE)
        return IOTYPE_PT100_THIRD_WIRE;
    if (stored == IOTYPE_PT100_THIRD_WIRE)
        return IOTYPE_PT100_3WIRE;
    return stored;
}

} // namespace

QString temperatureSymbol(const QMap<int, QString> &tempUnitTypes)
{
    // A unit number missing from the map gives an empty symbol.
    return tempUnitTypes.value(getUint8SettingValue(KEY_TEMP_UNIT));
}

double presentTemperature(int channel)
{
    // The reading passes through its display text, so it carries the rounding of that text, and a
    // text that is no number counts as 0.
    return formatPt100Temperature(rtsetGetUint16SettingValue(ioch::statusValueKey(channel))).toDouble();
}

QString deltaTText(qint32 stored, int kind, double reading)
{
    // For other kinds the stored value is formatted on its own and the reading is ignored. A PT100
    // delta depends on the reading too, and shows one decimal even when whole: 2 becomes "2.0".
    if (!isPt100Kind(kind))
        return formatMilliValue(stored, IOTYPE_NONE);
    return QString::number(pt100StoredToDelta(reading, stored), 'f', 1);
}

QJsonObject ioNamesObject(const MemberSchema &schema)
{
    // The names are looked up once, on the rows of channel 0, and serve for every channel in the
    // list.
    const QString nameMember = memberNameOf(schema, ioch::key(0, ioch::IoName));
    const QString kindMember = memberNameOf(schema, ioch::key(0, ioch::IoType));
    const QString numberMember = memberNameOf(schema, ioch::key(0, ioch::ChNr));
    const QString hwtype = getQStringSettingValue(KEY_HWTYPE);
    QJsonArray channels;
    for (int c = 0; c < ioch::channelCount; ++c) {
        // Skipped channels leave no gap: without channel 2, channel 3 would stand at index 2, so
        // an array position is no channel index.
        if (allowedChannelKinds(hwtype, c).isEmpty())
            continue;  // the hardware has no such channel
        QJsonObject channel;
        channel.insert(nameMember, getQStringSettingValue(ioch::key(c, ioch::IoName)));
        channel.insert(kindMember, documentedKind(getUint8SettingValue(ioch::key(c, ioch::IoType))));
        channel.insert(numberMember, getUint8SettingValue(ioch::key(c, ioch::ChNr)));
        channels.append(channel);
    }
    QJsonObject object;
    object.insert(QStringLiteral("ioNames"), channels);
    return object;
}

QJsonObject ioChannelObject(const MemberSchema &schema, int channel, const QMap<int, QString> &tempUnitTypes,
                            bool &failed)
{
    using namespace ioch;
    QJsonObject object;
    ChainedReads reads(schema);
    const auto name = [&](Offset offset) { return memberNameOf(schema, key(channel, offset)); };

    const std::optional<qint64> ownKind = reads.number(key(channel, IoType));
    if (ownKind)
        object.insert(name(IoType), *ownKind);
    // This stays the channel's own kind even in a pair, and putMilli formats by it; an unread kind
    // counts as 0.
    const int kind = static_cast<int>(ownKind.value_or(0));
    // A channel of a pair shows the pair's settings, which both channels hold, and its
    // partner's kind.
    int settings = channel;
    const int partner = pairedChannel(channel);
    if (isChannel(partner)) {
        settings = partner;
        // Replaces the channel's own kind inserted above, since both use the same member name.
        object.insert(name(IoType), getUint8SettingValue(key(partner, IoType)));
    }

    const auto putNumber = [&](Offset offset) {
        if (const std::optional<qint64> value = reads.number(key(settings, offset)))
            object.insert(name(offset), *value);
    };
    const auto putText = [&](Offset offset) {
        if (const std::optional<QString> value = reads.text(key(settings, offset)))
            object.insert(name(offset), *value);
    };
    const auto putMilli = [&](Offset offset) {
        // Narrowing to 32 signed bits brings back a negative value that was read as unsigned:
        // 4294966296 becomes -1000.
        if (const std::optional<qint64> value = reads.number(key(settings, offset)))
            object.insert(name(offset), formatMilliValue(static_cast<qint32>(*value), kind));
    };

    // The stored number only decides whether the member appears; the value shown is the channel
    // index.
    if (reads.number(key(settings, ChNr)))
        object.insert(name(ChNr), channel);
    for (Offset offset : {Acdc, Nonc, Puls, CallList})
        putNumber(offset);
    if (const std::optional<QString> ioName = reads.text(key(channel, IoName)))
        object.insert(name(IoName), *ioName);
    for (Offset offset : {ReportRecover, ReportToServer, ThrEnabled1, ThrEnabled2, AlarmToServer})
        putNumber(offset);

    // Kind of the channel that supplies the settings, which may differ from the own kind above. It
    // is read outside the chained reads, so it has no part in the failed result.
    const int settingsKind = getUint8SettingValue(key(settings, IoType));
    const bool pt100 = isPt100Kind(settingsKind);
    if (const std::optional<qint64> deltaT = reads.number(key(settings, DeltaT)))
        object.insert(name(DeltaT), deltaTText(static_cast<qint32>(*deltaT), settingsKind, presentTemperature(channel)));
    putText(ThresholdText1);
    putMilli(ThresholdActive1);
    putMilli(ThresholdIdle1);
    putText(ThresholdText2);
    putMilli(ThresholdActive2);
    putMilli(ThresholdIdle2);
    // The stored unit is read for a PT100 channel too, though its text is then replaced by the
    // symbol of the temperature unit.
    if (const std::optional<QString> unit = reads.text(key(settings, Unit)))
        object.insert(name(Unit), pt100 ? temperatureSymbol(tempUnitTypes) : *unit);
    putMilli(UnitMaxScope);
    putMilli(UnitMinScope);
    if (pt100) {
        // A PT100 scale is fixed: the reader stores the resistances of 0 and 10 degrees.
        if (reads.number(key(settings, MaxScope)))
            object.insert(name(MaxScope), QStringLiteral("10.0"));
        if (reads.number(key(settings, MinScope)))
            object.insert(name(MinScope), QStringLiteral("0.0"));
    } else {
        putMilli(MaxScope);
        putMilli(MinScope);
    }
    for (Offset offset : {Delay, Logtime, PulseTime, PulseCntMode})
        putNumber(offset);
    failed = reads.failed();
    return object;
}
