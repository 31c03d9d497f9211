/*
 * Wraps values that callers already hold into small JSON objects; only the trace document changes
 * its input.
 */
#include "json/resultjson.h"

#include <QJsonArray>

#include <utility>

QJsonObject programResultObject(bool result)
{
    return QJsonObject{{QStringLiteral("programResult"), result}};
}

QJsonObject locationReadyObject(bool ready)
{
    return QJsonObject{{QStringLiteral("result"), ready}};
}

QJsonObject traceDataObject(QStringList &traceLines)
{
    // The caller's list is emptied in the same step that takes its lines, so a second call without
    // new lines gives an empty array.
    const QStringList lines = std::exchange(traceLines, QStringList());
    return QJsonObject{{QStringLiteral("traceData"), QJsonArray::fromStringList(lines)}};
}

QJsonObject dbgUdpTargetObject(const QString &ipAddr, quint16 port, int enable)
{
    return QJsonObject{
        {QStringLiteral("dbgUdpClientEnable"), enable},
        {QStringLiteral("dbgUdpServerIpAddr"), ipAddr},
        {QStringLiteral("dbgUdpServerPort"), port},
    };
}
