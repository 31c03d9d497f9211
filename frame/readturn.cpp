/*
 * A zero-interval single-shot timer merges requests into one run() per pass of the event loop, and
 * run() starts it again while take reports data left.
 */
#include "frame/readturn.h"

#include <QTcpSocket>
#include <QTimer>

#include <utility>

ReadTurn::ReadTurn(qint64 bytesPerTurn, Sockets sockets, Take take, QObject *parent)
    : QObject(parent)
    , bytesPerTurn(bytesPerTurn)
    , sockets(std::move(sockets))
    , take(std::move(take))
    , timer(new QTimer(this))
{
    timer->setSingleShot(true);
    timer->setInterval(0);
    connect(timer, &QTimer::timeout, this, &ReadTurn::run);
}

void ReadTurn::request()
{
    if (!timer->isActive())
        timer->start();
}

void ReadTurn::run()
{
    QList<QTcpSocket *> waiting;
    for (QTcpSocket *socket : sockets()) {
        if (socket->bytesAvailable() > 0)
            waiting.append(socket);
    }
    if (waiting.isEmpty())
        return;
    const qint64 share = bytesPerTurn / waiting.size();
    bool more = false;
    // take stands left of || so that it still runs for each socket once more is true.
    for (QTcpSocket *socket : qAsConst(waiting))
        more = take(socket, share) || more;
    if (more)
        request();
}
