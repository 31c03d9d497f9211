/*
 * Serves adapter lists from memory: readAdapters() copies out the public `adapters` field or fails
 * on request, and makeAdapter() and setOperStatus() help to fill and change that field between
 * reads.
 */
#include "platform/net/fakenetadapterprovider.h"

#include <QHostAddress>

bool FakeNetAdapterProvider::readAdapters(QVector<NetAdapter> *out, QString *error)
{
    // Counted before the failure check, so failed reads count too.
    ++readCount;
    out->clear();
    if (failReads) {
        if (error)
            *error = QStringLiteral("no network adapter present");
        return false;
    }
    *out = adapters;
    return true;
}

QNetworkInterface FakeNetAdapterProvider::networkInterface(const QString &)
{
    return QNetworkInterface();
}

NetAdapter FakeNetAdapterProvider::makeAdapter(const QString &name, const QString &description, const QString &ip,
                                               bool dhcp)
{
    NetAdapter a;
    a.name = name;
    a.description = description;
    a.friendlyName = name;
    a.type = QNetworkInterface::Ethernet;
    a.ipAddress = ip;
    a.netmask = QStringLiteral("255.255.255.0");
    const quint32 v = QHostAddress(ip).toIPv4Address();
    a.broadcast = QHostAddress((v & 0xFFFFFF00u) | 0xFFu).toString();
    a.gateway = QHostAddress((v & 0xFFFFFF00u) | 0x01u).toString();
    a.addressCount = 1;
    a.dhcpEnabled = dhcp;
    a.operStatus = NetOperStatus::Up;
    return a;
}

bool FakeNetAdapterProvider::setOperStatus(const QString &name, NetOperStatus status)
{
    // Iterates by reference, so the change lands in the stored list; of two adapters with one
    // name, the first is changed.
    for (NetAdapter &a : adapters) {
        if (a.name == name) {
            a.operStatus = status;
            return true;
        }
    }
    return false;
}
