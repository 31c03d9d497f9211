#pragma once
// Adapters of this Linux system: QNetworkInterface for names and addresses (the kernel's
// netlink answers, no child process), /proc/net/route for the gateways and
// /sys/class/net for the link state. One read takes well under a millisecond.
#include "platform/net/netadapterprovider.h"

#include <QHash>
#include <QList>
#include <QNetworkAddressEntry>

class LinuxNetAdapterProvider : public NetAdapterProvider
{
public:
    bool readAdapters(QVector<NetAdapter> *adapters, QString *error) override;
    QNetworkInterface networkInterface(const QString &name) override;

    // The adapter record of one interface; `gateways` maps interface names to gateways.
    static NetAdapter adapterFrom(const QNetworkInterface &intf, const QHash<QString, QString> &gateways);

    // Text shown in the adapter list: the human-readable name when the system has one,
    // else the name with the hardware address, else the name alone.
    static QString describe(const QString &name, const QString &humanReadableName, const QString &hardwareAddress);

    // Takes address, netmask, broadcast and DHCP flag from the first IPv4 entry; the
    // IPv6 entries that follow it have no broadcast address and are ignored.
    static void takeFirstIpv4(NetAdapter *adapter, const QList<QNetworkAddressEntry> &entries);

    // An address counts as DHCP-assigned when the kernel holds it with a finite valid
    // lifetime: DHCP clients (NetworkManager, systemd-networkd, dhclient, dhcpcd) install
    // a lease that way, while a static address is permanent. This reads the address
    // itself, so it holds whichever network manager runs, and needs no child process.
    static bool isDhcpAddress(const QNetworkAddressEntry &entry);
};
