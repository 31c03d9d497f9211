#pragma once
// Plain client sockets on 127.0.0.1 for tests that play clients which strain the server:
// many at once, each with a receive buffer of a chosen size, that send what they are told
// and read nothing unless asked.
#include "tests/platform/http/httptestclient.h"

#include <QByteArray>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace httptest {

class RawClients
{
public:
    RawClients() = default;
    RawClients(const RawClients &) = delete;
    RawClients &operator=(const RawClients &) = delete;
    ~RawClients()
    {
        for (int fd : fds)
            ::close(fd);
    }

    // Connects count sockets with a receive buffer of receiveBuffer bytes (0: the
    // system's), running the event loop so that the server accepts them as they come.
    bool connect(quint16 port, int count, int receiveBuffer = 0)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return false;
            fds.push_back(fd);
            if (receiveBuffer > 0)
                ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0 && errno != EINPROGRESS)
                return false;
            // A few at a time, each batch taken by the server before the next, so that its
            // listen queue never overflows (a dropped handshake is tried again only after
            // a second).
            if (i % 16 == 15) {
                QCoreApplication::processEvents();
                if (!waitConnected())
                    return false;
            }
        }
        return waitConnected();
    }

    void sendAll(const QByteArray &bytes)
    {
        for (int fd : fds)
            sendTo(fd, bytes);
    }

    static bool sendTo(int fd, const QByteArray &bytes)
    {
        return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }

    // Reads and drops up to max bytes that wait; how many there were.
    static qint64 drain(int fd, qint64 max)
    {
        char buffer[16 * 1024];
        qint64 total = 0;
        while (total < max) {
            const ssize_t n = ::recv(fd, buffer, size_t(qMin<qint64>(sizeof buffer, max - total)), MSG_DONTWAIT);
            if (n <= 0)
                break;
            total += n;
        }
        return total;
    }

    // Bytes that wait unread at the socket.
    static int unread(int fd)
    {
        int n = 0;
        return ::ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
    }

    // Neither side has closed or reset it.
    static bool established(int fd)
    {
        tcp_info info{};
        socklen_t length = sizeof info;
        return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_state == TCP_ESTABLISHED;
    }

    // Waits until what waits unread at each socket has not changed for quietMs (and some
    // has come to each): the server's answers have stalled. False when that takes over maxMs.
    bool waitAnswersStalled(int quietMs, int maxMs)
    {
        std::vector<int> last(fds.size(), -1);
        QElapsedTimer sinceChange;
        sinceChange.start();
        return waitUntil([&] {
            bool allBegun = true;
            for (size_t i = 0; i < fds.size(); ++i) {
                const int now = unread(fds[i]);
                allBegun = allBegun && now > 0;
                if (now != last[i]) {
                    last[i] = now;
                    sinceChange.restart();
                }
            }
            return allBegun && sinceChange.elapsed() >= quietMs;
        }, maxMs);
    }

    // How many are no longer established.
    int closedCount() const
    {
        int n = 0;
        for (int fd : fds)
            n += established(fd) ? 0 : 1;
        return n;
    }

    std::vector<int> fds;

private:
    bool waitConnected()
    {
        return waitUntil([this] {
            for (int fd : fds) {
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, 0) != 1 || !established(fd))
                    return false;
            }
            return true;
        });
    }
};

} // namespace httptest
