#pragma once
// Whose process is at the other end of a TCP connection made on this machine. The kernel's
// socket diagnostics look up the one peer socket (its local end is the connection's remote
// end, its remote end the connection's local end) and name its owner, at a cost that does
// not grow with the machine's other connections.
#include <QString>

#include <sys/types.h>

namespace PeerUser {

struct PeerOwner
{
    enum Kind {
        Live,       // a socket held by a process: `uid` owns it
        Orphaned,   // its process has closed it: nobody is left to read an answer
        NotFound,   // no such socket on this machine (a peer on another host, one that has gone)
        Unreadable, // the lookup failed: `reason` says why
    };
    Kind kind = NotFound;
    uid_t uid = 0;
    QString reason;
};

// Opens what the lookups use, so that they need no descriptor later: a server calls it before
// it listens, while descriptors are plenty. False with *error set when it cannot; the
// lookups then try again.
bool prepare(QString *error = nullptr);

// The owner of the peer socket of the connected TCP socket `descriptor`.
PeerOwner peerOwner(int descriptor);

// The user owning the live peer socket; false for every other kind of peer.
bool peerUid(int descriptor, uid_t *uid);

// The peer socket is a live one of the user this program runs as (its effective user).
// When it is not, *who (if given) tells what was found, for a log line.
bool isOwnUser(int descriptor, QString *who = nullptr);

// What a log line says of a peer that is not the user's own.
QString describe(const PeerOwner &owner);

} // namespace PeerUser
