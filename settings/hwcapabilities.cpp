/*
 * Decodes the digits of the hardware type text into the kinds each channel can take. Two parsers
 * build an ordered list without repeats, and the hardware revision selects the parser. The lists
 * feed the rest: the choices offered, the check of a requested kind, the search for the partner of
 * a PT100 3-wire channel, and the repair of a stored ioType. List order matters, because the
 * repair takes the first entry.
 */
#include "settings/hwcapabilities.h"

#include "settings/channelconversions.h"
#include "settings/typedsettings.h"

namespace {

const char kFamily[] = "KL";

// Channel marks as bit masks, bit c for channel c; bits above 7 are dropped.
uint8_t channelRange(int first, int count)
{
    uint8_t mask = 0;
    // A range may run past the last channel: first 5 and count 5 mark only channels 5, 6 and 7.
    for (int c = first; c < first + count && c < IO_CHANNEL_COUNT; ++c) {
        if (c >= 0)
            mask |= static_cast<uint8_t>(1u << c);
    }
    return mask;
}

void appendKinds(QByteArray &kinds, std::initializer_list<char> codes)
{
    for (char code : codes)
        kinds.append(code);
}

QByteArray withoutRepeats(const QByteArray &kinds)
{
    // The first occurrence of each kind is kept, so the order of the rules and the first entry,
    // which the repair uses, survive.
    QByteArray unique;
    for (char code : kinds) {
        if (!unique.contains(code))
            unique.append(code);
    }
    return unique;
}

void appendRelay(QByteArray &kinds, int d6, int ch)
{
    // Digit 1 gives a relay on channel 4, and 2 or more on channels 4 and 5. Both parsers add it
    // last, so it heads the list only where no other rule applied.
    if ((d6 > 0 && ch == 4) || (d6 > 1 && ch == 5))
        kinds.append(static_cast<char>(IOTYPE_RELAY));
}

bool validChannel(int ch)
{
    return ch >= 0 && ch < IO_CHANNEL_COUNT;
}

} // namespace

int hwTypeDigit(const QString &hwtype, int pos)
{
    if (pos < 0 || pos >= hwtype.size())
        return 0;
    const QChar c = hwtype.at(pos);
    return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : 0;
}

QByteArray parseHwTypeChannelKinds(const QString &hwtype, int ch)
{
    QByteArray kinds;
    if (!hwtype.contains(QLatin1String(kFamily)) || !validChannel(ch))
        return kinds;
    const int d3 = hwTypeDigit(hwtype, 3);
    const int d4 = hwTypeDigit(hwtype, 4);
    const int d5 = hwTypeDigit(hwtype, 5);
    const int d6 = hwTypeDigit(hwtype, 6);

    const uint8_t contact = d5 == 2 ? channelRange(0, 4) : d5 == 4 ? channelRange(0, 8) : 0;
    const uint8_t digital = channelRange(0, d3);
    uint8_t analog = 0, twoWire = 0, threeWire = 0, thirdWire = 0;
    // With d5 set, the analog inputs start at channel 4, the 3-wire inputs take the first d5
    // channels and their third wires the next d5. Digits 0, 4, 4, 0 put inputs on 0 to 3 and third
    // wires on 4 to 7, so channel 0 allows contact, 2-wire and 3-wire.
    if (d5 > 0) {
        analog = channelRange(4, d4);
        twoWire = channelRange(0, 4);
        threeWire = channelRange(0, d5);
        thirdWire = channelRange(d5, d5);
    } else {
        analog = channelRange(0, d4);
    }

    const uint8_t bit = static_cast<uint8_t>(1u << ch);
    if (contact & bit)
        appendKinds(kinds, {IOTYPE_DIGITAL_CONTACT});
    if (digital & bit)
        appendKinds(kinds, {IOTYPE_DIGITAL_CONTACT, IOTYPE_DIGITAL_VOLTAGE});
    if (analog & bit)
        appendKinds(kinds, {IOTYPE_DIGITAL_CONTACT, IOTYPE_DIGITAL_VOLTAGE, IOTYPE_ANALOG_0_10V,
                            IOTYPE_ANALOG_4_20MA, IOTYPE_OPEN_COLLECTOR});
    if (twoWire & bit)
        appendKinds(kinds, {IOTYPE_PT100_2WIRE});
    if (threeWire & bit)
        appendKinds(kinds, {IOTYPE_PT100_3WIRE});
    if (thirdWire & bit)
        appendKinds(kinds, {IOTYPE_PT100_THIRD_WIRE});
    appendRelay(kinds, d6, ch);
    return withoutRepeats(kinds);
}

QByteArray parseOldHwTypeChannelKinds(const QString &hwtype, int ch)
{
    QByteArray kinds;
    if (!hwtype.contains(QLatin1String(kFamily)) || !validChannel(ch))
        return kinds;
    const int d3 = hwTypeDigit(hwtype, 3);
    const int d4 = hwTypeDigit(hwtype, 4);
    const int d5 = hwTypeDigit(hwtype, 5);
    const int d6 = hwTypeDigit(hwtype, 6);

    if (d3 > ch)
        appendKinds(kinds, {IOTYPE_DIGITAL_CONTACT, IOTYPE_DIGITAL_VOLTAGE});
    if (d4 > ch)
        appendKinds(kinds, {IOTYPE_DIGITAL_CONTACT, IOTYPE_DIGITAL_VOLTAGE, IOTYPE_ANALOG_0_10V,
                            IOTYPE_ANALOG_4_20MA, IOTYPE_OPEN_COLLECTOR});
    if (d5 > ch || (ch > 3 && ch < d4 + d5)) {
        appendKinds(kinds, {IOTYPE_DIGITAL_CONTACT, IOTYPE_DIGITAL_VOLTAGE, IOTYPE_ANALOG_0_10V,
                            IOTYPE_ANALOG_4_20MA, IOTYPE_OPEN_COLLECTOR});
        if (ch <= 3) {
            kinds.append(static_cast<char>(IOTYPE_PT100_2WIRE));
            // When the digits add up to 8, channels 0 to 3 can all be measuring inputs; otherwise
            // only 0 and 1 can, and 2 and 3 carry third wires. Digits 0, 0, 4 add up to 4, so 0
            // and 1 pair with 2 and 3.
            const bool threeWireInput = d3 + d4 + d5 == 8 || ch <= 1;
            kinds.append(static_cast<char>(threeWireInput ? IOTYPE_PT100_3WIRE : IOTYPE_PT100_THIRD_WIRE));
        } else {
            kinds.append(static_cast<char>(IOTYPE_PT100_THIRD_WIRE));
        }
    }
    appendRelay(kinds, d6, ch);
    return withoutRepeats(kinds);
}

QByteArray allowedChannelKindsForRevision(const QString &hwtype, int ch, int hwrevision)
{
    return hwrevision > HW_REVISION_OLD_ENCODING_LAST ? parseHwTypeChannelKinds(hwtype, ch)
                                                       : parseOldHwTypeChannelKinds(hwtype, ch);
}

QByteArray allowedChannelKinds(const QString &hwtype, int ch)
{
    return allowedChannelKindsForRevision(hwtype, ch, getUint8SettingValue(KEY_HWREVISION));
}

QMap<int, QByteArray> allowedChannelKindsMap(const QString &hwtype)
{
    // Read once, so that the lists of all channels are built under the same encoding.
    const int hwrevision = getUint8SettingValue(KEY_HWREVISION);
    QMap<int, QByteArray> map;
    for (int ch = 0; ch < IO_CHANNEL_COUNT; ++ch)
        map.insert(ch, allowedChannelKindsForRevision(hwtype, ch, hwrevision));
    return map;
}

QList<int> offeredChannelKinds(const QByteArray &allowed)
{
    QList<int> offered;
    for (const char code : allowed) {
        if (code == IOTYPE_PT100_THIRD_WIRE)
            continue;
        const int kind = code == IOTYPE_PT100_3WIRE ? int(IOTYPE_PT100_THIRD_WIRE) : int(code);
        if (!offered.contains(kind))
            offered.append(kind);
    }
    return offered;
}

bool channelTakesKind(const QByteArray &allowed, int kind)
{
    // The range check has to come before the casts to char: 257 would otherwise narrow to 1 and
    // pass as a digital contact.
    if (kind < IOTYPE_DIGITAL_CONTACT || kind > IOTYPE_RELAY)
        return false;
    const bool pairKind = kind == IOTYPE_PT100_THIRD_WIRE || kind == IOTYPE_PT100_3WIRE;
    if (pairKind)
        return allowed.contains(char(IOTYPE_PT100_THIRD_WIRE)) || allowed.contains(char(IOTYPE_PT100_3WIRE));
    return allowed.contains(char(kind));
}

int pairedChannelFor(int ch, int ioType, const QString &hwtype, int hwrevision)
{
    if (ioType != IOTYPE_PT100_THIRD_WIRE && ioType != IOTYPE_PT100_3WIRE)
        return -1;
    const int d3 = hwTypeDigit(hwtype, 3);
    const int d4 = hwTypeDigit(hwtype, 4);
    const int d5 = hwTypeDigit(hwtype, 5);
    // The partner is d5 channels away in the newer encoding and half the digit sum in the older
    // one. Digits 0, 0, 4 on an old revision give 4 / 2 = 2, so channel 1 pairs with 3.
    const int distance = hwrevision > HW_REVISION_OLD_ENCODING_LAST ? d5 : (d3 + d4 + d5) / 2;

    int partner = -1;
    // The direction comes from the pair kind in the channel's allowed list, not from ioType. With
    // neither kind in the list, partner stays -1.
    for (char code : allowedChannelKindsForRevision(hwtype, ch, hwrevision)) {
        if (code == IOTYPE_PT100_3WIRE)
            partner = ch + distance;
        else if (code == IOTYPE_PT100_THIRD_WIRE)
            partner = ch - distance;
    }
    return validChannel(partner) ? partner : -1;
}

int pairedChannel(int ch)
{
    if (!validChannel(ch))
        return -1;
    const int ioType = getUint8SettingValue(ioChannelKey(ch, IOCH_IO_TYPE));
    if (ioType != IOTYPE_PT100_THIRD_WIRE && ioType != IOTYPE_PT100_3WIRE)
        return -1;
    return pairedChannelFor(ch, ioType, getQStringSettingValue(KEY_HWTYPE),
                            getUint8SettingValue(KEY_HWREVISION));
}

void fixChannelIoType(int ch, QString &hwtype)
{
    if (!validChannel(ch))
        return;
    const uint16_t key = ioChannelKey(ch, IOCH_IO_TYPE);
    const char ioType = static_cast<char>(getUint8SettingValue(key));
    if (hwtype.isEmpty())
        hwtype = getQStringSettingValue(KEY_HWTYPE);
    const QByteArray kinds = allowedChannelKinds(hwtype, ch);
    // Neither parser adds IOTYPE_NONE, so a channel stored as none is given its first allowed kind
    // whenever its list is not empty.
    if (kinds.isEmpty())
        setUint8Setting(key, IOTYPE_NONE, IOTYPE_RELAY, true);
    else if (!kinds.contains(ioType))
        setUint8Setting(key, static_cast<uint8_t>(kinds.at(0)), IOTYPE_RELAY, true);
}
