#include "frame/singleapplication.h"

#include "frame/terminal.h"

#include "frame/ownfolder.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QtDebug>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A later start with a job names it in one short line when it knocks; an ordinary start
// says nothing.
constexpr int knockLineMax = 40;
constexpr int knockConnectMs = 100;
constexpr int knockReadMs = 1000;

void tell(const QString &text)
{
    sayOnTerminal(text);
}

// Whatever stands at the marker's name and is not a marker of the user's own (a regular
// file of the user with no other name) is removed, never followed or read. False when it
// stays.
bool clearForeignMarker(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT;
    if (S_ISREG(st.st_mode) && st.st_uid == ::getuid() && st.st_nlink == 1)
        return true;
    return (S_ISDIR(st.st_mode) ? ::rmdir(name.constData()) : ::unlink(name.constData())) == 0;
}

// A local socket's name is a path that fits sun_path with its terminating NUL; at a longer
// one nobody can listen or knock. Empty when it fits.
QString whyNoSocketAt(const QString &name)
{
    const int room = int(sizeof(sockaddr_un::sun_path)) - 1;
    if (QFile::encodeName(name).size() <= room)
        return QString();
    return QStringLiteral("the local socket's name %1 is longer than the %2 bytes such a name may have")
        .arg(name)
        .arg(room);
}

// What a knock may name: an option, nothing else is logged.
bool isJobName(const QByteArray &text)
{
    static const QRegularExpression option(QStringLiteral("^-[a-z_]{1,30}$"));
    return option.match(QString::fromLatin1(text)).hasMatch();
}

} // namespace

struct SingleApplication::Private
{
    QLockFile *instanceMarker = nullptr;
    SingleApplication *self = nullptr;
    QLocalServer *localServer = nullptr;
    QLocalSocket *localSocket = nullptr;
    QString key;
    QString programName;
};

QString SingleApplication::instanceKey(const QString &organisation, const QString &application)
{
    QString key = organisation + application;
    key.remove(QRegularExpression(QStringLiteral("[^\\w\\-. ]")));
    return key + QStringLiteral("-uid") + QString::number(::getuid());
}

SingleApplication::SingleApplication(int &argc, char **argv, const QString &programName, const QString &job)
    : QApplication(argc, argv)
    , d(new Private)
{
    d->self = this;
    // The program's own name, not its file's: a copy or a link under another name shares
    // the application-data folder, its log and its settings, so it is a second start too.
    d->programName = programName;
    d->key = instanceKey(QString(), d->programName);

    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!takeMarker(folder))
        return;
    if (!d->instanceMarker->tryLock(0)) {
        if (d->instanceMarker->error() == QLockFile::LockFailedError)
            endLaterStart(folder, job);
        tell(QStringLiteral("%1: no single-instance marker can be made in %2; this start is not guarded")
                 .arg(d->programName, folder));
        return;
    }
    listen(folder);
}

bool SingleApplication::takeMarker(const QString &folder)
{
    OwnFolder::make(folder);
    // What stands in the folder was put there by the user's own programs only while nobody
    // else may write in it.
    const QString why = OwnFolder::whyForeign(folder);
    const QString marker = folder + QLatin1Char('/') + d->key + QStringLiteral(".lock");
    if (!why.isEmpty()) {
        tell(QStringLiteral("%1: the single-instance marker cannot be kept in %2 (%3); this start is not guarded")
                 .arg(d->programName, folder, why));
        return false;
    }
    if (!clearForeignMarker(marker)) {
        tell(QStringLiteral("%1: %2 is not a marker of this program and cannot be removed; this start is not "
                            "guarded")
                 .arg(d->programName, marker));
        return false;
    }
    // The marker holds the owner's process id: one left behind by a killed instance names
    // a dead process and is taken over, so it never blocks later starts.
    d->instanceMarker = new QLockFile(marker);
    d->instanceMarker->setStaleLockTime(0); // stale only when its owner is gone
    return true;
}

void SingleApplication::endLaterStart(const QString &folder, const QString &job)
{
    qint64 pid = 0;
    QString host, application;
    d->instanceMarker->getLockInfo(&pid, &host, &application);

    // The connection itself asks the running one to come to the front.
    const QString name = folder + QLatin1Char('/') + d->key;
    QString unreachable = whyNoSocketAt(name);
    if (unreachable.isEmpty()) {
        d->localSocket = new QLocalSocket;
        d->localSocket->connectToServer(name, QIODevice::ReadWrite);
        if (!d->localSocket->waitForConnected(knockConnectMs))
            unreachable = d->localSocket->errorString();
        else if (!job.isEmpty()) {
            d->localSocket->write(job.toLatin1() + '\n');
            d->localSocket->waitForBytesWritten(knockConnectMs);
        }
    }

    QString text = QStringLiteral("%1 runs already for this user (process %2)").arg(d->programName).arg(pid);
    if (!job.isEmpty())
        text += QStringLiteral(": this start with %1 does not do its job beside it and ends with exit code 1.").arg(job);
    else if (unreachable.isEmpty())
        text += QStringLiteral(": this start ends, and the running one comes to the front.");
    else
        text += QStringLiteral(": this start ends.");
    if (!unreachable.isEmpty())
        text += QStringLiteral(" It cannot reach the running one (%1), which learns nothing of this start.").arg(unreachable);
    tell(text);
    // Leave without destructors: no window, log file or settings store exists yet. A job
    // handed to nobody was not done.
    std::_Exit(job.isEmpty() ? 0 : 1);
}

void SingleApplication::listen(const QString &folder)
{
    const QString name = folder + QLatin1Char('/') + d->key;
    d->localServer = new QLocalServer;
    d->localServer->setSocketOptions(QLocalServer::UserAccessOption);
    QString why = whyNoSocketAt(name);
    if (why.isEmpty()) {
        QLocalServer::removeServer(name);
        if (!d->localServer->listen(name))
            why = d->localServer->errorString();
    }
    if (!why.isEmpty())
        tell(QStringLiteral("%1: later starts cannot reach this one: %2").arg(d->programName, why));
    connect(d->localServer, &QLocalServer::newConnection, this, &SingleApplication::slotConnectionEstablished);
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
        emit showUp();
        // A later start with a job names it in one short line; nothing more is read, and a
        // knock that says nothing goes after a moment.
        connect(connection, &QLocalSocket::readyRead, connection, [connection] {
            if (!connection->canReadLine() && connection->bytesAvailable() < knockLineMax)
                return;
            const QByteArray job = connection->readLine(knockLineMax).trimmed();
            if (isJobName(job))
                qWarning().noquote() << "SingleApplication: a start with" << job
                                     << "beside this one ended with exit code 1 without doing its job";
            connection->abort();
            connection->deleteLater();
        });
        connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
        QTimer::singleShot(knockReadMs, connection, &QObject::deleteLater);
    }
}
