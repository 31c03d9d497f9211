#pragma once
// Sockets bound so that no other user's process can bind beside them and take their
// traffic, while this user's own may (a replacement is bound before the socket it replaces
// is closed, so the port is never free in between): SO_REUSEPORT, which the kernel grants
// only among sockets of one user, and for UDP no SO_REUSEADDR, which it would grant to all.
#include <QHostAddress>

namespace OwnPort {

// A socket of `type` (SOCK_DGRAM or SOCK_STREAM) bound to address:port, a stream socket
// also listening; QHostAddress::Any binds both IPv6 and IPv4. Non-blocking, closed on exec.
// -1 with errno set when it cannot (EADDRINUSE: another process holds the port).
int bind(int type, const QHostAddress &address, quint16 port);

} // namespace OwnPort
