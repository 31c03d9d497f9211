#include "platform/net/netroutetable.h"

#include <QHostAddress>
#include <QList>

#include <arpa/inet.h>

namespace {

// Route flags of <linux/route.h>.
constexpr quint32 routeUp = 0x0001;
constexpr quint32 routeGateway = 0x0002;

// Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
enum Column { Iface = 0, Destination = 1, Gateway = 2, Flags = 3, Metric = 6, Mask = 7, MinColumns = 8 };

bool parseHex(const QByteArray &field, quint32 *value)
{
    bool ok = false;
    const qulonglong v = field.toULongLong(&ok, 16);
    if (!ok || v > 0xFFFFFFFFull)
        return false;
    *value = static_cast<quint32>(v);
    return true;
}

} // namespace

QHash<QString, QString> defaultGateways(const QByteArray &routeTable)
{
    QHash<QString, QString> gateways;
    QHash<QString, quint32> metrics;
    const QList<QByteArray> lines = routeTable.split('\n');
    for (int i = 1; i < lines.size(); ++i) { // the first line names the columns
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() < MinColumns)
            continue;
        quint32 destination, gateway, flags, metric, mask;
        if (!parseHex(fields.at(Destination), &destination) || !parseHex(fields.at(Gateway), &gateway)
            || !parseHex(fields.at(Flags), &flags) || !parseHex(fields.at(Mask), &mask))
            continue;
        bool metricOk = false;
        metric = fields.at(Metric).toUInt(&metricOk);
        if (!metricOk)
            continue;
        if (destination != 0 || mask != 0 || (flags & (routeUp | routeGateway)) != (routeUp | routeGateway))
            continue;
        const QString iface = QString::fromLatin1(fields.at(Iface));
        if (metrics.contains(iface) && metrics.value(iface) <= metric)
            continue;
        // The kernel prints the address as the integer it holds in network byte order.
        metrics.insert(iface, metric);
        gateways.insert(iface, QHostAddress(ntohl(gateway)).toString());
    }
    return gateways;
}
