#pragma once
// The channel, call-list, system-input and modem groups of a unit for the JSON bridge tests:
// hardware types with their channel kinds, consistent values to store in every group, and
// the values of the groups' keys to compare stores by.
#include "json/pt100delta.h"
#include "settings/channelconversions.h"
#include "settings/hwcapabilities.h"
#include "tests/json/groupcalls.h"
#include "tests/json/unitstore.h"

#include <QJsonArray>
#include <QMap>
#include <QString>

#include <string>

namespace jsontest {

const QMap<int, QString> tempUnitTypes = {{1, QStringLiteral("\u00b0C")}, {2, QStringLiteral("K")}, {3, QStringLiteral("\u00b0F")}};

struct Hardware {
    const char *label;
    const char *hwtype;
    int revision;
};

// Pairs four channels apart (new and old encoding), analog inputs without PT100, a model
// without accept times and two channels, and a type outside the family (no channels).
const Hardware hardwareTypes[] = {
    {"KLT4_4220_rev6", "KLT4-4220", 6},
    {"KLT0440_rev5", "KLT0440", 5},
    {"KLQ4400_rev6", "KLQ4400", 6},
    {"KLR2200_rev3", "KLR2200", 3},
    {"VLX1234_rev6", "VLX1234", 6},
};

inline void useHardware(const Hardware &hardware)
{
    putTextKey(65005, hardware.hwtype);
    putU8Key(65007, static_cast<uint8_t>(hardware.revision));
    DbStoreInit(0);
}

inline quint16 channelKey(int channel, int offset)
{
    return static_cast<quint16>(5000 + 100 * channel + offset);
}

// A present reading of every channel; the two channels of a pair read alike.
inline quint16 readingOf(int channel)
{
    return static_cast<quint16>(10780 + 100 * (channel % 4));  // about 20 to 28 degrees
}

inline void storeReadings()
{
    for (int c = 0; c < 8; ++c)
        ASSERT_TRUE(rtsetSetUint16Setting(static_cast<quint16>(1004 + 100 * c), readingOf(c), 65535, false));
    DbStoreInit(0);
}

// The factory settings have no alarmToServer, which ends a channel document before it.
inline void storeAlarmToServer()
{
    for (int c = 0; c < 8; ++c)
        ASSERT_TRUE(setUint8Setting(channelKey(c, 12), 0, 1, false));
    DbStoreInit(0);
}

// The kind every channel gets: a pair on the first channel that allows one, otherwise a kind
// the channel allows (varied), 0 where the hardware has no channel.
inline QMap<int, int> chosenKinds(const Hardware &hardware)
{
    QMap<int, int> kinds;
    bool pairMade = false;
    for (int c = 0; c < 8; ++c) {
        if (kinds.contains(c))
            continue;
        const QByteArray allowed = allowedChannelKindsForRevision(QLatin1String(hardware.hwtype), c, hardware.revision);
        const int partner = pairedChannelFor(c, IOTYPE_PT100_3WIRE, QLatin1String(hardware.hwtype), hardware.revision);
        if (!pairMade && allowed.contains(char(IOTYPE_PT100_3WIRE)) && partner > c) {
            kinds.insert(c, IOTYPE_PT100_3WIRE);
            kinds.insert(partner, IOTYPE_PT100_THIRD_WIRE);
            pairMade = true;
            continue;
        }
        QByteArray plain;
        for (char kind : allowed) {
            if (kind != IOTYPE_PT100_3WIRE && kind != IOTYPE_PT100_THIRD_WIRE)
                plain.append(kind);
        }
        kinds.insert(c, plain.isEmpty() ? 0 : plain.at((c * 3 + 1) % plain.size()));
    }
    return kinds;
}

// Settings of a channel of the kind that survive the document's forms, seeded by the
// channel; the two channels of a pair hold the same (seed of the lower channel).
inline void storeChannel(int channel, int kind, int seed)
{
    const bool pt100 = isPt100Kind(kind);
    const bool pair = kind == IOTYPE_PT100_3WIRE || kind == IOTYPE_PT100_THIRD_WIRE;
    const auto u8 = [&](int offset, int value) { ASSERT_TRUE(setUint8Setting(channelKey(channel, offset), value, 255, false)); };
    const auto u16 = [&](int offset, int value) { ASSERT_TRUE(setUint16Setting(channelKey(channel, offset), value, 65535, false)); };
    const auto s32 = [&](int offset, qint32 value) {
        ASSERT_TRUE(setInt32Setting(channelKey(channel, offset), value, 2147483647, false));
    };
    const auto text = [&](int offset, const QString &value) { ASSERT_TRUE(setQStringSetting(channelKey(channel, offset), value, false)); };
    const int puls = seed % 2;
    u8(1, channel);
    u8(3, (seed / 2) % 2);
    u8(4, puls);
    u8(2, puls && kind == IOTYPE_DIGITAL_VOLTAGE ? 1 : 0);
    u8(5, seed % 4);
    text(6, pair ? QStringLiteral("Kessel S\u00fcd") : QStringLiteral("Eingang %1").arg(channel + 1));
    u8(7, kind);
    for (int offset = 8; offset <= 12; ++offset)
        u8(offset, (seed + offset) % 2);
    qint32 deltaT = -1250 - seed;
    if (pt100) {
        ASSERT_TRUE(pt100DeltaToStored(formatPt100Temperature(readingOf(channel)).toDouble(), 1.5, deltaT));
    }
    s32(13, deltaT);
    text(14, QStringLiteral("Hoch %1").arg(seed));
    text(17, QString(24, QLatin1Char('t')));
    // Thousandths; a PT100 shows them with one decimal.
    const qint32 step = pt100 ? 100 : 1;
    s32(15, 21500 + step * seed);
    s32(16, -500 - step * seed);
    s32(18, 250 * step);
    s32(19, 20000 + 3 * step * seed);
    s32(21, pt100 ? -50000 : -5 - seed);
    s32(22, pt100 ? 150000 : 100000 + 7 * seed);
    if (pt100) {
        text(20, tempUnitTypes.value(getUint8SettingValue(KEY_TEMP_UNIT)));
        u16(23, temperatureTextToRaw(QStringLiteral("0"), QString()));
        u16(24, temperatureTextToRaw(QStringLiteral("10"), QString()));
    } else {
        text(20, seed % 2 ? QStringLiteral("mA") : QStringLiteral("\u00b0Cx"));
        u16(23, 2000 + seed);
        u16(24, 62000 + seed);
    }
    u16(25, pair ? 120 : 5 + seed);
    u16(26, 65000 - seed);
    u8(27, 250 - seed);
    u8(28, seed % 4);
}

inline void storeChannels(const Hardware &hardware)
{
    const QMap<int, int> kinds = chosenKinds(hardware);
    for (int c = 0; c < 8; ++c) {
        int seed = c;
        if (kinds.value(c) == IOTYPE_PT100_THIRD_WIRE)
            seed = pairedChannelFor(c, IOTYPE_PT100_THIRD_WIRE, QLatin1String(hardware.hwtype), hardware.revision);
        storeChannel(c, kinds.value(c), seed);
    }
    DbStoreInit(0);
    for (int c = 0; c < 8; ++c)
        recalcRawThresholds(c);
}

// Four entries of each list with a name; the other four empty (an entry without a name has
// no number). Accept times only on the models that have them.
inline void storeCallLists()
{
    const int kind = hardwareKind();
    const int telnrSize = altSettingsGetEntry(4002)->size;
    for (int list = 0; list < 3; ++list) {
        for (int entry = 0; entry < 8; ++entry) {
            const quint16 base = static_cast<quint16>(4001 + 100 * list + 3 * entry);
            const bool named = entry < 4;
            ASSERT_TRUE(setQStringSetting(base, named ? QStringLiteral("Fr\u00e4nzi %1.%2").arg(list).arg(entry) : QString(), false));
            const QString telnr = entry == 0 ? QString(telnrSize - 1, QLatin1Char('9'))
                                             : QStringLiteral("+3161234%1%2").arg(list).arg(entry);
            ASSERT_TRUE(setQStringSetting(base + 1, named ? telnr : QString(), false));
            ASSERT_TRUE(setUint8Setting(base + 2, kind == 1 || kind == 2 ? 20 * entry + list : 0, 255, false));
        }
    }
    DbStoreInit(0);
}

inline void storeSysInputs()
{
    const int values[] = {3, 0, 1, 2, 1, 0, 1};
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(setUint8Setting(static_cast<quint16>(6001 + i), values[i], 255, false));
    ASSERT_TRUE(setQStringSetting(6008, QString(47, QLatin1Char('p')), false));
    for (int pair = 0; pair < 11; ++pair) {
        ASSERT_TRUE(setUint8Setting(static_cast<quint16>(7001 + 2 * pair), 110 - pair, 255, false));
        ASSERT_TRUE(setUint8Setting(static_cast<quint16>(7002 + 2 * pair), pair % 2, 255, false));
    }
    DbStoreInit(0);
}

inline void storeModem(int version)
{
    const int values[] = {1, 1, 0, 1, 0, 1, 0, 1, 12, 4, 1, 0, 3, 1};  // 10001 to 10014
    for (int i = 0; i < 14; ++i)
        ASSERT_TRUE(setUint8Setting(static_cast<quint16>(10001 + i), values[i], 255, false));
    if (version > 3)
        ASSERT_TRUE(setQStringSetting(10024, QString(64, QLatin1Char('u')), false));
    else
        ASSERT_TRUE(setUint32Setting(10015, 0x0A01A8C0u, 0xFFFFFFFFu, false));
    ASSERT_TRUE(setUint16Setting(10016, 65535, 65535, false));
    ASSERT_TRUE(setUint16Setting(10017, 502, 65535, false));
    ASSERT_TRUE(setUint32Setting(10018, 0x0500007Fu, 0xFFFFFFFFu, false));
    ASSERT_TRUE(setUint16Setting(10019, 0, 65535, false));
    ASSERT_TRUE(setUint16Setting(10020, 10001, 65535, false));
    ASSERT_TRUE(setUint32Setting(10021, 0xFFFFFFFFu, 0xFFFFFFFFu, false));
    ASSERT_TRUE(setUint32Setting(10022, 0x08080808u, 0xFFFFFFFFu, false));
    ASSERT_TRUE(setQStringSetting(10023, QStringLiteral("ATDT0123456"), false));
    DbStoreInit(0);
}

// Keys that the documents of these groups carry (10015 only while the version names the
// remote server by its address).
inline bool isChannelKey(quint16 key)
{
    const int offset = (key - 5000) % 100;
    return key > 5000 && key < 5800 && ((offset >= 1 && offset <= 28) || (offset >= 30 && offset <= 33));
}

inline bool isCallListKey(quint16 key)
{
    return key > 4000 && key < 4300 && (key % 100) >= 1 && (key % 100) <= 24;
}

inline bool isSysInputsKey(quint16 key)
{
    return (key >= 6001 && key <= 6008) || (key >= 7001 && key <= 7022);
}

inline bool isModemKey(quint16 key, int version)
{
    return key >= 10001 && key <= 10024 && (key != 10015 || version <= 3);
}

// The newest value of every such key, zeros where a key has none.
inline QMap<quint16, QByteArray> valuesOf(const std::function<bool(quint16)> &which)
{
    QMap<quint16, QByteArray> values;
    const SchemaEntry *table = altSettingsGetSchemaTable();
    for (quint16 i = 0; i < altSettingsGetSchemaCount(); ++i) {
        const SchemaEntry &row = table[i];
        if (row.type == FREE || !which(row.key))
            continue;
        QByteArray value(row.size, '\0');
        if (getNewKeyValue(row.key, value.data(), row.size) < 0)
            value.fill('\0');
        values.insert(row.key, value);
    }
    return values;
}

// Keys whose values differ.
inline QList<quint16> differingKeys(const QMap<quint16, QByteArray> &a, const QMap<quint16, QByteArray> &b)
{
    QList<quint16> keys;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        if (b.value(it.key()) != it.value())
            keys.append(it.key());
    }
    for (auto it = b.cbegin(); it != b.cend(); ++it) {
        if (!a.contains(it.key()))
            keys.append(it.key());
    }
    return keys;
}

inline std::string versionAndHardware(const ::testing::TestParamInfo<std::tuple<int, Hardware>> &info)
{
    return "version" + std::to_string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).label;
}

} // namespace jsontest
