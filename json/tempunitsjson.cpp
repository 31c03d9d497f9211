/*
 * Builds the temperature unit document from the stored selection and the caller's map of units.
 */
#include "json/tempunitsjson.h"

#include "settings/channelconversions.h"
#include "settings/typedsettings.h"

#include <QJsonArray>

QJsonObject tempUnitsObject(const QMap<int, QString> &tempUnitTypes)
{
    QJsonObject object;
    object.insert(QStringLiteral("currentTempUnit"), getUint8SettingValue(KEY_TEMP_UNIT));
    QJsonArray units;
    // An array keeps the map's key order, which an object keyed by unit would not keep for numeric
    // codes.
    for (auto it = tempUnitTypes.cbegin(); it != tempUnitTypes.cend(); ++it) {
        QJsonObject unit;
        unit.insert(QStringLiteral("unitId"), it.key());
        unit.insert(QStringLiteral("unitTxt"), it.value());
        units.append(unit);
    }
    object.insert(QStringLiteral("tempUnits"), units);
    return object;
}
