#include "debugserver/tracelog.h"

#include "debugserver/debugserverconstants.h"
#include "frame/logfile.h"
#include "frame/ownfile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool isSafeSerial(const QString &serial)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9_-][A-Za-z0-9 _.-]{0,63}\\z"));
    return pattern.match(serial).hasMatch();
}

QString traceLogFilePath(const QString &folder, const QString &serial, quint16 udpListenPort)
{
    const QString unit = serial.isEmpty() ? QString::number(udpListenPort) : serial;
    return QStringLiteral("%1/%2_%3_log.txt").arg(folder, traceFilePrefix, unit);
}

ArchiveResult archiveAndEmpty(const QString &path, const QString &archiveDir)
{
    ArchiveResult result;
    const QByteArray file = QFile::encodeName(path);
    // Only a file of the server's own is archived; a link there is never followed.
    struct stat st;
    if (::lstat(file.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const QFileInfo info(path);
        result.archivePath = uniqueBackupName(archiveDir, info.completeBaseName(), info.suffix(),
                                              QDateTime::currentDateTime());
        const OwnFile::Backup backup = OwnFile::backUp(file, QFile::encodeName(result.archivePath), st.st_size);
        if (backup == OwnFile::Backup::Failed) {
            // Emptying now would lose the only copy; the file keeps its lines.
            result.copyFailed = true;
            return result;
        }
        if (backup == OwnFile::Backup::NoFile)
            result.archivePath.clear();
    }
    // Whatever else stands at the path (a link, a second name of another file) gives way
    // to an empty file of the server's own.
    const int fd = OwnFile::openReplacing(file, O_WRONLY | O_CREAT, &st);
    result.emptied = fd >= 0 && ::ftruncate(fd, 0) == 0;
    if (fd >= 0)
        ::close(fd);
    return result;
}

ArchiveResult archiveRotated(const QString &path, const QString &archiveDir)
{
    const QString rotated = rotatedTracePath(path);
    struct stat st;
    if (::lstat(QFile::encodeName(rotated).constData(), &st) != 0) {
        ArchiveResult none;
        none.emptied = true;
        return none;
    }
    const ArchiveResult result = archiveAndEmpty(rotated, archiveDir);
    if (!result.copyFailed)
        QFile::remove(rotated);
    return result;
}

qint64 traceFileMaxBytes()
{
    const qint64 smallest = 1024 * 1024; // the lines of the largest datagram fit
    bool ok = false;
    const qint64 bytes = qEnvironmentVariable("TARN_TRACE_MAX_BYTES").toLongLong(&ok);
    return (ok && bytes > 0) ? qMax(bytes, smallest) : 16 * 1024 * 1024;
}

QString rotatedTracePath(const QString &path)
{
    const QFileInfo info(path);
    return QStringLiteral("%1/%2.1.%3").arg(info.path(), info.completeBaseName(), info.suffix());
}

bool appendLogLines(const QString &path, const QStringList &lines, qint64 maxBytes)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    const QByteArray file = QFile::encodeName(path);
    struct stat st;
    int fd = OwnFile::openReplacing(file, O_WRONLY | O_APPEND | O_CREAT, &st);
    if (fd < 0)
        return false;
    if (st.st_size > 0 && qint64(st.st_size) + bytes.size() > maxBytes) {
        // A flood must not fill the disk: the file gives way to a new one, and the one that
        // gave way before goes. Should that fail, the file starts empty rather than grow on.
        const QByteArray rotated = QFile::encodeName(rotatedTracePath(path));
        ::unlink(rotated.constData());
        if (::rename(file.constData(), rotated.constData()) == 0) {
            ::close(fd);
            fd = OwnFile::openReplacing(file, O_WRONLY | O_APPEND | O_CREAT, &st);
            if (fd < 0)
                return false;
        } else {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            if (::ftruncate(fd, 0) != 0) {
                ::close(fd);
                return false;
            }
            // The lines that went with it are not lost without a word.
            const QString time = QDateTime::currentDateTime().toString(QStringLiteral("dd-MM hh:mm:ss"));
            bytes.prepend(QStringLiteral("%1 *** VlkKlDebugServer: the trace file was emptied here: it could not give "
                                         "way to %2 (%3) ***\r\n")
                              .arg(time, rotatedTracePath(path), why)
                              .toUtf8());
        }
    }
    const bool written = OwnFile::appendWhole(fd, bytes.constData(), size_t(bytes.size()));
    const int error = errno;
    const bool closed = ::close(fd) == 0;
    if (!written)
        errno = error;
    return closed && written;
}

QString traceLossNotice(qint64 lines, const QString &reason)
{
    return QStringLiteral("*** VlkKlDebugServer: %1 lines lost here: the trace file could not be written (%2) ***")
        .arg(lines)
        .arg(reason);
}
