#include "statemachine/editing/importcopies.h"

#include "frame/tarnconstants.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace importcopies {

namespace {

const QString namePrefix = QStringLiteral("_tarn");
const QString partSuffix = QStringLiteral(".part");

struct HeldCopy
{
    int fd; // holds the lock
    QByteArray path;
};

// This process's copies, with the descriptors that hold their locks.
QList<HeldCopy> &heldCopies()
{
    static QList<HeldCopy> copies;
    return copies;
}

// A copy that has been removed since gives its lock back.
void releaseRemoved()
{
    QList<HeldCopy> &copies = heldCopies();
    for (auto it = copies.begin(); it != copies.end();) {
        struct stat st;
        if (::fstat(it->fd, &st) != 0 || st.st_nlink == 0) {
            ::close(it->fd);
            it = copies.erase(it);
        } else {
            ++it;
        }
    }
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool isCopyName(const QString &name)
{
    if (!name.startsWith(namePrefix))
        return false;
    QString rest = name.mid(namePrefix.size());
    if (rest.endsWith(partSuffix))
        rest.chop(partSuffix.size());
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return uuid.match(rest).hasMatch();
}

QString make(const QString &from, qint64 size, QString *why)
{
    releaseRemoved();
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("cannot read %1: %2").arg(from, source.errorString());
        return QString();
    }
    // The source may have changed since it was checked.
    const QByteArray bytes = source.read(size + 1);
    if (bytes.size() != size) {
        *why = QStringLiteral("the file is not a whole settings image");
        return QString();
    }

    // Locked under a name that is no copy's yet, and renamed once whole: a copy is locked
    // for as long as it bears its name. Should another Tarn's clean-up take the unfinished
    // file, the rename fails and so does the import.
    const QString path =
        QDir::tempPath() + QLatin1Char('/') + namePrefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QByteArray part = QFile::encodeName(path + partSuffix);
    const int fd = ::open(part.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = QStringLiteral("cannot create %1: %2").arg(path + partSuffix, systemError());
        return QString();
    }
    if (::flock(fd, LOCK_SH) != 0)
        *why = QStringLiteral("cannot lock the copy: %1").arg(systemError());
    else if (!writeAll(fd, bytes))
        *why = QStringLiteral("cannot write the copy: %1").arg(systemError());
    else if (::rename(part.constData(), QFile::encodeName(path).constData()) != 0)
        *why = QStringLiteral("cannot name the copy %1: %2").arg(path, systemError());
    else {
        heldCopies().append({fd, QFile::encodeName(path)});
        return path;
    }
    ::unlink(part.constData());
    ::close(fd);
    return QString();
}

int removeStale()
{
    releaseRemoved();
    const QDir temp(QDir::tempPath());
    int removed = 0;
    for (const QString &name : temp.entryList({namePrefix + QLatin1Char('*')}, QDir::Files)) {
        if (!isCopyName(name))
            continue;
        const QByteArray path = QFile::encodeName(temp.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Only an unlocked regular file of this user that still stands under the name.
        struct stat held;
        struct stat named;
        const bool stale = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::getuid() &&
                           ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &named) == 0 &&
                           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
        if (stale && ::unlink(path.constData()) == 0) {
            ++removed;
            qCInfo(edset_d).noquote() << "importcopies::removeStale(): removed the stale copy" << temp.filePath(name);
        }
        ::close(fd);
    }
    return removed;
}

int removeOwn()
{
    int removed = 0;
    for (const HeldCopy &copy : qAsConst(heldCopies())) {
        // Only the copy itself, should another file have taken its name since.
        struct stat held;
        struct stat named;
        if (::fstat(copy.fd, &held) == 0 && held.st_nlink > 0 && ::lstat(copy.path.constData(), &named) == 0
            && named.st_dev == held.st_dev && named.st_ino == held.st_ino && ::unlink(copy.path.constData()) == 0)
            ++removed;
        ::close(copy.fd);
    }
    heldCopies().clear();
    return removed;
}

} // namespace importcopies
