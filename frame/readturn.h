#pragma once
// Reads connections a bounded amount per turn of the event loop. A connection with data
// asks for a turn; the turn takes at most bytesPerTurn, shared among the connections with
// data waiting, and comes again while any has more. So a flooding peer neither holds up the
// program's other events nor crowds out the other peers: TCP holds it back meanwhile.
#include <QList>
#include <QObject>

#include <functional>

class QTcpSocket;
class QTimer;

class ReadTurn : public QObject
{
public:
    // The connections to read now.
    using Sockets = std::function<QList<QTcpSocket *>()>;
    // Reads and handles up to share bytes of the socket; true when more waits than it took.
    using Take = std::function<bool(QTcpSocket *socket, qint64 share)>;

    ReadTurn(qint64 bytesPerTurn, Sockets sockets, Take take, QObject *parent);

    // A connection has data: it is read on the next turn, with the others.
    void request();

private:
    void run();

    const qint64 bytesPerTurn;
    const Sockets sockets;
    const Take take;
    QTimer *const timer;
};
