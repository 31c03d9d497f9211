#include "platform/net/peeruser.h"

#include "platform/net/procfile.h"

#include <QList>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace PeerUser {

namespace {

// Far more sockets than a desktop PC has; a longer table is read only so far.
constexpr int tableLimit = 64 * 1024 * 1024;

const unsigned char v4MappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

bool endOf(const sockaddr_storage &address, End *end)
{
    if (address.ss_family == AF_INET) {
        const auto &v4 = reinterpret_cast<const sockaddr_in &>(address);
        std::memcpy(end->address, v4MappedPrefix, 12);
        std::memcpy(end->address + 12, &v4.sin_addr, 4);
        end->port = ntohs(v4.sin_port);
        return true;
    }
    if (address.ss_family == AF_INET6) {
        const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(address);
        std::memcpy(end->address, &v6.sin6_addr, 16);
        end->port = ntohs(v6.sin6_port);
        return true;
    }
    return false;
}

// "0100007F:1F90" (tcp) or 32 hex digits and a port (tcp6): the kernel prints each 32-bit
// word of the address as it lies in memory, read as a number of this machine.
bool parseEnd(const QByteArray &text, End *end)
{
    const int colon = text.indexOf(':');
    const QByteArray hex = text.left(colon);
    bool ok = colon > 0 && (hex.size() == 8 || hex.size() == 32);
    const uint port = ok ? text.mid(colon + 1).toUInt(&ok, 16) : 0;
    if (!ok || port > 0xFFFF)
        return false;
    quint32 words[4];
    for (int i = 0; i < hex.size() / 8; ++i) {
        words[i] = hex.mid(i * 8, 8).toUInt(&ok, 16);
        if (!ok)
            return false;
    }
    if (hex.size() == 8) {
        std::memcpy(end->address, v4MappedPrefix, 12);
        std::memcpy(end->address + 12, words, 4);
    } else {
        std::memcpy(end->address, words, 16);
    }
    end->port = quint16(port);
    return true;
}

bool sameEnd(const End &a, const End &b)
{
    return a.port == b.port && std::memcmp(a.address, b.address, 16) == 0;
}

} // namespace

bool findOwner(const QByteArray &table, const End &local, const End &remote, uid_t *uid)
{
    // "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ..."
    const QList<QByteArray> lines = table.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        End entryLocal;
        End entryRemote;
        if (fields.size() < 8 || !parseEnd(fields.at(1), &entryLocal) || !parseEnd(fields.at(2), &entryRemote))
            continue;
        if (!sameEnd(entryLocal, local) || !sameEnd(entryRemote, remote))
            continue;
        bool ok = false;
        const uint owner = fields.at(7).toUInt(&ok);
        if (!ok)
            return false;
        *uid = uid_t(owner);
        return true;
    }
    return false;
}

bool peerUid(int descriptor, uid_t *uid)
{
    sockaddr_storage ours{};
    sockaddr_storage theirs{};
    socklen_t oursSize = sizeof ours;
    socklen_t theirsSize = sizeof theirs;
    End local;
    End remote;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr *>(&ours), &oursSize) != 0
        || ::getpeername(descriptor, reinterpret_cast<sockaddr *>(&theirs), &theirsSize) != 0
        || !endOf(ours, &local) || !endOf(theirs, &remote))
        return false;
    // The peer's entry: its local end is our remote end. An IPv4 peer may have an IPv6
    // socket, listed in tcp6 with the IPv4 address in its mapped form.
    return findOwner(readProcFile("/proc/net/tcp", tableLimit), remote, local, uid)
           || findOwner(readProcFile("/proc/net/tcp6", tableLimit), remote, local, uid);
}

bool isOwnUser(int descriptor, QString *who)
{
    uid_t uid = 0;
    const bool found = peerUid(descriptor, &uid);
    if (found && uid == ::geteuid())
        return true;
    if (who)
        *who = found ? QStringLiteral("a process of user %1").arg(uid) : QStringLiteral("no process of this machine");
    return false;
}

} // namespace PeerUser
