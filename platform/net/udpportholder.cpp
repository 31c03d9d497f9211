#include "platform/net/udpportholder.h"

#include "platform/net/procfile.h"
#include "platform/net/sockdiagrequest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace UdpPortHolder {

namespace {

constexpr int answerWaitMs = 1000;
// The look for the process is given up beyond these: it must never hold up the window.
// Its time is the work it does itself, so that a busy machine, which puts the look aside
// now and then, gets the same answer; the time it may last on the clock only stops a look
// that waits on /proc.
constexpr int processLookWorkMs = 100;
constexpr int processLookClockMs = 2000;
constexpr int processLookEntries = 100000;

struct Socket
{
    bool found = false;
    uid_t uid = 0;
    quint32 inode = 0;
};

Socket lookUpSocket(const QHostAddress &address, quint16 port)
{
    Socket socket;
    const int descriptor = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (descriptor < 0)
        return socket;
    SockDiagRequest message = sockDiagLookup(AF_INET, IPPROTO_UDP, 1);
    // For UDP the kernel looks up the socket that a datagram to the "destination" would
    // reach: the local end goes there.
    message.request.id.idiag_dport = htons(port);
    message.request.id.idiag_dst[0] = htonl(address.toIPv4Address());
    alignas(nlmsghdr) char buffer[8192];
    pollfd ready{descriptor, POLLIN, 0};
    if (sendSockDiag(descriptor, message) && ::poll(&ready, 1, answerWaitMs) > 0) {
        int left = int(::recv(descriptor, buffer, sizeof buffer, MSG_DONTWAIT));
        for (auto *header = reinterpret_cast<nlmsghdr *>(buffer); left > 0 && NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                continue;
            const auto *found = static_cast<const inet_diag_msg *>(NLMSG_DATA(header));
            socket.found = true;
            socket.uid = found->idiag_uid;
            socket.inode = found->idiag_inode;
            break;
        }
    }
    ::close(descriptor);
    return socket;
}

// The processor time this thread has used.
qint64 threadWorkMs()
{
    timespec used{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return qint64(used.tv_sec) * 1000 + used.tv_nsec / 1000000;
}

bool isNumber(const char *name)
{
    if (!*name)
        return false;
    for (; *name; ++name)
        if (*name < '0' || *name > '9')
            return false;
    return true;
}

// The process runs as `uid` (its real or effective user). Its status tells, also for a
// process whose /proc entries the kernel gives to root (one that changed its user).
bool runsAs(const QByteArray &folder, uid_t uid)
{
    const QByteArray status = readProcFile((folder + "/status").constData(), 4096);
    const int at = status.indexOf("\nUid:");
    if (at < 0)
        return false;
    const QList<QByteArray> ids = status.mid(at + 5, status.indexOf('\n', at + 1) - at - 5).simplified().split(' ');
    return ids.size() >= 2 && (ids.at(0).toULong() == uid || ids.at(1).toULong() == uid);
}

// The process of `uid` that has the socket open: only that user's processes are looked
// through, and the look ends after a bounded number of entries or time.
pid_t processWithSocket(uid_t uid, quint32 inode)
{
    if (inode == 0)
        return 0;
    const QByteArray wanted = "socket:[" + QByteArray::number(inode) + ']';
    QElapsedTimer clock;
    clock.start();
    const qint64 workAtStart = threadWorkMs();
    int entries = 0;
    DIR *processes = ::opendir("/proc");
    if (!processes)
        return 0;
    pid_t found = 0;
    while (!found && entries < processLookEntries && threadWorkMs() - workAtStart < processLookWorkMs
           && clock.elapsed() < processLookClockMs) {
        const dirent *process = ::readdir(processes);
        if (!process)
            break;
        ++entries;
        if (!isNumber(process->d_name))
            continue;
        const QByteArray folder = QByteArray("/proc/") + process->d_name;
        if (!runsAs(folder, uid))
            continue;
        DIR *descriptors = ::opendir((folder + "/fd").constData());
        if (!descriptors)
            continue; // not ours to read
        while (const dirent *descriptor = ::readdir(descriptors)) {
            if (++entries >= processLookEntries)
                break;
            char link[64];
            const QByteArray path = folder + "/fd/" + descriptor->d_name;
            const ssize_t length = ::readlink(path.constData(), link, sizeof link);
            if (length == wanted.size() && std::memcmp(link, wanted.constData(), size_t(length)) == 0) {
                found = pid_t(std::atol(process->d_name));
                break;
            }
        }
        ::closedir(descriptors);
    }
    ::closedir(processes);
    return found;
}

QString userName(uid_t uid)
{
    const passwd *entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

} // namespace

Holder find(const QHostAddress &address, quint16 port)
{
    Holder holder;
    const Socket socket = lookUpSocket(address, port);
    holder.found = socket.found;
    holder.uid = socket.uid;
    holder.inode = socket.inode;
    return holder;
}

void findProcess(Holder *holder)
{
    if (!holder->found)
        return;
    holder->pid = processWithSocket(holder->uid, holder->inode);
    if (holder->pid > 0) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(holder->pid));
        if (comm.open(QIODevice::ReadOnly))
            holder->processName = QString::fromLocal8Bit(comm.read(64)).trimmed();
    }
}

QString describe(const Holder &holder)
{
    if (!holder.found)
        return QStringLiteral("another program");
    if (holder.pid <= 0)
        return QStringLiteral("a process of user %1").arg(userName(holder.uid));
    return QStringLiteral("process %1 (%2) of user %3").arg(holder.pid).arg(holder.processName, userName(holder.uid));
}

} // namespace UdpPortHolder
