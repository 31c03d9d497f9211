#pragma once
// The UDP sockets that share a port with some of this program's own: bound to the same
// port on an overlapping address (the same one, or either on every address), which only
// SO_REUSEPORT lets the kernel allow. One dump of the kernel's socket diagnostics per
// address family, filtered by the kernel to that port.
#include <QHostAddress>
#include <QVector>

namespace UdpPortSharers {

// Whether a socket other than `own` (descriptors of this process) is bound to `port` on an
// address that overlaps the IPv4 `address`; an IPv6 socket counts unless it is IPv6 only.
// A lookup that fails counts as one: the port is then not taken as shared with none.
bool othersThan(const QVector<int> &own, const QHostAddress &address, quint16 port);

} // namespace UdpPortSharers
