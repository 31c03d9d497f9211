#include "platform/net/peeruser.h"

#include "platform/net/sockdiagrequest.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/tcp.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace PeerUser {

namespace {

// The kernel answers a lookup while it is sent; the wait only guards a lost answer.
constexpr int answerWaitMs = 1000;

const unsigned char v4MappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

struct End
{
    int family = AF_UNSPEC; // AF_INET, or AF_INET6 for an address that is no mapped IPv4 one
    quint32 address[4] = {}; // network order, IPv4 in the first word
    quint16 port = 0;        // network order
};

bool endOf(const sockaddr_storage &address, End *end)
{
    if (address.ss_family == AF_INET) {
        const auto &v4 = reinterpret_cast<const sockaddr_in &>(address);
        end->family = AF_INET;
        std::memcpy(end->address, &v4.sin_addr, 4);
        end->port = v4.sin_port;
        return true;
    }
    if (address.ss_family == AF_INET6) {
        const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(address);
        end->port = v6.sin6_port;
        // The kernel finds a mapped IPv4 connection by its IPv4 ends, whichever family the
        // socket at either end has.
        if (std::memcmp(&v6.sin6_addr, v4MappedPrefix, 12) == 0) {
            end->family = AF_INET;
            std::memcpy(end->address, reinterpret_cast<const unsigned char *>(&v6.sin6_addr) + 12, 4);
        } else {
            end->family = AF_INET6;
            std::memcpy(end->address, &v6.sin6_addr, 16);
        }
        return true;
    }
    return false;
}

// One netlink socket for the life of the program, so that a lookup needs no descriptor of
// its own: a process that has run out of them still tells its own user's peers apart.
class DiagSocket
{
public:
    bool open(QString *error)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return openLocked(error);
    }

    PeerOwner lookUp(const End &peer, const End &ours)
    {
        std::lock_guard<std::mutex> lock(mutex);
        QString error;
        if (!openLocked(&error))
            return unreadable(error);
        SockDiagRequest message = sockDiagLookup(quint8(peer.family), IPPROTO_TCP, ++sequence);
        message.request.id.idiag_sport = peer.port;
        message.request.id.idiag_dport = ours.port;
        std::memcpy(message.request.id.idiag_src, peer.address, sizeof peer.address);
        std::memcpy(message.request.id.idiag_dst, ours.address, sizeof ours.address);
        if (!sendSockDiag(descriptor, message))
            return failed("the lookup could not be sent", errno);
        return readAnswer(message.header.nlmsg_seq, peer, ours);
    }

private:
    bool openLocked(QString *error)
    {
        if (descriptor < 0)
            descriptor = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
        if (descriptor >= 0)
            return true;
        if (error)
            *error = errno == EMFILE || errno == ENFILE
                         ? QStringLiteral("out of file descriptors")
                         : QStringLiteral("no socket diagnostics: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }

    PeerOwner readAnswer(quint32 seq, const End &peer, const End &ours)
    {
        alignas(nlmsghdr) char buffer[8192];
        for (;;) {
            pollfd ready{descriptor, POLLIN, 0};
            const int polled = ::poll(&ready, 1, answerWaitMs);
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled <= 0)
                return failed("no answer from the kernel", polled < 0 ? errno : ETIMEDOUT);
            const ssize_t size = ::recv(descriptor, buffer, sizeof buffer, MSG_DONTWAIT);
            if (size < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                return failed("the answer could not be read", errno);
            }
            int left = int(size);
            for (auto *header = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(header, left);
                 header = NLMSG_NEXT(header, left)) {
                if (header->nlmsg_seq != seq)
                    continue; // the late answer to a lookup given up before
                if (header->nlmsg_type == NLMSG_ERROR) {
                    const auto *error = static_cast<const nlmsgerr *>(NLMSG_DATA(header));
                    if (header->nlmsg_len >= NLMSG_LENGTH(sizeof *error) && error->error == -ENOENT)
                        return PeerOwner{};
                    return unreadable(QStringLiteral("the kernel refused the lookup: %1")
                                          .arg(QString::fromLocal8Bit(std::strerror(-error->error))));
                }
                if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                    continue;
                return ownerOf(*static_cast<const inet_diag_msg *>(NLMSG_DATA(header)), peer, ours);
            }
        }
    }

    static PeerOwner ownerOf(const inet_diag_msg &found, const End &peer, const End &ours)
    {
        // The lookup falls back on a listener of the port; only the connection itself counts.
        if (found.idiag_state == TCP_LISTEN || found.id.idiag_sport != peer.port || found.id.idiag_dport != ours.port
            || !sameAddress(found, ours))
            return PeerOwner{};
        PeerOwner owner;
        // A socket without an inode has no process left: closed (orphaned), or waiting out
        // its last packets; the kernel's uid of it names nobody who reads.
        owner.kind = found.idiag_inode == 0 ? PeerOwner::Orphaned : PeerOwner::Live;
        owner.uid = found.idiag_uid;
        return owner;
    }

    // A dual-stack socket lists a mapped IPv4 address in its IPv6 form.
    static bool sameAddress(const inet_diag_msg &found, const End &ours)
    {
        const auto *address = reinterpret_cast<const unsigned char *>(found.id.idiag_dst);
        if (ours.family == AF_INET6)
            return found.idiag_family == AF_INET6 && std::memcmp(address, ours.address, 16) == 0;
        if (found.idiag_family == AF_INET6)
            return std::memcmp(address, v4MappedPrefix, 12) == 0 && std::memcmp(address + 12, ours.address, 4) == 0;
        return std::memcmp(address, ours.address, 4) == 0;
    }

    // After a failed exchange the socket may hold a half answer: the next lookup starts anew.
    PeerOwner failed(const char *what, int error)
    {
        ::close(descriptor);
        descriptor = -1;
        return unreadable(QStringLiteral("%1 (%2)").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error))));
    }

    static PeerOwner unreadable(const QString &reason)
    {
        PeerOwner owner;
        owner.kind = PeerOwner::Unreadable;
        owner.reason = reason;
        return owner;
    }

    std::mutex mutex;
    int descriptor = -1;
    quint32 sequence = 0;
};

DiagSocket &diagSocket()
{
    static DiagSocket *socket = new DiagSocket; // never destroyed: used until the very end
    return *socket;
}

} // namespace

bool prepare(QString *error)
{
    return diagSocket().open(error);
}

PeerOwner peerOwner(int descriptor)
{
    sockaddr_storage ours{};
    sockaddr_storage theirs{};
    socklen_t oursSize = sizeof ours;
    socklen_t theirsSize = sizeof theirs;
    End local;
    End remote;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr *>(&ours), &oursSize) != 0
        || ::getpeername(descriptor, reinterpret_cast<sockaddr *>(&theirs), &theirsSize) != 0)
        return PeerOwner{}; // not connected (any more): nobody at the other end
    if (!endOf(ours, &local) || !endOf(theirs, &remote) || local.family != remote.family)
        return PeerOwner{};
    return diagSocket().lookUp(remote, local);
}

bool peerUid(int descriptor, uid_t *uid)
{
    const PeerOwner owner = peerOwner(descriptor);
    if (owner.kind != PeerOwner::Live)
        return false;
    *uid = owner.uid;
    return true;
}

QString describe(const PeerOwner &owner)
{
    switch (owner.kind) {
    case PeerOwner::Live:
        return QStringLiteral("a process of user %1").arg(owner.uid);
    case PeerOwner::Orphaned:
        return QStringLiteral("a socket its process has closed (no owner is left to read the answer)");
    case PeerOwner::NotFound:
        return QStringLiteral("no process of this machine");
    case PeerOwner::Unreadable:
        break;
    }
    return QStringLiteral("a socket whose owner could not be read: %1").arg(owner.reason);
}

bool isOwnUser(int descriptor, QString *who)
{
    const PeerOwner owner = peerOwner(descriptor);
    if (owner.kind == PeerOwner::Live && owner.uid == ::geteuid())
        return true;
    if (who)
        *who = describe(owner);
    return false;
}

} // namespace PeerUser
