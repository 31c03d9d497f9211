#pragma once
// Default gateways from the kernel's IPv4 routing table (/proc/net/route).
#include <QByteArray>
#include <QHash>
#include <QString>

// Maps each interface name to the gateway of its default route, as dotted text. Of
// several default routes through one interface the one with the lowest metric counts
// (the first on a tie). Lines that do not parse are skipped.
QHash<QString, QString> defaultGateways(const QByteArray &routeTable);
