#include "tests/support/otheruserclient.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tarntest {

namespace {

// What the child reports, first in its pipe: then the bytes it received.
enum Report : char { NotConnected = 'n', Closed = 'c', TimedOut = 't' };

bool becomeOtherUser()
{
    const gid_t group = otherUid;
    return ::setgroups(1, &group) == 0 && ::setgid(otherUid) == 0 && ::setuid(otherUid) == 0;
}

// In the child of a forked process with threads: system calls only.
[[noreturn]] void runClient(int out, quint32 address, quint16 port, const QByteArray &request, int timeoutMs,
                           quint32 from)
{
    char report = NotConnected;
    char received[65536];
    ssize_t receivedSize = 0;
    int fd = -1;
    if (becomeOtherUser())
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(from);
    if (fd >= 0 && from != 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0) {
        ::close(fd);
        fd = -1;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0) {
        report = TimedOut;
        (void)::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
        pollfd wait{fd, POLLIN, 0};
        while (::poll(&wait, 1, timeoutMs) > 0) {
            const ssize_t n = ::recv(fd, received + receivedSize, sizeof received - size_t(receivedSize), 0);
            if (n <= 0 || receivedSize + n == ssize_t(sizeof received)) {
                report = Closed;
                break;
            }
            receivedSize += n;
        }
    }
    (void)::write(out, &report, 1);
    (void)::write(out, received, size_t(receivedSize));
    ::_exit(0);
}

// In the child: connects and closes until `ms` have passed, then reports the count as text.
[[noreturn]] void runConnectLoop(int out, quint32 address, quint16 port, int ms)
{
    long long made = 0;
    if (becomeOtherUser()) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(address);
        timespec start{};
        ::clock_gettime(CLOCK_MONOTONIC, &start);
        for (timespec now = start; (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 < ms;
             ::clock_gettime(CLOCK_MONOTONIC, &now)) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            if (fd < 0)
                break;
            if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0)
                ++made;
            ::close(fd);
        }
    }
    char count[32];
    const int length = std::snprintf(count, sizeof count, "%lld", made);
    (void)::write(out, count, size_t(length));
    ::_exit(0);
}

// In the child: a UDP socket of the other user bound with SO_REUSEADDR and SO_REUSEPORT,
// as a process out for a port's datagrams would bind it; -1 when it cannot.
int bindAsOtherUser(quint32 address, quint16 port)
{
    const int fd = becomeOtherUser() ? ::socket(AF_INET, SOCK_DGRAM, 0) : -1;
    const int on = 1;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(address);
    if (fd >= 0
        && (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
            || ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0
            || ::bind(fd, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// In the child: binds as runDatagramTaker does, reports 'b' or 'n', then holds the port
// until the other end of `control` closes.
[[noreturn]] void runPortHolder(int out, int control, quint32 address, quint16 port, const char *name)
{
    if (name)
        ::prctl(PR_SET_NAME, name);
    const int fd = bindAsOtherUser(address, port);
    const bool bound = fd >= 0;
    (void)::write(out, bound ? "b" : "n", 1);
    ::close(out);
    char byte;
    while (::read(control, &byte, 1) > 0) {
    }
    ::_exit(0);
}

// In the child: reports 'b' or 'n' once it tried to bind, then the count as text.
[[noreturn]] void runDatagramTaker(int out, quint32 address, quint16 port, int listenMs)
{
    const int fd = bindAsOtherUser(address, port);
    const bool bound = fd >= 0;
    (void)::write(out, bound ? "b" : "n", 1);
    int received = 0;
    char datagram[65536];
    pollfd wait{fd, POLLIN, 0};
    while (bound && ::poll(&wait, 1, listenMs) > 0)
        if (::recv(fd, datagram, sizeof datagram, 0) >= 0)
            ++received;
    char count[16];
    const int length = std::snprintf(count, sizeof count, "%d", received);
    (void)::write(out, count, size_t(length));
    ::_exit(0);
}

// Reads what the child writes until it closes its end or `limitMs` passes, running the
// event loop meanwhile; `enough` may end the wait early.
QByteArray readChild(int in, int limitMs, const std::function<bool(const QByteArray &)> &enough)
{
    QByteArray report;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < limitMs && !(enough && enough(report))) {
        pollfd wait{in, POLLIN, 0};
        if (::poll(&wait, 1, 5) > 0) {
            char buffer[65536];
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n <= 0)
                break;
            report.append(buffer, int(n));
        }
        QCoreApplication::processEvents();
    }
    return report;
}

void endChild(pid_t child)
{
    if (child > 0) {
        ::kill(child, SIGKILL); // gone already, unless it outran every limit
        ::waitpid(child, nullptr, 0);
    }
}

// In the child of a forked process with threads: system calls only.
[[noreturn]] void plant(const QByteArray &path, const QByteArray &bytes)
{
    int error = EPERM;
    if (becomeOtherUser()) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
        error = fd < 0 ? errno : (::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() ? 0 : EIO);
    }
    ::_exit(error);
}

} // namespace

OtherUserDatagrams bindBesideAsOtherUser(const QHostAddress &address, quint16 port,
                                         const std::function<void()> &whileBound, int listenMs)
{
    OtherUserDatagrams result;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return result;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        runDatagramTaker(pipeEnds[1], address.toIPv4Address(), port, listenMs);
    }
    ::close(pipeEnds[1]);
    const QByteArray first = readChild(pipeEnds[0], 10000, [](const QByteArray &got) { return !got.isEmpty(); });
    result.bound = first.startsWith('b');
    whileBound();
    const QByteArray rest = first.mid(1) + readChild(pipeEnds[0], listenMs + 10000, nullptr);
    ::close(pipeEnds[0]);
    endChild(child);
    result.received = rest.toInt();
    return result;
}

OtherUserLiveLock::OtherUserLiveLock(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    int hold[2];
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::pipe2(hold, O_CLOEXEC) != 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    // The child shares the locked open file and keeps it once this end is closed.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(hold[1]);
        char byte;
        while (becomeOtherUser() && ::read(hold[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(hold[0]);
    pid = child;
    control = hold[1];
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const QByteArray content = QByteArray::number(child) + '\n'
        + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n' + QByteArray(host) + '\n';
    isHeld = child > 0 && ::write(fd, content.constData(), size_t(content.size())) == content.size()
        && ::fchown(fd, otherUid, otherUid) == 0;
    ::close(fd);
}

OtherUserLiveLock::~OtherUserLiveLock()
{
    if (control >= 0)
        ::close(control);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
}

int plantAsOtherUser(const QByteArray &path, const QByteArray &bytes)
{
    const pid_t child = ::fork();
    if (child == 0)
        plant(path, bytes);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return ECHILD;
    return WEXITSTATUS(status);
}

QString otherUserUnavailable()
{
    // Asked once: a child tries it, so that the answer is what the tests would meet.
    static const QString why = [] {
        if (::geteuid() != 0)
            return QStringLiteral("only root can act as another user");
        // Root of a user namespace that maps only itself (unshare --map-root-user, as an
        // ordinary user's isolated run is) can neither become another user nor give one a file.
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(becomeOtherUser() ? 0 : 1);
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child)
            return QStringLiteral("no process could be started to try acting as another user");
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return QStringLiteral("this root cannot become user %1: it is root of a user namespace that maps "
                                  "no other user")
                .arg(otherUid);
        return QString();
    }();
    return why;
}

OtherUserExchange exchangeAsOtherUser(const QHostAddress &address, quint16 port, const QByteArray &request,
                                      int timeoutMs, const QHostAddress &from)
{
    OtherUserExchange exchange;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return exchange;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        runClient(pipeEnds[1], address.toIPv4Address(), port, request, timeoutMs, from.toIPv4Address());
    }
    ::close(pipeEnds[1]);
    // The child ends by its own time limit; twice that is room for a busy machine.
    const QByteArray report = child > 0 ? readChild(pipeEnds[0], 2 * timeoutMs + 5000, nullptr) : QByteArray();
    ::close(pipeEnds[0]);
    endChild(child);
    exchange.connected = !report.isEmpty() && report.at(0) != NotConnected;
    exchange.closedByServer = !report.isEmpty() && report.at(0) == Closed;
    exchange.received = report.mid(1);
    return exchange;
}

OtherUserUdpHold::OtherUserUdpHold(const QHostAddress &address, quint16 port, const QByteArray &processName)
{
    int report[2];
    int hold[2];
    // Closed on exec: a program started meanwhile must not keep the port held.
    if (::pipe2(report, O_CLOEXEC) != 0)
        return;
    if (::pipe2(hold, O_CLOEXEC) != 0) {
        ::close(report[0]);
        ::close(report[1]);
        return;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        ::close(hold[1]);
        runPortHolder(report[1], hold[0], address.toIPv4Address(), port,
                      processName.isEmpty() ? nullptr : processName.constData());
    }
    ::close(report[1]);
    ::close(hold[0]);
    pid = child;
    control = hold[1];
    isBound = child > 0 && readChild(report[0], 10000, [](const QByteArray &got) { return !got.isEmpty(); }).startsWith('b');
    ::close(report[0]);
}

OtherUserUdpHold::~OtherUserUdpHold()
{
    release();
}

void OtherUserUdpHold::release()
{
    if (control >= 0)
        ::close(std::exchange(control, -1));
    if (pid > 0) {
        ::waitpid(std::exchange(pid, -1), nullptr, 0);
    }
}

qint64 connectLoopsAsOtherUser(const QHostAddress &address, quint16 port, int loops, int ms)
{
    std::vector<std::pair<pid_t, int>> children;
    for (int i = 0; i < loops; ++i) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            break;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            runConnectLoop(pipeEnds[1], address.toIPv4Address(), port, ms);
        }
        ::close(pipeEnds[1]);
        children.emplace_back(child, pipeEnds[0]);
    }
    qint64 made = 0;
    for (const auto &child : children) {
        made += readChild(child.second, ms + 10000, nullptr).toLongLong();
        ::close(child.second);
        endChild(child.first);
    }
    return made;
}

} // namespace tarntest
