#include "frame/productionparams.h"

#include <QSettings>
#include <QStringList>

namespace {

QString textValue(const QSettings &file, const QString &key)
{
    // The ini reader turns a value with commas into a list; the parameter is the whole text.
    const QVariant value = file.value(key);
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

} // namespace

ProductionParams ProductionParams::read(const QString &path, int *keysFound)
{
    ProductionParams params;
    const QSettings file(path, QSettings::IniFormat);
    const QStringList keys = file.allKeys();
    if (keysFound)
        *keysFound = keys.size();
    if (keys.size() != expectedKeyCount)
        return params;

    const struct {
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
    for (const QString &key : keys) {
        for (const auto &field : fields) {
            if (key == QLatin1String(field.key))
                params.*(field.member) = textValue(file, key);
        }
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
    return QStringLiteral("Onvoldoende productie instellingen in *.ini bestand. zie voorbeeld:\n\n") + indent
        + QStringLiteral("Needed #settings=8 #found=%1\n\n").arg(keysFound) + indent
        + QStringLiteral("prod_mac_address=02:00:11:ff:d0:0a\n") + indent + QStringLiteral("prod_serial=KL1540002\n")
        + indent + QStringLiteral("prod_hwtype=KLR7500Q \n") + indent + QStringLiteral("prod_vlktype=4200\n") + indent
        + QStringLiteral("prod_hwrevision=1\n") + indent + QStringLiteral("prod_hwmodification=0\n") + indent
        + QStringLiteral("prod_special=\n") + indent + QStringLiteral("prod_custom_settings=\n");
}
