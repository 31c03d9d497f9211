#include "debugserver/tracelog.h"

#include "debugserver/debugserverconstants.h"
#include "frame/logfile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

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

bool appendLogLines(const QString &path, const QStringList &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    for (const QString &line : lines)
        out << line << "\r\n";
    out.flush();
    file.close();
    return true;
}
