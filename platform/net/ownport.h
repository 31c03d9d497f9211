#pragma once
// Sockets bound so that no other program can bind beside them and take their traffic, a
// program of the same user included. SO_REUSEPORT would let any socket of the user join
// one for good, so a socket carries it only for the moment in which this program binds
// one of its own beside it (the unit reply port on one address and on every address);
// whatever joined in that moment is found by the kernel's socket diagnostics and the new
// socket is given up. UDP sockets never get SO_REUSEADDR, which the kernel grants to all.
#include <QHostAddress>
#include <QVector>

namespace OwnPort {

// A socket of `type` (SOCK_DGRAM or SOCK_STREAM) bound to address:port, a stream socket
// also listening; QHostAddress::Any binds both IPv6 and IPv4. Non-blocking, closed on exec.
// `beside` (datagram sockets only): this program's sockets on the same port whose address
// overlaps (one of them on every address): the new one shares the port with them and with
// no other. -1 with errno set when it cannot (EADDRINUSE: another socket holds the port, or
// one of another process took the moment it was shared).
int bind(int type, const QHostAddress &address, quint16 port, const QVector<int> &beside = {});

} // namespace OwnPort
