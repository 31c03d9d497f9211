/*
 * Lists the discovered units as JSON objects in the order given, skipping those whose mac equals
 * the filter.
 */
#include "json/unitlistjson.h"

#include <QJsonArray>

QJsonObject unitListObject(const QVector<UnitListEntry> &units, const QString &macFilter)
{
    QJsonArray dialers;
    for (const UnitListEntry &unit : units) {
        // Without the test for an empty filter, units that have no mac text would be dropped when
        // nothing is to be filtered.
        if (!macFilter.isEmpty() && unit.mac == macFilter)
            continue;
        dialers.append(QJsonObject{
            {QStringLiteral("locName"), unit.locName},
            {QStringLiteral("type"), unit.type},
            {QStringLiteral("serial"), unit.serial},
            {QStringLiteral("ip"), unit.ip},
            {QStringLiteral("mac"), unit.mac},
            {QStringLiteral("passwdNeeded"), unit.passwdNeeded},
        });
    }
    return QJsonObject{{QStringLiteral("dialers"), dialers}};
}
