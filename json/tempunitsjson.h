#pragma once
// The selected temperature unit and the units to choose from.
#include <QJsonObject>
#include <QMap>
#include <QString>

// tempUnitTypes: unit code to symbol, listed in ascending order of the codes.
QJsonObject tempUnitsObject(const QMap<int, QString> &tempUnitTypes);
