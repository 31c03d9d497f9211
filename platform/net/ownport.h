#pragma once
// Sockets bound so that no other program can bind beside them and take their traffic, a
// program of the same user included: none is ever opened to sharing (SO_REUSEPORT would let
// any socket of the user join it, SO_REUSEADDR on a datagram socket any socket at all). A
// socket on one address keeps the port on that address and on every address; sockets of
// this program on distinct addresses of one port need no sharing either.
#include <QHostAddress>

namespace OwnPort {

// A socket of `type` (SOCK_DGRAM or SOCK_STREAM) bound to address:port, a stream socket
// also listening; QHostAddress::Any binds both IPv6 and IPv4. Non-blocking, closed on exec.
// -1 with errno set when it cannot (EADDRINUSE: another socket holds the port there).
int bind(int type, const QHostAddress &address, quint16 port);

} // namespace OwnPort
