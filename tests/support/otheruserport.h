#pragma once
// A UDP port taker of another local user (uid and gid 65534): a child process that binds
// an address and port with a plain bind(), as any program would, and counts the datagrams
// that reach it. Either it holds the port from the start (and fails when it cannot), or it
// tries again and again, as fast as it can, to win the port in a moment its holder lets it
// go. Tests skip when this process cannot become another user (otherUserUnavailable).
// As a program of this user's own it binds with SO_REUSEADDR and SO_REUSEPORT, as one out
// to share a port with this user's sockets would.
#include <QHostAddress>

#include <sys/types.h>

namespace tarntest {

class OtherUserPortTaker
{
public:
    enum Mode { Hold, TakeWhenFree };
    enum Who { AnotherUser, ThisUserSharing };

    OtherUserPortTaker() = default;
    ~OtherUserPortTaker();
    OtherUserPortTaker(const OtherUserPortTaker &) = delete;
    OtherUserPortTaker &operator=(const OtherUserPortTaker &) = delete;

    // Starts the child; with Hold, true once it holds the port; with TakeWhenFree, true once
    // it tries.
    bool start(const QHostAddress &address, quint16 port, Mode mode, Who who = AnotherUser);
    // Whether it holds the port now (it never lets go once it has it, until stop).
    bool holds();
    pid_t pid() const { return child; }

    struct Result
    {
        bool everBound = false;
        long attempts = 0; // binds tried
        long received = 0; // datagrams received while bound
    };
    // Lets the port go and ends the child.
    Result stop();

private:
    void readReports();

    pid_t child = -1;
    int control = -1; // closed to end the child
    int reports = -1;
    bool bound = false;
    QByteArray reported;
};

} // namespace tarntest
