#pragma once
// The unit list of the web application: the units that discovery found, as their offers
// described them, without the one that is reprogramming its flash.
#include <QJsonObject>
#include <QString>
#include <QVector>

// What the web application shows of one discovered unit; the owner of the discovered units
// fills it from each record.
struct UnitListEntry {
    QString locName;
    QString type;
    QString serial;
    QString ip;
    QString mac;
    bool passwdNeeded = false;
};

// {"dialers": [...]}: one object per unit in list order, leaving out the unit whose mac text
// equals macFilter exactly (an empty filter leaves none out).
QJsonObject unitListObject(const QVector<UnitListEntry> &units, const QString &macFilter);
