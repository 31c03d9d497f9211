#include "debugserver/tracelog.h"

#include "debugserver/debugserverconstants.h"
#include "frame/logfile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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
    const QFileInfo info(path);
    if (info.exists() && info.size() > 0) {
        result.archivePath = uniqueBackupName(archiveDir, info.completeBaseName(), info.suffix(),
                                              QDateTime::currentDateTime());
        if (!QFile::copy(path, result.archivePath)) {
            // Emptying now would lose the only copy; the file keeps its lines.
            result.copyFailed = true;
            return result;
        }
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.close();
        result.emptied = true;
    }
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
    const qint64 size = QFileInfo(path).size();
    if (size > 0 && size + bytes.size() > maxBytes) {
        // A flood must not fill the disk: the file gives way to a new one, and the one that
        // gave way before goes. Should that fail, the file starts empty rather than grow on.
        const QString rotated = rotatedTracePath(path);
        QFile::remove(rotated);
        if (!QFile::rename(path, rotated) && !QFile::resize(path, 0))
            return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}
