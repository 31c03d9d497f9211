/*
 * Loads the production parameters as text and checks that they fit the binary fields of the fixed
 * settings. The key count is tested first, and values are copied only when it is right. If they
 * would enable production mode, read() then runs fixedValues() without an output, purely as a
 * check. Whenever read() sets an error, the parameters beside it are empty. One key table drives
 * both the reading and the explanation of a wrong count.
 */
#include "frame/productionparams.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <iterator>

namespace {

QString textValue(const QSettings &file, const QString &key)
{
    // The ini reader turns a value with commas into a list; the parameter is the whole text.
    const QVariant value = file.value(key);
    // For example, a,b arrives as the list a and b and is joined to a,b again.
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

bool readNumber(const QString &text, uint32_t max, uint32_t *value)
{
    if (text.isEmpty()) {
        *value = 0;
        return true;
    }
    // The pattern refuses signs and spaces, which toULongLong would accept. Ten digits cover the
    // largest uint32_t (4294967295) and cannot overflow the 64-bit result.
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]{1,10}\\z"));
    if (!digits.match(text).hasMatch())
        return false;
    const qulonglong number = text.toULongLong();
    // Compared while still 64 bits wide: cast first, 4294967296 would become 0 and pass.
    if (number > max)
        return false;
    *value = uint32_t(number);
    return true;
}

bool readMac(const QString &text, uint8_t mac[6])
{
    // A byte may have one digit, so 2:0:11:ff:d0:a gives the same address as 02:00:11:ff:d0:0a.
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9A-Fa-f]{1,2}(:[0-9A-Fa-f]{1,2}){5}\\z"));
    if (!pattern.match(text).hasMatch())
        return false;
    const QStringList parts = text.split(QLatin1Char(':'));
    // The match guarantees six parts of at most ff, so neither the index nor the conversion needs
    // a check.
    for (int i = 0; i < 6; ++i)
        mac[i] = uint8_t(parts.at(i).toUInt(nullptr, 16));
    return true;
}

// The size counts UTF-8 bytes, not characters, and must stay below the field size to leave room
// for the NUL: a field of 13 takes 12 bytes. A NUL inside the text would end it early for whoever
// reads the field.
bool fitsField(const QByteArray &text, int fieldSize)
{
    return text.size() < fieldSize && !text.contains('\0');
}

// Ties each key to the member it fills. The number of rows must equal expectedKeyCount.
const struct
{
    const char *key;
    QString ProductionParams::*member;
} fields[] = {
    {"prod_mac_address", &ProductionParams::macAddress},
    {"prod_serial", &ProductionParams::serial},
    {"prod_hwtype", &ProductionParams::hwtype},
    {"prod_vlktype", &ProductionParams::vlktype},
    {"prod_hwrevision", &ProductionParams::hwrevision},
    {"prod_hwmodification", &ProductionParams::hwmodification},
    {"prod_special", &ProductionParams::special},
    {"prod_custom_settings", &ProductionParams::customSettings},
};

// Why a file does not hold the eight keys, in one line: it is missing or unreadable, or
// which keys it lacks and which it holds beside them.
QString keyCountProblem(const QString &path, const QStringList &keys)
{
    // QSettings yields no keys for a missing file, so the file system is asked for the cause
    // before keys are compared.
    const QFileInfo file(path);
    if (!file.exists())
        return QStringLiteral("%1 does not exist").arg(path);
    if (!file.isFile() || !file.isReadable())
        return QStringLiteral("%1 cannot be read").arg(path);
    QStringList missing;
    for (const auto &field : fields) {
        if (!keys.contains(QLatin1String(field.key)))
            missing << QLatin1String(field.key);
    }
    QStringList others;
    for (const QString &key : keys) {
        // A key in a section is listed with its section: prod_serial under [unit] is reported as
        // missing, and unit/prod_serial as not a production key.
        if (std::none_of(std::begin(fields), std::end(fields), [&key](const auto &field) { return key == QLatin1String(field.key); }))
            others << key;
    }
    QString text = QStringLiteral("%1 holds %2 keys, %3 are needed").arg(path).arg(keys.size()).arg(ProductionParams::expectedKeyCount);
    if (!missing.isEmpty())
        text += QStringLiteral("; missing: ") + missing.join(QStringLiteral(", "));
    if (!others.isEmpty())
        text += QStringLiteral("; not production keys: ") + others.join(QStringLiteral(", "));
    return text;
}

} // namespace

// Stops at the first value that does not fit. The results collect in a local copy, so a refusal
// leaves *values untouched. An empty MAC address is refused, while an empty serial or hardware
// type passes.
bool ProductionParams::fixedValues(ProductionFixedValues *values, QString *error) const
{
    ProductionFixedValues v;
    uint32_t number = 0;
    const auto refuse = [error](const char *key, const QString &value, const char *expected) {
        if (error)
            *error = QStringLiteral("%1=%2 is not %3").arg(QLatin1String(key), value, QLatin1String(expected));
        return false;
    };
    if (!readMac(macAddress, v.mac))
        return refuse("prod_mac_address", macAddress, "a MAC address of six hexadecimal bytes (02:00:11:ff:d0:0a)");
    v.serial = serial.toUtf8();
    if (!fitsField(v.serial, serialFieldSize))
        return refuse("prod_serial", serial, "a text of at most 12 bytes");
    v.hwtype = hwtype.toUtf8();
    if (!fitsField(v.hwtype, hwtypeFieldSize))
        return refuse("prod_hwtype", hwtype, "a text of at most 20 bytes");
    if (!readNumber(vlktype, 65535, &number))
        return refuse("prod_vlktype", vlktype, "a number from 0 to 65535");
    // The limit given to readNumber makes this narrowing lossless, as it does for the two 8-bit
    // numbers below.
    v.vlktype = uint16_t(number);
    if (!readNumber(hwrevision, 255, &number))
        return refuse("prod_hwrevision", hwrevision, "a number from 0 to 255");
    v.hwrevision = uint8_t(number);
    if (!readNumber(hwmodification, 255, &number))
        return refuse("prod_hwmodification", hwmodification, "a number from 0 to 255");
    v.hwmodification = uint8_t(number);
    v.special = special.toUtf8();
    if (!fitsField(v.special, specialFieldSize))
        return refuse("prod_special", special, "a text of at most 4 bytes");
    if (values)
        *values = v;
    return true;
}

ProductionParams ProductionParams::read(const QString &path, int *keysFound)
{
    ProductionParams params;
    const QSettings file(path, QSettings::IniFormat);
    const QStringList keys = file.allKeys();
    // Set before any refusal, so the caller has the count for its warning even when nothing is
    // filled.
    if (keysFound)
        *keysFound = keys.size();
    if (keys.size() != expectedKeyCount) {
        params.error = keyCountProblem(path, keys);
        return params;
    }

    for (const QString &key : keys) {
        for (const auto &field : fields) {
            if (key == QLatin1String(field.key))
                params.*(field.member) = textValue(file, key);
        }
    }
    QString reason;
    // Without all three identity values the others are not checked: an empty serial beside
    // prod_hwrevision=300 gives no error.
    if (params.enablesProductionMode() && !params.fixedValues(nullptr, &reason)) {
        // A fresh object drops the values already copied and carries only the reason.
        ProductionParams refused;
        refused.error = reason;
        return refused;
    }
    return params;
}

bool ProductionParams::enablesProductionMode() const
{
    return !macAddress.isEmpty() && !hwtype.isEmpty() && !serial.isEmpty();
}

QString ProductionParams::wrongKeyCountTitle()
{
    return QStringLiteral("Tarn productie fout!");
}

QString ProductionParams::wrongKeyCountText(int keysFound)
{
    const QString indent(24, QLatin1Char(' '));
    // The arg call binds tighter than +, so it fills %1 in its own literal only.
    return QStringLiteral("Onvoldoende productie instellingen in *.ini bestand. zie voorbeeld:\n\n") + indent
        + QStringLiteral("Needed #settings=8 #found=%1\n\n").arg(keysFound) + indent
        + QStringLiteral("prod_mac_address=02:00:11:ff:d0:0a\n") + indent + QStringLiteral("prod_serial=KL1540002\n")
        + indent + QStringLiteral("prod_hwtype=KLR7500Q \n") + indent + QStringLiteral("prod_vlktype=4200\n") + indent
        + QStringLiteral("prod_hwrevision=1\n") + indent + QStringLiteral("prod_hwmodification=0\n") + indent
        + QStringLiteral("prod_special=\n") + indent + QStringLiteral("prod_custom_settings=\n");
}

QString ProductionParams::refusedValuesText(const QString &reason)
{
    return QStringLiteral("Production parameters refused, no unit is programmed:\n\n%1").arg(reason);
}
