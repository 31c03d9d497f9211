#pragma once
// One network adapter as the adapter dialog sees it: its names, its first IPv4 address
// with netmask and broadcast, its default gateway, the DHCP flag and the link state.
#include <QNetworkInterface>
#include <QString>

// Link states as RFC 2863 numbers them (the same numbers the kernel's operstate names).
enum class NetOperStatus {
    Up = 1,
    Down = 2,
    Testing = 3,
    Unknown = 4,
    Dormant = 5,
    NotPresent = 6,
    LowerLayerDown = 7,
};

struct NetAdapter
{
    QString name;            // system name, as QNetworkInterface::name() gives it
    QString description;     // text shown in the adapter list; unique per adapter
    QString friendlyName;    // QNetworkInterface::humanReadableName()
    QString hardwareAddress; // "AA:BB:CC:DD:EE:FF", empty when the adapter has none
    int index = 0;           // kernel interface index
    QNetworkInterface::InterfaceType type = QNetworkInterface::Unknown;
    QNetworkInterface::InterfaceFlags flags;
    int mtu = 0;
    int addressCount = 0;    // all address entries, IPv4 and IPv6
    QString ipAddress;       // first IPv4 address, empty when the adapter has none
    QString netmask;         // netmask of that address
    QString broadcast;       // broadcast address of that same IPv4 entry
    QString gateway;         // default gateway through this adapter, empty when none
    bool dhcpEnabled = false;
    NetOperStatus operStatus = NetOperStatus::Unknown;
};

// "Up", "Down", ... as the debug dump prints them.
QString operStatusText(NetOperStatus status);

// Adapter type as the debug dump prints it ("Ethernet", "PPP", ...).
QString adapterTypeText(QNetworkInterface::InterfaceType type);
