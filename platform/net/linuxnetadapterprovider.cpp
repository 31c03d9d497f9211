/*
 * Builds the adapter list by joining three sources for each interface Qt reports: its own data,
 * the gateway found under its name in the routing table, and the link state. readAdapters() parses
 * the routing table once and passes the map to adapterFrom(), which fills one record through the
 * static helpers. No state is kept between calls, so each read shows the system as it is then.
 */
#include "platform/net/linuxnetadapterprovider.h"

#include "platform/net/netlinkstate.h"
#include "platform/net/netroutetable.h"
#include "platform/net/procfile.h"

#include <algorithm>
#include <unistd.h>

namespace {

// Routing tables of a desktop PC are a few lines; the limit only guards against a huge one.
constexpr int routeTableLimit = 4 * 1024 * 1024;

// True when no digit other than 0 occurs, as in the "00:00:00:00:00:00" of loopback; an empty text
// is true as well.
bool isZeroHardwareAddress(const QString &address)
{
    for (const QChar c : address) {
        if (c != QLatin1Char('0') && c != QLatin1Char(':') && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

} // namespace

bool LinuxNetAdapterProvider::readAdapters(QVector<NetAdapter> *adapters, QString *error)
{
    adapters->clear();
    // An unreadable table yields no gateways but does not fail the read; the adapters are still
    // listed.
    const QHash<QString, QString> gateways = defaultGateways(readProcFile("/proc/net/route", routeTableLimit));
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    adapters->reserve(interfaces.size());
    for (const QNetworkInterface &intf : interfaces)
        adapters->append(adapterFrom(intf, gateways));
    // Loopback goes last, so that the first listed adapter (the fallback choice) is one
    // that can reach units.
    std::stable_partition(adapters->begin(), adapters->end(),
                          [](const NetAdapter &a) { return a.type != QNetworkInterface::Loopback; });
    if (adapters->isEmpty()) {
        if (error)
            *error = QStringLiteral("no network adapter present");
        return false;
    }
    return true;
}

QNetworkInterface LinuxNetAdapterProvider::networkInterface(const QString &name)
{
    return QNetworkInterface::interfaceFromName(name);
}

NetAdapter LinuxNetAdapterProvider::adapterFrom(const QNetworkInterface &intf, const QHash<QString, QString> &gateways)
{
    NetAdapter adapter;
    adapter.name = intf.name();
    adapter.friendlyName = intf.humanReadableName();
    adapter.hardwareAddress = intf.hardwareAddress();
    // Needs the three fields above, so it must follow them.
    adapter.description = describe(adapter.name, adapter.friendlyName, adapter.hardwareAddress);
    adapter.index = intf.index();
    adapter.type = intf.type();
    adapter.flags = intf.flags();
    adapter.mtu = intf.maximumTransmissionUnit();
    const QList<QNetworkAddressEntry> entries = intf.addressEntries();
    adapter.addressCount = entries.size();
    takeFirstIpv4(&adapter, entries);
    // An interface without a default route is not in the map and gets an empty text.
    adapter.gateway = gateways.value(adapter.name);
    adapter.operStatus = readOperStatus(intf);
    return adapter;
}

QString LinuxNetAdapterProvider::describe(const QString &name, const QString &humanReadableName,
                                          const QString &hardwareAddress)
{
    // A human-readable name equal to the system name tells the user nothing more, so it is passed
    // over for the hardware address.
    if (!humanReadableName.isEmpty() && humanReadableName != name)
        return humanReadableName;
    if (hardwareAddress.isEmpty() || isZeroHardwareAddress(hardwareAddress))
        return name;
    return QStringLiteral("%1 (%2)").arg(name, hardwareAddress);
}

void LinuxNetAdapterProvider::takeFirstIpv4(NetAdapter *adapter, const QList<QNetworkAddressEntry> &entries)
{
    // Stops at the first IPv4 entry. With none, the address texts stay empty and the DHCP flag
    // false, as the record was created.
    for (const QNetworkAddressEntry &entry : entries) {
        if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        adapter->ipAddress = entry.ip().toString();
        adapter->netmask = entry.netmask().toString();
        adapter->broadcast = entry.broadcast().isNull() ? QString() : entry.broadcast().toString();
        adapter->dhcpEnabled = isDhcpAddress(entry);
        return;
    }
}

bool LinuxNetAdapterProvider::isDhcpAddress(const QNetworkAddressEntry &entry)
{
    // An address whose lifetime is unknown counts as static, since nothing then shows that it
    // expires.
    return entry.isLifetimeKnown() && !entry.isPermanent();
}
