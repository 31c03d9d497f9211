#include "frame/ownfile.h"

#include "store/ownfile.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace OwnFile {

int open(const QByteArray &path, int flags, struct stat *st)
{
    return ::ownFileOpen(path.constData(), flags, 0644, st);
}

int openReplacing(const QByteArray &path, int flags, struct stat *st)
{
    return ::ownFileOpenReplacing(path.constData(), flags, 0644, st);
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool appendWhole(int fd, const char *data, size_t size)
{
    const off_t end = ::lseek(fd, 0, SEEK_END);
    errno = 0; // a write that takes nothing sets none
    if (writeAll(fd, data, size))
        return true;
    const int error = errno ? errno : ENOSPC;
    // Back to where the file ended; should even that fail, the part stays.
    [[maybe_unused]] const bool cut = end >= 0 && ::ftruncate(fd, end) == 0;
    errno = error;
    return false;
}

namespace {

// Writes bytes into fd once prepare(fd) has succeeded, and closes it; 0 or the errno.
template <typename Prepare>
int writeAndClose(int fd, const QByteArray &bytes, Prepare prepare)
{
    int error = 0;
    errno = 0; // a write that takes nothing sets none
    if (prepare(fd) != 0 || !writeAll(fd, bytes.constData(), size_t(bytes.size())))
        error = errno ? errno : EIO;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

// Creates a new file beside path, under a name of replaceWhole's (set in newPath); its
// descriptor, or -1 with errno.
int createBeside(const QByteArray &path, mode_t mode, QByteArray *newPath);

// Gives the file at from the name to, unless something stands there already (EEXIST): on a
// file system without an exclusive rename, through a second name that the first then leaves.
int takeFreeName(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

// The new name is kept through a power cut only once its folder is synced.
void syncFolderOf(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

int writeNewPrivate(const QByteArray &path, const QByteArray &bytes)
{
    // Written and synced beside its name first: a kill or a power cut leaves the name free or
    // holding the whole file, never part of it; what it left beside the name is a leftover of
    // removeReplacingLeftovers.
    struct stat st;
    if (::lstat(path.constData(), &st) == 0)
        return EEXIST;
    QByteArray newPath;
    const int fd = createBeside(path, 0600, &newPath);
    if (fd < 0)
        return errno;
    int error = 0;
    errno = 0; // a write that takes nothing sets none
    if (::fchmod(fd, 0600) != 0 || !writeAll(fd, bytes.constData(), size_t(bytes.size())) || ::fdatasync(fd) != 0)
        error = errno ? errno : EIO;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        error = takeFreeName(newPath, path);
    if (error != 0) {
        ::unlink(newPath.constData());
        return error;
    }
    syncFolderOf(path);
    return 0;
}

int writeReplacing(const QByteArray &path, const QByteArray &bytes)
{
    struct stat st {};
    const int fd = openReplacing(path, O_WRONLY | O_CREAT, &st);
    if (fd < 0)
        return errno;
    const int error = writeAndClose(fd, bytes, [](int file) { return ::ftruncate(file, 0); });
    // A part of the file (a full disk) is of no use; the file it replaced is emptied already.
    struct stat now {};
    if (error != 0 && ::lstat(path.constData(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
        ::unlink(path.constData());
    return error;
}

qint64 copyNewest(int from, qint64 size, qint64 limit, int to)
{
    char buffer[65536];
    off_t offset = off_t(size > limit ? size - limit : 0);
    if (offset > 0) {
        // Skip the cut line; a piece without any line end is kept from the cut on.
        const ssize_t n = ::pread(from, buffer, sizeof buffer, offset);
        if (n < 0)
            return -1;
        if (const void *end = std::memchr(buffer, '\n', size_t(n)))
            offset += static_cast<const char *>(end) - buffer + 1;
    }
    qint64 copied = 0;
    while (offset < off_t(size)) {
        const ssize_t n = ::pread(from, buffer, size_t(std::min<qint64>(sizeof buffer, size - offset)), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || !writeAll(to, buffer, size_t(n)))
            return n == 0 ? copied : -1;
        offset += n;
        copied += n;
    }
    return copied;
}

int replaceWithNewest(const QByteArray &path, int from, qint64 size, qint64 limit, struct stat *st)
{
    const QByteArray newPath = path + ".new";
    ::unlink(newPath.constData()); // a leftover of an earlier run
    const int fd = ::open(newPath.constData(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    if (copyNewest(from, size, limit, fd) >= 0 && ::fstat(fd, st) == 0
        && ::rename(newPath.constData(), path.constData()) == 0)
        return fd;
    ::close(fd);
    ::unlink(newPath.constData());
    return -1;
}

namespace {

const char replacingSuffix[] = ".new";
// The random part: a 32-bit number in lower-case hex, without leading zeros.
constexpr int replacingHexMax = 8;

QByteArray replacingPath(const QByteArray &path)
{
    return path + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16) + replacingSuffix;
}

int createBeside(const QByteArray &path, mode_t mode, QByteArray *newPath)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *newPath = replacingPath(path);
        const int fd = ::open(newPath->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

QByteArray replacedName(const QByteArray &name)
{
    if (!name.endsWith(replacingSuffix))
        return QByteArray();
    const QByteArray rest = name.left(name.size() - int(sizeof replacingSuffix - 1));
    const int dot = rest.lastIndexOf('.');
    const QByteArray hex = rest.mid(dot + 1);
    if (dot < 1 || hex.isEmpty() || hex.size() > replacingHexMax || (hex.size() > 1 && hex.startsWith('0')))
        return QByteArray();
    const bool isHex =
        std::all_of(hex.begin(), hex.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    return isHex ? rest.left(dot) : QByteArray();
}

bool isReplacingName(const QByteArray &name)
{
    return !replacedName(name).isEmpty();
}

namespace {

// Removes the regular files of the user's own with no other name in folder whose name
// isLeftover takes; the number removed, or -1 with *whyNot set (and errno) when folder is
// not the user's alone or cannot be read.
template <typename IsLeftover>
int removeLeftovers(const QByteArray &folder, QString *whyNot, IsLeftover isLeftover)
{
    const auto refuse = [whyNot](int dirFd, const QString &why) {
        const int error = errno;
        if (dirFd >= 0)
            ::close(dirFd);
        *whyNot = why.isEmpty() ? QString::fromLocal8Bit(std::strerror(error)) : why;
        errno = error;
        return -1;
    };
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return refuse(dirFd, QString());
    struct stat st;
    if (::fstat(dirFd, &st) != 0)
        return refuse(dirFd, QString());
    errno = EPERM;
    if (st.st_uid != ::geteuid())
        return refuse(dirFd, QStringLiteral("it belongs to another user"));
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return refuse(dirFd, QStringLiteral("others may write in it"));
    DIR *dir = ::fdopendir(dirFd); // takes the descriptor
    if (!dir)
        return refuse(dirFd, QString());
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (!isLeftover(QByteArray(entry->d_name)))
            continue;
        // Looked at and removed by its name in this folder: a link stays where it is.
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
            || st.st_uid != ::geteuid() || st.st_nlink != 1)
            continue;
        if (::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace

int removeReplacingLeftovers(const QByteArray &folder, QString *whyNot)
{
    return removeLeftovers(folder, whyNot, isReplacingName);
}

int removeReplacingLeftoversOf(const QByteArray &folder, const QList<QByteArray> &names, QString *whyNot)
{
    // The folder is looked at even without names: one that is not the user's alone is said.
    return removeLeftovers(folder, whyNot,
                           [&names](const QByteArray &name) { return names.contains(replacedName(name)); });
}

int removeReplacingLeftoversEndingIn(const QByteArray &folder, const QByteArray &suffix, QString *whyNot)
{
    return removeLeftovers(folder, whyNot, [&suffix](const QByteArray &name) {
        const QByteArray replaced = replacedName(name);
        return replaced.size() > suffix.size() && replaced.endsWith(suffix);
    });
}

bool replaceWhole(const QByteArray &path, const QByteArray &contents)
{
    QByteArray newPath;
    const int fd = createBeside(path, 0644, &newPath);
    if (fd < 0)
        return false;
    bool done = writeAll(fd, contents.constData(), size_t(contents.size())) && ::fdatasync(fd) == 0;
    done = (::close(fd) == 0) && done;
    done = done && ::rename(newPath.constData(), path.constData()) == 0;
    if (!done) {
        const int error = errno;
        ::unlink(newPath.constData());
        errno = error;
    }
    return done;
}

Backup backUp(const QByteArray &path, const QByteArray &backupPath, qint64 limit)
{
    struct stat st;
    const int from = open(path, O_RDONLY, &st);
    if (from < 0)
        return Backup::NoFile;
    const int to = ::open(backupPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool copied = false;
    if (to >= 0) {
        copied = copyNewest(from, qint64(st.st_size), limit, to) >= 0;
        copied = (::close(to) == 0) && copied;
        if (!copied)
            ::unlink(backupPath.constData());
    }
    ::close(from);
    return copied ? Backup::Copied : Backup::Failed;
}

} // namespace OwnFile
