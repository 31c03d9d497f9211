/*
 * Takes a UDP port from a forked child process, either as another user or as this user with the
 * port-sharing options, and reports how that went. start() forks the child with two pipes: closing
 * the control end tells it to finish, and the other brings back single letters and a last line of
 * counts. These gather in one buffer, which holds() searches without waiting and stop() turns into
 * a Result once the child is done.
 */
#include "tests/support/otheruserport.h"

#include <QElapsedTimer>
#include <QList>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <linux/close_range.h>
#include <unistd.h>

namespace tarntest {

namespace {

constexpr unsigned otherUid = 65534;

bool becomeOtherUser()
{
    // The user id goes last: once it is given up, the process may no longer change its groups.
    const gid_t group = otherUid;
    return ::setgroups(1, &group) == 0 && ::setgid(otherUid) == 0 && ::setuid(otherUid) == 0;
}

// In the child of a forked process with threads: system calls only. Reports 't' once it
// tries, 'b' once bound, 'n' when it cannot become the other user or (Hold) cannot bind,
// and at the end "<attempts> <received>\n".
[[noreturn]] void runTaker(int controlEnd, int outEnd, quint32 address, quint16 port, bool hold, bool sharing)
{
    // The sockets of this process that the fork copied must not outlive their close there:
    // the pipes move to 0 and 1 and every other descriptor goes.
    const int control = 0;
    const int out = 1;
    if (::dup2(controlEnd, control) < 0 || ::dup2(outEnd, out) < 0 || ::close_range(3, ~0U, 0) != 0)
        ::_exit(1);
    if (!sharing && !becomeOtherUser()) {
        (void)::write(out, "n", 1);
        ::_exit(1);
    }
    (void)::write(out, "t", 1);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(address);
    long attempts = 0;
    long received = 0;
    int fd = -1;
    // Nothing is written to this pipe. The parent closes its end, and poll() reports the hang-up
    // even though only POLLIN is asked for.
    pollfd stopWait{control, POLLIN, 0};
    for (;;) {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ++attempts;
        // The options must be set before bind() to count for it; without them the bind fails as
        // long as another socket has the address and port.
        const int on = 1;
        if (fd >= 0 && sharing
            && (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
                || ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0)) {
            (void)::write(out, "n", 1);
            ::_exit(1);
        }
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0)
            break;
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (hold) {
            (void)::write(out, "n", 1);
            break;
        }
        // Now and then a look whether to end; otherwise straight on.
        if (attempts % 256 == 0 && ::poll(&stopWait, 1, 0) > 0)
            break;
        if (attempts % 16 == 0)
            ::sched_yield();
    }
    if (fd >= 0) {
        (void)::write(out, "b", 1);
        pollfd waits[2] = {{control, POLLIN, 0}, {fd, POLLIN, 0}};
        while (::poll(waits, 2, -1) > 0 && !(waits[0].revents & (POLLIN | POLLHUP))) {
            char datagram[65536];
            // An empty datagram gives 0 and still counts. MSG_DONTWAIT keeps recv() from blocking,
            // and so from missing the hang-up, if the datagram poll() saw was dropped.
            if ((waits[1].revents & POLLIN) && ::recv(fd, datagram, sizeof datagram, MSG_DONTWAIT) >= 0)
                ++received;
        }
        ::close(fd);
    }
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%ld %ld\n", attempts, received);
    (void)::write(out, line, size_t(length));
    ::_exit(0);
}

} // namespace

OtherUserPortTaker::~OtherUserPortTaker()
{
    stop();
}

bool OtherUserPortTaker::start(const QHostAddress &address, quint16 port, Mode mode, Who who)
{
    int controlEnds[2];
    int reportEnds[2];
    // Closed on exec, for a program started meanwhile would keep a copy of the control end and the
    // child would not see it close.
    if (::pipe2(controlEnds, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(reportEnds, O_CLOEXEC) != 0) {
        ::close(controlEnds[0]);
        ::close(controlEnds[1]);
        return false;
    }
    child = ::fork();
    if (child == 0) {
        ::close(controlEnds[1]);
        ::close(reportEnds[0]);
        runTaker(controlEnds[0], reportEnds[1], address.toIPv4Address(), port, mode == Hold, who == ThisUserSharing);
    }
    ::close(controlEnds[0]);
    ::close(reportEnds[1]);
    control = controlEnds[1];
    reports = reportEnds[0];
    if (child < 0)
        return false;
    // The first report comes at once; the wait only guards a stuck child.
    const QByteArray wanted = mode == Hold ? "b" : "t";
    QElapsedTimer clock;
    clock.start();
    // Outside Hold 't' is enough, as the bind may come much later and holds() then tells of it. An
    // 'n' ends the wait before its ten seconds.
    while (clock.elapsed() < 10000 && !reported.contains(wanted) && !reported.contains('n')) {
        pollfd wait{reports, POLLIN, 0};
        if (::poll(&wait, 1, 100) > 0)
            readReports();
    }
    return reported.contains(wanted);
}

void OtherUserPortTaker::readReports()
{
    char buffer[256];
    const ssize_t n = ::read(reports, buffer, sizeof buffer);
    if (n > 0)
        reported.append(buffer, int(n));
    bound = reported.contains('b');
}

bool OtherUserPortTaker::holds()
{
    pollfd wait{reports, POLLIN, 0};
    while (reports >= 0 && ::poll(&wait, 1, 0) > 0 && (wait.revents & POLLIN)) {
        const int before = reported.size();
        readReports();
        // At the end of the pipe poll() stays ready while read() brings nothing, which would loop
        // forever.
        if (reported.size() == before)
            break;
    }
    return bound;
}

OtherUserPortTaker::Result OtherUserPortTaker::stop()
{
    Result result;
    // A second call, such as the destructor's after an explicit stop(), gets a default Result and
    // touches no process.
    if (child <= 0)
        return result;
    ::close(control);
    control = -1;
    QElapsedTimer clock;
    clock.start();
    // The line break marks the counts as complete, since a read may bring only part of them.
    while (clock.elapsed() < 10000 && !reported.endsWith('\n')) {
        pollfd wait{reports, POLLIN, 0};
        if (::poll(&wait, 1, 100) > 0) {
            const int before = reported.size();
            readReports();
            if (reported.size() == before)
                break; // the child is gone
        }
    }
    ::close(reports);
    reports = -1;
    ::kill(child, SIGKILL); // gone already, unless it outran every limit
    ::waitpid(child, nullptr, 0);
    child = -1;
    result.everBound = reported.contains('b');
    // With "tb12 3" the part after 't' is "b12 3", and without the 'b' it splits into 12 attempts
    // and 3 datagrams. A count that did not arrive reads as 0.
    const QList<QByteArray> counts = reported.mid(reported.lastIndexOf(QByteArray("t")) + 1)
                                         .replace("b", "")
                                         .trimmed()
                                         .split(' ');
    result.attempts = counts.value(0).toLong();
    result.received = counts.value(1).toLong();
    return result;
}

} // namespace tarntest
