#include "frame/ownfolder.h"

#include "frame/ownfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OwnFolder {

QString whyForeign(const QString &folder)
{
    struct stat st;
    if (folder.isEmpty() || ::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(folder.isEmpty() ? ENOENT : errno));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("no folder");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("a folder of another user");
    // Whoever may write in it may put a file of theirs there, or a link.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("a folder that others may write in");
    return QString();
}

namespace {

// Why a folder of a real path is one that someone other than the user and root could
// change (theirs, or one others may write in); empty when it is not.
QString whyNotSafe(const QByteArray &folder)
{
    struct stat st;
    if (::lstat(folder.constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("no folder");
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return QStringLiteral("a folder of another user");
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("a folder that others may write in");
    return QString();
}

// The real path of path (links and "..", resolved), or empty with why not.
QByteArray realPath(const QString &path, QString *why)
{
    char *real = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!real) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return QByteArray();
    }
    const QByteArray result(real);
    std::free(real);
    return result;
}

// Each folder of the real path from the root down: the first that another user could
// change ("<folder>: <why>"), empty when there is none.
QString whyNotSafeFromRoot(const QByteArray &real)
{
    for (int end = 0; end >= 0; end = real.indexOf('/', end + 1)) {
        const QByteArray step = end == 0 ? QByteArray("/") : real.left(end);
        const QString why = whyNotSafe(step);
        if (!why.isEmpty())
            return QFile::decodeName(step) + QStringLiteral(": ") + why;
    }
    const QString why = whyNotSafe(real);
    return why.isEmpty() ? QString() : QFile::decodeName(real) + QStringLiteral(": ") + why;
}

// A symbolic link on the way is followed when only the user or root could have made it (it
// is theirs, and the folder it stands in is theirs alone from the root down) and what it
// names is a folder that only they could change, checked by its real path from the root
// down. Why not, or empty.
QString whyLinkForeign(const QString &link, const struct stat &st)
{
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return QStringLiteral("a symbolic link of another user");
    QString why;
    const QByteArray standsIn = realPath(QFileInfo(link).path(), &why);
    if (!standsIn.isEmpty())
        why = whyNotSafeFromRoot(standsIn);
    if (!why.isEmpty())
        return QStringLiteral("a symbolic link in a place others could change (%1)").arg(why);
    const QByteArray target = realPath(link, &why);
    if (target.isEmpty())
        return QStringLiteral("a symbolic link to nothing (%1)").arg(why);
    why = whyNotSafeFromRoot(target);
    if (!why.isEmpty())
        return QStringLiteral("a symbolic link to %1, which others could change (%2)").arg(QFile::decodeName(target), why);
    return QString();
}

} // namespace

QString whyForeignOnTheWay(const QString &top, const QString &folder, bool missingIsForeign)
{
    const QString last = QDir::cleanPath(top);
    QString path = QDir::cleanPath(folder);
    if (path != last && !path.startsWith(last == QLatin1String("/") ? last : last + QLatin1Char('/')))
        return QStringLiteral("%1: not below %2").arg(path, last);
    QStringList way{path};
    while (path != last) {
        path = QFileInfo(path).path();
        way.prepend(path);
    }
    for (const QString &step : qAsConst(way)) {
        struct stat st;
        const bool there = ::lstat(QFile::encodeName(step).constData(), &st) == 0;
        if (!missingIsForeign && !there && errno == ENOENT)
            continue;
        const QString why = there && S_ISLNK(st.st_mode) ? whyLinkForeign(step, st) : whyForeign(step);
        if (!why.isEmpty())
            return step + QStringLiteral(": ") + why;
    }
    return QString();
}

bool make(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString made;
    for (const QString &part : parts) {
        made += QLatin1Char('/') + part;
        // The umask can take bits away, never add any: 0700 stays the user's alone.
        if (::mkdir(QFile::encodeName(made).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(path).isDir();
}

namespace {

// Not "Tarn-XXXXXX": that is also what QTemporaryDir names the folders of a program called
// Tarn, which hold no lock of this kind.
const char temporaryPrefix[] = "Tarn-settings-";
constexpr int temporaryRandomChars = 6; // mkdtemp's XXXXXX

bool isTemporaryName(const QByteArray &name)
{
    const int prefix = int(sizeof temporaryPrefix - 1);
    if (name.size() != prefix + temporaryRandomChars || !name.startsWith(temporaryPrefix))
        return false;
    return std::all_of(name.begin() + prefix, name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// Empties and removes the folder name in parent when nobody holds it; false when it stays.
bool removeIfStale(int parent, const char *name)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    DIR *dir = ::fdopendir(fd); // takes the descriptor
    if (!dir) {
        ::close(fd);
        return false;
    }
    // A link inside goes as a link; what it points at stays.
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

} // namespace

Temporary::Temporary()
{
    QByteArray name = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + QLatin1String(temporaryPrefix)
                                        + QString(temporaryRandomChars, QLatin1Char('X')));
    if (!::mkdtemp(name.data())) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_path = QFile::decodeName(name);
    m_lock = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_lock >= 0)
        ::flock(m_lock, LOCK_SH);
}

Temporary::~Temporary()
{
    if (isValid())
        QDir(m_path).removeRecursively();
    if (m_lock >= 0)
        ::close(m_lock);
}

int Temporary::removeStale()
{
    const QByteArray temp = QFile::encodeName(QDir::tempPath());
    const int parent = ::open(temp.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return 0;
    DIR *dir = ::fdopendir(parent); // takes the descriptor
    if (!dir) {
        ::close(parent);
        return 0;
    }
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (isTemporaryName(QByteArray(entry->d_name)) && removeIfStale(::dirfd(dir), entry->d_name))
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

QString Temporary::filePath(const QString &name) const
{
    return m_path + QLatin1Char('/') + name;
}

QString Temporary::privateCopy(const QString &name, const QByteArray &bytes, QString *why) const
{
    const int error = isValid() ? OwnFile::writeNewPrivate(QFile::encodeName(filePath(name)), bytes) : 0;
    if (isValid() && error == 0)
        return filePath(name);
    *why = QStringLiteral("no private copy in the temporary folder: ") + (isValid() ? qt_error_string(error) : m_error);
    return QString();
}

} // namespace OwnFolder
