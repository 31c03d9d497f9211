#include "tests/support/otheruserclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarntest {

namespace {

// What the child reports, first in its pipe: then the bytes it received.
enum Report : char { NotConnected = 'n', Closed = 'c', TimedOut = 't' };

// In the child of a forked process with threads: system calls only.
[[noreturn]] void runClient(int out, quint32 address, quint16 port, const QByteArray &request, int timeoutMs)
{
    char report = NotConnected;
    char received[65536];
    ssize_t receivedSize = 0;
    const gid_t group = otherUid;
    int fd = -1;
    if (::setgroups(1, &group) == 0 && ::setgid(otherUid) == 0 && ::setuid(otherUid) == 0)
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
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

// In the child of a forked process with threads: system calls only.
[[noreturn]] void plant(const QByteArray &path, const QByteArray &bytes)
{
    const gid_t group = otherUid;
    int error = EPERM;
    if (::setgroups(1, &group) == 0 && ::setgid(otherUid) == 0 && ::setuid(otherUid) == 0) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
        error = fd < 0 ? errno : (::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() ? 0 : EIO);
    }
    ::_exit(error);
}

} // namespace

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
    return ::geteuid() == 0 ? QString() : QStringLiteral("only root can run a client as another user");
}

OtherUserExchange exchangeAsOtherUser(const QHostAddress &address, quint16 port, const QByteArray &request,
                                      int timeoutMs)
{
    OtherUserExchange exchange;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return exchange;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        runClient(pipeEnds[1], address.toIPv4Address(), port, request, timeoutMs);
    }
    ::close(pipeEnds[1]);
    QByteArray report;
    QElapsedTimer timer;
    timer.start();
    // The child ends by its own time limit; twice that is room for a busy machine.
    while (child > 0 && timer.elapsed() < 2 * timeoutMs + 5000) {
        pollfd wait{pipeEnds[0], POLLIN, 0};
        if (::poll(&wait, 1, 5) > 0) {
            char buffer[65536];
            const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            report.append(buffer, int(n));
        }
        QCoreApplication::processEvents();
    }
    ::close(pipeEnds[0]);
    if (child > 0) {
        ::kill(child, SIGKILL); // gone already, unless it outran every limit
        ::waitpid(child, nullptr, 0);
    }
    exchange.connected = !report.isEmpty() && report.at(0) != NotConnected;
    exchange.closedByServer = !report.isEmpty() && report.at(0) == Closed;
    exchange.received = report.mid(1);
    return exchange;
}

} // namespace tarntest
