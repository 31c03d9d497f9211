#pragma once
// The modem's live status for the web application (identity, firmware, provider, signal,
// address) and the unit's power and reset counters.
#include "protocol/klcpstatusrecords.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

// From the all-status record (firmware before 1.2.0), or from the status area when record is
// null; providerNames gives the names of provider codes (code to name).
QJsonObject modemStatusObject(const GsmInfoStatus *record, const QMap<QString, QString> &providerNames);

// The provider text of the status area: the code as the modem reports it, named and marked
// with the network generation (2, 3 or 4; any other network leaves the code as it is).
QString providerText(QString code, quint8 network, const QString &hwtype,
                     const QMap<QString, QString> &providerNames);

// The fifteen counters of the status area, each under its status-table name.
QJsonObject countersObject();
