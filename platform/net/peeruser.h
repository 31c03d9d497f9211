#pragma once
// Whose process is at the other end of a TCP connection made on this machine. Linux lists
// every TCP socket of the network namespace, with the user that owns it, in /proc/net/tcp
// and /proc/net/tcp6: the peer's socket is the one whose local end is the connection's
// remote end and whose remote end is its local end.
#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace PeerUser {

// The user owning the peer socket of the connected TCP socket `descriptor`. False when
// there is none on this machine (a peer on another host, a peer that has gone).
bool peerUid(int descriptor, uid_t *uid);

// The peer socket belongs to the user this program runs as (its effective user). When it
// does not, *who (if given) tells whose it is, for a log line.
bool isOwnUser(int descriptor, QString *who = nullptr);

// The uid of the entry of a /proc/net/tcp or tcp6 table whose local end is `local` and
// whose remote end is `remote`, each 16 address bytes (IPv4 as ::ffff:a.b.c.d) and a port.
struct End
{
    unsigned char address[16];
    quint16 port;
};
bool findOwner(const QByteArray &table, const End &local, const End &remote, uid_t *uid);

} // namespace PeerUser
