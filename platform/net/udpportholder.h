#pragma once
// Who holds a UDP port of this machine: the socket that takes the datagrams sent to an
// address and port, as the kernel's socket diagnostics find it (one lookup, whatever the
// machine's other sockets), its user, and the process that has it open where a bounded
// look through /proc finds it.
#include <QHostAddress>
#include <QString>

#include <sys/types.h>

namespace UdpPortHolder {

struct Holder
{
    bool found = false; // a socket takes the datagrams sent to that address and port
    uid_t uid = 0;
    quint32 inode = 0;   // the socket's, which tells one holder from the next
    pid_t pid = 0;       // 0: no process found to have it open (or not looked for)
    QString processName; // the system's short name of that process
};

// The IPv4 socket that receives datagrams sent to `address`:`port` (a broadcast address
// finds the sockets bound to every address): one question to the kernel.
Holder find(const QHostAddress &address, quint16 port);
// Fills in the process that has the holder's socket open, when a bounded look through
// /proc finds it among the processes of the holder's user that this program may look into.
void findProcess(Holder *holder);

// "process <pid> (<name>) of user <user>", "a process of user <user>" when no process was
// found, or "another program" when the kernel named no socket.
QString describe(const Holder &holder);

} // namespace UdpPortHolder
