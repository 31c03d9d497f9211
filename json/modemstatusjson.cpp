/*
 * Builds two JSON documents from values of the status area, which are read one by one by their
 * numeric keys. The modem document has a second source: when a packet record is passed, it is
 * filled from that record alone and the status area is not read. Otherwise the provider code
 * passes through providerText(), where the network decides whether the name list is consulted. The
 * counters come from a table, so adding one takes only a new row.
 */
#include "json/modemstatusjson.h"

#include "platform/net/ipv4text.h"
#include "settings/hwcapabilities.h"
#include "settings/typedsettings.h"

#include <string.h>

namespace {

// A text field of the record; the parser ends each with a NUL, but a record is read only up
// to its field's end whatever it holds.
QString fieldText(const char *field, size_t size)
{
    return QString::fromLatin1(field, static_cast<int>(strnlen(field, size)));
}

// Hyphens are removed before the lookup, so the list must hold its codes without them: "262-01" is
// looked up as "26201". A code that is not listed comes back in this hyphenless form.
QString namedCode(QString code, const QMap<QString, QString> &providerNames)
{
    code.remove(QLatin1Char('-'));
    return providerNames.value(code, code);
}

struct CounterKey {
    const char *name;
    quint16 key;
    // 8 reads the key as an unsigned byte; any other width is read as 32 bits.
    int bits;
};

const CounterKey counterKeys[] = {
    {"powerFailActive", 4001, 8},
    {"powerFailNrFail", 4002, 32},
    {"powerLastrunSupercapFull", 4003, 8},
    {"powerCurrRunSupercapFull", 4004, 8},
    {"lastResetReason", 5001, 8},
    {"currentResetReason", 5002, 8},
    {"nrRstRsnButton", 5003, 32},
    {"nrRstRsnPeriodic", 5004, 32},
    {"nrRstRsnProgram", 5005, 32},
    {"nrRstRsnCliCmd", 5006, 32},
    {"nrRstRsnSwUpdate", 5007, 32},
    {"nrRstRsnFlashLogHttp", 5008, 32},
    {"nrRstRsnModemHttp", 5009, 32},
    {"nrRstRsnBoardAssert", 5010, 32},
    {"nrMinUptime", 7001, 32},
};

} // namespace

QString providerText(QString code, quint8 network, const QString &hwtype, const QMap<QString, QString> &providerNames)
{
    switch (network) {
    case 2:
        // Other hardware types show the code as reported, with its hyphens.
        if (hwtype.endsWith(QLatin1Char('I')))
            code = namedCode(code, providerNames);
        return code + QStringLiteral(" (2G)");
    case 3:
        return code + QStringLiteral(" (3G)");
    case 4:
        return namedCode(code, providerNames) + QStringLiteral(" (4G)");
    default:
        return code;
    }
}

QJsonObject modemStatusObject(const GsmInfoStatus *record, const QMap<QString, QString> &providerNames)
{
    // Both sources give the same members, but ipAddress is the number 0 here and a text below.
    if (record) {
        // The all-status packet carries neither the SIM identity nor the provider and address.
        return QJsonObject{
            {QStringLiteral("imei"), fieldText(record->imei, sizeof record->imei)},
            {QStringLiteral("cimi"), QString()},
            {QStringLiteral("swversion"), fieldText(record->swversion, sizeof record->swversion)},
            {QStringLiteral("provider"), QString()},
            {QStringLiteral("antennaLevel"), record->antennaLevel},
            {QStringLiteral("ipAddress"), 0},
        };
    }
    const QString provider = providerText(rtsetGetQStringSettingValue(6004), rtsetGetUint8SettingValue(6007),
                                          getQStringSettingValue(KEY_HWTYPE), providerNames);
    return QJsonObject{
        {QStringLiteral("imei"), rtsetGetQStringSettingValue(6001)},
        {QStringLiteral("cimi"), rtsetGetQStringSettingValue(6002)},
        {QStringLiteral("swversion"), rtsetGetQStringSettingValue(6003)},
        {QStringLiteral("provider"), provider},
        {QStringLiteral("antennaLevel"), rtsetGetUint8SettingValue(6005)},
        {QStringLiteral("ipAddress"), ipv4ToText(rtsetGetUint32SettingValue(6006))},
    };
}

QJsonObject countersObject()
{
    QJsonObject counters;
    for (const CounterKey &counter : counterKeys) {
        // A 32-bit counter is taken as signed: 0xFFFFFFFF is given as -1, not as 4294967295.
        const qint64 value = counter.bits == 8 ? qint64(rtsetGetUint8SettingValue(counter.key))
                                               : qint64(qint32(rtsetGetUint32SettingValue(counter.key)));
        counters.insert(QLatin1String(counter.name), value);
    }
    return counters;
}
