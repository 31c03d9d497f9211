#include "frame/ownfolder.h"

#include "frame/accessacl.h"
#include "frame/ownfile.h"
#include "frame/privategroup.h"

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

namespace {

// Whether others may write in what st describes, its ACL read by readAcl(int *error) when
// its mode leaves that open.
template <typename ReadAcl>
OthersWrite othersMayWriteBy(const struct stat &st, ReadAcl readAcl)
{
    OthersWrite others;
    if (st.st_mode & S_IWOTH) {
        others.may = true;
        return others;
    }
    // The group's bits hold the ACL's mask when it has one, which bounds every entry that
    // names a user or group: without a group's write nobody named writes.
    if (!(st.st_mode & S_IWGRP))
        return others;
    const QByteArray acl = readAcl(&others.error);
    AccessAcl::Writers writers;
    if (others.error != 0) {
        others.may = true;
        others.why = QString::fromLocal8Bit(std::strerror(others.error));
        return others;
    }
    if (acl.isEmpty())
        writers.groups = {st.st_gid};
    else if (!AccessAcl::writers(acl, st.st_gid, &writers)) {
        others.may = true; // an ACL of another form: anybody might be named in it
        return others;
    }
    for (const uid_t user : qAsConst(writers.users))
        others.may = others.may || (user != ::geteuid() && user != 0);
    // The accounts are not listed for a folder already known to be open to others.
    for (const gid_t group : qAsConst(writers.groups)) {
        if (others.may)
            break;
        const PrivateGroup::Verdict verdict = PrivateGroup::of(group);
        others.may = others.may || !verdict.isPrivate;
        if (verdict.error != 0) {
            others.error = verdict.error;
            others.why = verdict.why;
        }
    }
    return others;
}

QString whyForeignWith(const struct stat &st, const OthersWrite &others, int *error)
{
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("no folder");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("a folder of another user");
    if (others.error != 0) {
        *error = others.error;
        return QStringLiteral("who may write in it cannot be told (%1)").arg(others.why);
    }
    // Whoever may write in it may put a file of theirs there, or a link.
    if (others.may)
        return QStringLiteral("a folder that others may write in");
    return QString();
}

} // namespace

OthersWrite othersMayWrite(int fd, const struct stat &st)
{
    return othersMayWriteBy(st, [&](int *error) { return AccessAcl::read(fd, st, error); });
}

QString whyForeign(int fd, const struct stat &st, int *error)
{
    return whyForeignWith(st, S_ISDIR(st.st_mode) ? othersMayWrite(fd, st) : OthersWrite(), error);
}

QString whyForeign(const QString &folder)
{
    struct stat st;
    const QByteArray path = QFile::encodeName(folder);
    if (folder.isEmpty() || ::lstat(path.constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(folder.isEmpty() ? ENOENT : errno));
    const OthersWrite others = S_ISDIR(st.st_mode)
        ? othersMayWriteBy(st, [&](int *error) { return AccessAcl::read(path, error); })
        : OthersWrite();
    int error = 0;
    return whyForeignWith(st, others, &error);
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
