#include "frame/logfilewriter.h"

#include "frame/lostlines.h"
#include "frame/ownfile.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <functional>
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
    QString reason; // of the problem, as the system gave it
    bool problemTold = false;
    LostLines lost;
    QString emptied; // why the log was emptied rather than cut down to its newest half
};

// Never destroyed: the message handler stays installed until the process ends, and a line
// logged while static objects are taken apart must still find its writer.
Writer &writer()
{
    static Writer *w = new Writer;
    return *w;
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
    w.reason = reason;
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
    struct stat st;
    const int fd = OwnFile::replaceWithNewest(w.path, w.fd, w.size, w.maxBytes / 2, &st);
    if (fd >= 0) {
        closeFile(w);
        takeFile(w, fd, st);
        return;
    }
    const QString why = errorText(errno);
    if (::ftruncate(w.fd, 0) == 0) {
        w.size = 0;
        w.emptied = why;
    }
}

// What the file is to say before the next line: that it was emptied, and how many lines
// it could not take.
QString lossNotice(const Writer &w)
{
    QStringList said;
    if (!w.emptied.isEmpty())
        said << QCoreApplication::translate("LogFile", "The log file was emptied: its newest lines could not be kept (%1).")
                    .arg(w.emptied);
    if (w.lost.count() > 0)
        said << QCoreApplication::translate("LogFile", "%1 log lines lost: the log file could not be written (%2).")
                    .arg(w.lost.count())
                    .arg(w.lost.reason());
    return said.join(QLatin1Char(' '));
}

// The line with what the file is to say before it.
QByteArray withNotice(const Writer &w, const QByteArray &line,
                      const std::function<QByteArray(const QString &)> &noticeLine)
{
    const QString said = lossNotice(w);
    return said.isEmpty() ? line : noticeLine(said) + line;
}

bool openFile(Writer &w, bool truncate)
{
    closeFile(w);
    w.path = QFile::encodeName(logFilePath);
    w.maxBytes = TarnConfig::logFileMaxBytes();
    struct stat st;
    // Whatever else stands at the path is removed (a link goes, never what it points at)
    // and the log created anew.
    const int fd = OwnFile::openReplacing(w.path, O_RDWR | O_APPEND | O_CREAT, &st);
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

bool append(const QByteArray &line, qint64 second, const std::function<QByteArray(const QString &)> &noticeLine)
{
    Writer &w = writer();
    std::lock_guard<std::mutex> guard(w.lock);
    if (second != w.checkedSecond) {
        w.checkedSecond = second;
        followPath(w);
    }
    if (w.fd < 0) {
        w.lost.add(1, w.reason);
        return false;
    }
    QByteArray bytes = withNotice(w, line, noticeLine);
    if (w.size + bytes.size() > w.maxBytes) {
        keepNewestHalf(w);
        bytes = withNotice(w, line, noticeLine);
    }
    // A line goes in whole or not at all: a full disk must not leave a torn one. The writer
    // knows where the file ends, so a line costs one write and a torn one is cut back there.
    errno = 0; // a write that takes nothing sets none
    if (!OwnFile::writeAll(w.fd, bytes.constData(), size_t(bytes.size()))) {
        const int error = errno ? errno : ENOSPC;
        struct stat st;
        // Should even the cut fail, the part stays and the size is taken as it is.
        if (::ftruncate(w.fd, off_t(w.size)) != 0 && ::fstat(w.fd, &st) == 0)
            w.size = qint64(st.st_size);
        failed(w, errorText(error));
        w.lost.add(1, w.reason);
        return false;
    }
    w.size += bytes.size();
    w.lost.take();
    w.emptied.clear();
    if (!w.problem.isEmpty())
        w.problem.clear(); // the file takes lines again
    return true;
}

Backup backUp(const QString &backupPath)
{
    switch (OwnFile::backUp(QFile::encodeName(logFilePath), QFile::encodeName(backupPath),
                            TarnConfig::logFileMaxBytes())) {
    case OwnFile::Backup::NoFile: return Backup::NoLog;
    case OwnFile::Backup::Copied: return Backup::Copied;
    case OwnFile::Backup::Failed: break;
    }
    return Backup::Failed;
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
