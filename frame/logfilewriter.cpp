#include "frame/logfilewriter.h"

#include "frame/tarnconstants.h"

#include <QCoreApplication>
#include <QFile>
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

void failed(Writer &w, int error)
{
    if (w.problem.isEmpty())
        w.problemTold = false; // a new failure is told again
    w.problem = QCoreApplication::translate("LogFile", "The log file %1 cannot be written (%2); log lines are lost.")
                    .arg(QString::fromLocal8Bit(w.path), QString::fromLocal8Bit(std::strerror(error)));
}

bool openFile(Writer &w, bool truncate)
{
    closeFile(w);
    w.path = QFile::encodeName(logFilePath);
    const int fd = ::open(w.path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0),
                          0644);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        failed(w, errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    w.fd = fd;
    w.device = st.st_dev;
    w.inode = st.st_ino;
    w.problem.clear();
    return true;
}

// The path still names the open file; otherwise it is opened (created) again.
void followPath(Writer &w)
{
    struct stat st;
    if (w.fd >= 0 && ::stat(w.path.constData(), &st) == 0 && st.st_dev == w.device && st.st_ino == w.inode)
        return;
    openFile(w, false);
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
    if (!writeAll(w.fd, line.constData(), size_t(line.size()))) {
        failed(w, errno);
        return false;
    }
    if (!w.problem.isEmpty())
        w.problem.clear(); // the file takes lines again
    return true;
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
