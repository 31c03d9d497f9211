/*
 * Finds who else is bound to a UDP port and words it for a log. udpHolders takes a netlink dump of
 * the IPv4 and then the IPv6 sockets, drops those this process has open itself, and matches the
 * rest by inode against the descriptor links under /proc to get process ids and names. describe
 * turns the resulting list into text. A step that fails reports no error: it leaves the list
 * shorter, or a name or process empty, and the text falls back accordingly.
 */
#include "platform/net/portholder.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PortHolder {

namespace {

constexpr int answerWaitMs = 1000;

// One kernel entry cut down to what the search needs: the uid limits which processes are looked
// through, and the inode is the number in their "socket:[inode]" links.
struct BoundSocket
{
    uid_t uid = 0;
    quint32 inode = 0;
};

// Every UDP socket of one family whose local port is `port`, by a dump of the kernel's list.
void collectBound(int family, quint16 port, QList<BoundSocket> *found)
{
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return;
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // The dump flag asks for every matching socket, so the answer may span several reads and ends
    // with NLMSG_DONE.
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.header.nlmsg_seq = 1;
    message.request.sdiag_family = quint8(family);
    message.request.sdiag_protocol = IPPROTO_UDP;
    message.request.idiag_states = ~0U;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &message, sizeof message, MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel)
        != ssize_t(sizeof message)) {
        ::close(fd);
        return;
    }
    alignas(nlmsghdr) char buffer[16384];
    for (bool done = false; !done;) {
        pollfd ready{fd, POLLIN, 0};
        // The wait applies to each read, not to the whole dump; when it runs out, what earlier
        // reads appended to found is kept.
        if (::poll(&ready, 1, answerWaitMs) <= 0)
            break;
        const ssize_t size = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (size < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (size <= 0)
            break;
        int left = int(size);
        for (auto *header = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR) {
                done = true;
                break;
            }
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                continue;
            const auto *socket = static_cast<const inet_diag_msg *>(NLMSG_DATA(header));
            // The port arrives in network byte order: 5353 is stored as the bytes 14 E9, which a
            // little-endian machine would read as 59668 without ntohs. Inode 0 could match no
            // descriptor link.
            if (ntohs(socket->id.idiag_sport) == port && socket->idiag_inode != 0)
                found->append(BoundSocket{socket->idiag_uid, socket->idiag_inode});
        }
    }
    ::close(fd);
}

// What a descriptor's link names, "socket:[inode]" for a socket (as it stands: it is no path).
QString linkTarget(const QString &path)
{
    char target[128];
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    // readlink adds no terminating zero, so the length it returns bounds the string.
    return size > 0 ? QString::fromLatin1(target, int(size)) : QString();
}

QSet<QString> ownSocketLinks()
{
    QSet<QString> links;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // Qt classes sockets as system files, so QDir::System is what lets their links into the
    // listing.
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
        links.insert(linkTarget(fds.filePath(fd)));
    return links;
}

// The processes of `uid` with a descriptor of the socket: only the user's own processes are
// looked through, those this program may read.
QList<pid_t> processesHolding(uid_t uid, const QString &link)
{
    QList<pid_t> found;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const pid_t pid = pid_t(entry.toInt(&numeric));
        struct stat st;
        // Cheap tests come first: names such as "self" drop out before any stat, and the
        // directory's owner decides before any descriptor is read.
        if (!numeric || pid == ::getpid() || ::stat(QFile::encodeName(proc.filePath(entry)).constData(), &st) != 0
            || st.st_uid != uid)
            continue;
        const QDir fds(proc.filePath(entry) + QStringLiteral("/fd"));
        for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
            if (linkTarget(fds.filePath(fd)) == link) {
                found.append(pid);
                break;
            }
        }
    }
    return found;
}

QString processName(pid_t pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
}

QString userName(uid_t uid)
{
    passwd entry{};
    passwd *found = nullptr;
    // An entry too long for this buffer makes getpwuid_r fail, which gives an empty name just as
    // an unknown uid does.
    char text[1024];
    return ::getpwuid_r(uid, &entry, text, sizeof text, &found) == 0 && found ? QString::fromLocal8Bit(found->pw_name)
                                                                                : QString();
}

} // namespace

QList<Holder> udpHolders(quint16 port)
{
    QList<BoundSocket> bound;
    collectBound(AF_INET, port, &bound);
    collectBound(AF_INET6, port, &bound);
    const QSet<QString> own = ownSocketLinks();
    QList<Holder> holders;
    for (const BoundSocket &socket : std::as_const(bound)) {
        const QString link = QStringLiteral("socket:[%1]").arg(socket.inode);
        if (own.contains(link))
            continue;
        Holder holder;
        holder.uid = socket.uid;
        holder.user = userName(socket.uid);
        holder.processes = processesHolding(socket.uid, link);
        QStringList names;
        for (pid_t pid : std::as_const(holder.processes))
            names << QStringLiteral("%1 (%2)").arg(pid).arg(processName(pid));
        holder.processNames = names.join(QStringLiteral(", "));
        holders.append(holder);
    }
    return holders;
}

QString describe(const QList<Holder> &holders)
{
    QStringList said;
    for (const Holder &holder : holders) {
        const QString user = holder.user.isEmpty() ? QStringLiteral("user %1").arg(holder.uid)
                                                   : QStringLiteral("user %1 (%2)").arg(holder.uid).arg(holder.user);
        // The two-argument arg replaces both markers in one pass, so a "%2" inside a process name
        // is left as it is.
        said << (holder.processes.isEmpty() ? QStringLiteral("a process of %1").arg(user)
                                            : QStringLiteral("process %1 of %2").arg(holder.processNames, user));
    }
    // Process 1234 (nc) holding both an IPv4 and an IPv6 socket on the port gives the same phrase
    // twice; it is said once.
    said.removeDuplicates();
    return said.isEmpty() ? QStringLiteral("another process") : said.join(QStringLiteral("; "));
}

} // namespace PortHolder
