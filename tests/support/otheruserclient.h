#pragma once
// A TCP client run by another local user: a child process that takes the user and group
// "nobody" (65534) before it connects, sends a request and reads until the server closes
// the connection or the time is up. What another user's process gets from a loopback
// server. Only a root that can become another user can run it (not the root of a user
// namespace that maps no other user); tests skip without it.
#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <functional>

namespace tarntest {

constexpr unsigned otherUid = 65534;

// Empty when this process can act as another user (run a process as the user, give the user
// a file); otherwise why not. Every test that acts as another user asks this first.
QString otherUserUnavailable();

struct OtherUserExchange
{
    bool connected = false;   // the connection was made
    bool closedByServer = false; // the server closed it (or reset it) within the time
    QByteArray received;       // what the server sent
};

// Runs the client and waits for it, running the event loop meanwhile, so that a server of
// this process is served. With `from`, the client connects from that address of this
// machine.
OtherUserExchange exchangeAsOtherUser(const QHostAddress &address, quint16 port, const QByteArray &request,
                                      int timeoutMs, const QHostAddress &from = QHostAddress());

// `loops` clients of another local user that connect and close again, over and over, for
// `ms` (with the event loop run meanwhile); the connections they made.
qint64 connectLoopsAsOtherUser(const QHostAddress &address, quint16 port, int loops, int ms);

// A UDP socket of another local user that binds `address`:`port` with SO_REUSEADDR and
// SO_REUSEPORT, as a process out for a port's datagrams would, and counts what it receives
// for `listenMs` while `whileBound` runs here (with the event loop run meanwhile).
struct OtherUserDatagrams
{
    bool bound = false; // the bind went through
    int received = 0;   // datagrams the socket received
};
OtherUserDatagrams bindBesideAsOtherUser(const QHostAddress &address, quint16 port,
                                         const std::function<void()> &whileBound, int listenMs);
// A UDP port another local user's process holds, bound as bindBesideAsOtherUser binds it,
// from construction until release() or destruction; with processName, the process names
// itself so (the system's short name, at most 15 bytes).
class OtherUserUdpHold
{
public:
    OtherUserUdpHold(const QHostAddress &address, quint16 port, const QByteArray &processName = QByteArray());
    ~OtherUserUdpHold();
    OtherUserUdpHold(const OtherUserUdpHold &) = delete;
    OtherUserUdpHold &operator=(const OtherUserUdpHold &) = delete;
    bool bound() const { return isBound; }
    // The process lets the port go and ends.
    void release();

private:
    int pid = -1;
    int control = -1; // its end of the pipe: closing it ends the process
    bool isBound = false;
};

// A lock file at path as a process of another local user leaves it while it holds the lock
// (as Qt's QLockFile writes one): a file of that user that names that process, which holds
// it locked, from construction until destruction.
class OtherUserLiveLock
{
public:
    explicit OtherUserLiveLock(const QByteArray &path);
    ~OtherUserLiveLock();
    OtherUserLiveLock(const OtherUserLiveLock &) = delete;
    OtherUserLiveLock &operator=(const OtherUserLiveLock &) = delete;
    bool held() const { return isHeld; }

private:
    int pid = -1;
    int control = -1; // its end of the pipe: closing it ends the process
    bool isHeld = false;
};

// Puts a new file with bytes at path as the other user would: 0 when it is there, else the
// errno the other user met.
int plantAsOtherUser(const QByteArray &path, const QByteArray &bytes);

} // namespace tarntest
