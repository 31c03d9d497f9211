#include "frame/singleapplication.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QDir>
#include <QLockFile>
#include <cstdlib>
#include <unistd.h>

struct SingleApplication::Private
{
    QLockFile *instanceMarker = nullptr;
    SingleApplication *self = nullptr;
    QLocalServer *localServer = nullptr;
    QLocalSocket *localSocket = nullptr;
    QString key;
};

QString SingleApplication::instanceKey(const QString &organisation, const QString &application)
{
    QString key = organisation + application;
    key.remove(QRegularExpression(QStringLiteral("[^\\w\\-. ]")));
    return key + QStringLiteral("-uid") + QString::number(::getuid());
}

SingleApplication::SingleApplication(int &argc, char **argv)
    : QApplication(argc, argv)
    , d(new Private)
{
    d->self = this;
    // Formed before main names the organisation and application: in effect the
    // executable's file name, so copies under other names run side by side.
    d->key = instanceKey(organizationName(), applicationName());

    // The instance marker is a lock file holding the owner's process id: a marker left
    // behind by a killed instance names a dead process and is taken over, so it never
    // blocks later starts (a System V segment would survive the crash).
    d->instanceMarker = new QLockFile(QDir::tempPath() + "/" + d->key + ".lock");
    d->instanceMarker->setStaleLockTime(0); // stale only when its owner is gone
    if (!d->instanceMarker->tryLock(0)) {
        // Another instance runs: the connection itself asks it to come to the front.
        d->localSocket = new QLocalSocket;
        d->localSocket->connectToServer(d->key, QIODevice::ReadWrite);
        d->localSocket->waitForConnected(100);
        // Leave without destructors: no window, log file or settings store exists yet.
        std::_Exit(0);
    }

    d->localServer = new QLocalServer;
    d->localServer->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(d->key);
    d->localServer->listen(d->key);
    connect(d->localServer, &QLocalServer::newConnection, this,
            &SingleApplication::slotConnectionEstablished);
}

SingleApplication::~SingleApplication()
{
    delete d->instanceMarker; // unlocks
    if (d->localServer) {
        d->localServer->close();
        delete d->localServer;
    }
    delete d;
}

QString SingleApplication::key() const
{
    return d->key;
}

void SingleApplication::slotConnectionEstablished()
{
    while (QLocalSocket *connection = d->localServer->nextPendingConnection()) {
        connection->close();
        delete connection;
        emit showUp();
    }
}
