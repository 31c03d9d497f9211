#pragma once
// A TCP client run by another local user: a child process that takes the user and group
// "nobody" (65534) before it connects, sends a request and reads until the server closes
// the connection or the time is up. What another user's process gets from a loopback
// server. Only root can become another user; tests skip without it.
#include <QByteArray>
#include <QHostAddress>
#include <QString>

namespace tarntest {

constexpr unsigned otherUid = 65534;

// Empty when this process can run a client as another user; otherwise why not.
QString otherUserUnavailable();

struct OtherUserExchange
{
    bool connected = false;   // the connection was made
    bool closedByServer = false; // the server closed it (or reset it) within the time
    QByteArray received;       // what the server sent
};

// Runs the client and waits for it, running the event loop meanwhile, so that a server of
// this process is served.
OtherUserExchange exchangeAsOtherUser(const QHostAddress &address, quint16 port, const QByteArray &request,
                                      int timeoutMs);

// Puts a new file with bytes at path as the other user would: 0 when it is there, else the
// errno the other user met.
int plantAsOtherUser(const QByteArray &path, const QByteArray &bytes);

} // namespace tarntest
