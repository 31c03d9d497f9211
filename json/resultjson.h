#pragma once
// Small documents: the result of programming, whether the selected unit is ready, the
// unit's collected debug lines, and the Ethernet members that aim the unit's debug output.
#include <QJsonObject>
#include <QString>
#include <QStringList>

// {"programResult": b}
QJsonObject programResultObject(bool result);
// {"result": b}
QJsonObject locationReadyObject(bool ready);
// {"traceData": [...]}: every collected line, oldest first; traceLines is left empty, so each
// line is delivered once.
QJsonObject traceDataObject(QStringList &traceLines);
// The three Ethernet members of the unit's debug target, for the Ethernet reader: the
// address is tested there, not here.
QJsonObject dbgUdpTargetObject(const QString &ipAddr, quint16 port, int enable);
