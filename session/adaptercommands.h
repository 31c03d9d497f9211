#pragma once
// netsh command lines that give the chosen adapter a fixed address for the DHCP server
// and bring back its own configuration afterwards.
#include <QString>

// "netsh interface ipv4 set address name="<adapter>" static <ip> <mask>[ <gateway> 1]"
QString netshSetStaticCommand(const QString &adapter, const QString &ip, const QString &mask, const QString &gateway);
// "netsh interface ipv4 set address "<adapter>" source=dhcp"
QString netshSetDhcpCommand(const QString &adapter);

// The netmask of an IPv4 address whose network has the given broadcast address (the
// longest prefix that fits); "255.255.255.0" when the two do not make a network.
QString netmaskFromBroadcast(const QString &ip, const QString &broadcast);
