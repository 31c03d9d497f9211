#pragma once
// Who holds a UDP port of this machine: the kernel's socket diagnostics list the sockets
// bound to it and their owners; the processes are those whose descriptors this program may
// read (its own user's, or every one for root).
#include <QList>
#include <QString>

#include <sys/types.h>

namespace PortHolder {

struct Holder
{
    uid_t uid = 0;
    QString user;            // the user's name, or empty when it has none
    QList<pid_t> processes;  // those found holding the socket
    QString processNames;    // "1234 (nc), 1240 (nc)"
};

// The sockets bound to UDP `port` (IPv4 or IPv6, any address), except those of this process.
QList<Holder> udpHolders(quint16 port);

// For a log line: "process 1234 (nc) of user 65534 (nobody)", "a process of user 65534
// (nobody)" when its process cannot be seen, several joined by "; ", or "another process"
// when the kernel names none.
QString describe(const QList<Holder> &holders);

} // namespace PortHolder
