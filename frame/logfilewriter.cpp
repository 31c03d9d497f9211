#include "frame/logfilewriter.h"

#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Writer
{
    std::mutex lock; // the handler may be called from any thread
    int fd = -1;
    QByteArray path;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
    qint64 maxBytes = 0;
    qint64 checkedSecond = -1;
    QString problem;
    bool problemTold = false;
};

Writer &writer()
{
    static Writer w;
    return w;
}

void closeFile(Writer &w)
{
    if (w.fd >= 0)
        ::close(w.fd);
    w.fd = -1;
}

void failed(Writer &w, const QString &reason)
{
    if (w.problem.isEmpty())
        w.problemTold = false; // a new failure is told again
    w.problem = QCoreApplication::translate("LogFile", "The log file %1 cannot be written (%2); log lines are lost.")
                    .arg(QString::fromLocal8Bit(w.path), reason);
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString notOwnFileText()
{
    return QCoreApplication::translate("LogFile", "not a regular file of its own");
}

bool isOwnRegularFile(const struct stat &st)
{
    return S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// Opens path without following a link; the open file must be a regular file with no other
// name. O_NONBLOCK keeps a FIFO at the path from holding the open.
int openOwn(const QByteArray &path, int flags, struct stat *st)
{
    const int fd = ::open(path.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    if (::fstat(fd, st) != 0 || !isOwnRegularFile(*st)) {
        ::close(fd);
        errno = ELOOP;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// What openOwn() says of an entry that stands where the log should be and is no file of
// the log's own: a link, a socket or FIFO, a file with another name too.
bool isForeignEntry(int error)
{
    return error == ELOOP || error == ENXIO;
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

// Copies the newest bytes of `from` (size bytes long), at most limit, to `to`, starting
// at the beginning of a line. The number copied, or -1.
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

bool takeFile(Writer &w, int fd, const struct stat &st)
{
    w.fd = fd;
    w.device = st.st_dev;
    w.inode = st.st_ino;
    w.size = qint64(st.st_size);
    return true;
}

// Past the size limit the newest half stays: it is copied into a new file, which then
// takes the log's name. Should that fail, the log starts empty rather than grow on.
void keepNewestHalf(Writer &w)
{
    const QByteArray newPath = w.path + ".new";
    ::unlink(newPath.constData()); // a leftover of an earlier run
    struct stat st;
    const int fd = ::open(newPath.constData(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (copyNewest(w.fd, w.size, w.maxBytes / 2, fd) >= 0 && ::fstat(fd, &st) == 0
            && ::rename(newPath.constData(), w.path.constData()) == 0) {
            closeFile(w);
            takeFile(w, fd, st);
            return;
        }
        ::close(fd);
        ::unlink(newPath.constData());
    }
    if (::ftruncate(w.fd, 0) == 0)
        w.size = 0;
}

bool openFile(Writer &w, bool truncate)
{
    closeFile(w);
    w.path = QFile::encodeName(logFilePath);
    w.maxBytes = TarnConfig::logFileMaxBytes();
    struct stat st;
    int fd = openOwn(w.path, O_RDWR | O_APPEND | O_CREAT, &st);
    // Whatever else stands at the path is removed (a link goes, never what it points at)
    // and the log created anew.
    if (fd < 0 && isForeignEntry(errno) && ::unlink(w.path.constData()) == 0)
        fd = openOwn(w.path, O_RDWR | O_APPEND | O_CREAT | O_EXCL, &st);
    if (fd < 0) {
        failed(w, errno == ELOOP ? notOwnFileText() : errorText(errno));
        return false;
    }
    if (truncate && ::ftruncate(fd, 0) == 0)
        st.st_size = 0;
    takeFile(w, fd, st);
    w.problem.clear();
    if (w.size > w.maxBytes)
        keepNewestHalf(w);
    return true;
}

// The path still names the open file; otherwise it is opened (created) again. The path
// itself is looked at, not what a link there points at.
void followPath(Writer &w)
{
    struct stat st;
    if (w.fd >= 0 && ::lstat(w.path.constData(), &st) == 0 && st.st_dev == w.device && st.st_ino == w.inode)
        return;
    openFile(w, false);
}

} // namespace

namespace LogFileWriter {

bool open(bool truncate)
{
    Writer &w = writer();
    std::lock_guard<std::mutex> guard(w.lock);
    w.checkedSecond = -1;
    return openFile(w, truncate);
}

void close()
{
    Writer &w = writer();
    std::lock_guard<std::mutex> guard(w.lock);
    closeFile(w);
}

bool append(const QByteArray &line, qint64 second)
{
    Writer &w = writer();
    std::lock_guard<std::mutex> guard(w.lock);
    if (second != w.checkedSecond) {
        w.checkedSecond = second;
        followPath(w);
    }
    if (w.fd < 0)
        return false;
    if (w.size + line.size() > w.maxBytes)
        keepNewestHalf(w);
    if (!writeAll(w.fd, line.constData(), size_t(line.size()))) {
        failed(w, errorText(errno));
        return false;
    }
    w.size += line.size();
    if (!w.problem.isEmpty())
        w.problem.clear(); // the file takes lines again
    return true;
}

Backup backUp(const QString &backupPath)
{
    const QByteArray path = QFile::encodeName(logFilePath);
    struct stat st;
    const int from = openOwn(path, O_RDONLY, &st);
    if (from < 0)
        return Backup::NoLog;
    const int to = ::open(QFile::encodeName(backupPath).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool copied = false;
    if (to >= 0) {
        copied = copyNewest(from, qint64(st.st_size), TarnConfig::logFileMaxBytes(), to) >= 0;
        copied = (::close(to) == 0) && copied;
        if (!copied)
            ::unlink(QFile::encodeName(backupPath).constData());
    }
    ::close(from);
    return copied ? Backup::Copied : Backup::Failed;
}

QString problem()
{
    Writer &w = writer();
    std::lock_guard<std::mutex> guard(w.lock);
    return w.problem;
}

QString takeUntoldProblem()
{
    Writer &w = writer();
    std::lock_guard<std::mutex> guard(w.lock);
    if (w.problem.isEmpty() || w.problemTold)
        return QString();
    w.problemTold = true;
    return w.problem;
}

} // namespace LogFileWriter
