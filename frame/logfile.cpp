#include "frame/logfile.h"

#include "frame/tarnconstants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTextStream>
#include <cstdio>

namespace {

// A line that cannot be written must not log again through the same handler.
thread_local bool insideHandler = false;

QString levelText(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return QStringLiteral("DBG");
    case QtWarningMsg: return QStringLiteral("WRN");
    case QtCriticalMsg: return QStringLiteral("ERR");
    case QtFatalMsg: return QStringLiteral("FAT");
    case QtInfoMsg: return QStringLiteral("INF");
    }
    return QString();
}

} // namespace

LogFile::LogFile(const QString &folder, const char *fileName)
    : m_folder(folder)
{
    // The application-data folder and the backup folder are created with all missing parents.
    QDir().mkpath(m_folder + "/" + logBackupDirName);
    if (fileName)
        logFilePath = m_folder + "/" + QString::fromLocal8Bit(fileName);
    else
        logFilePath = m_folder + "/" + logFilePath;
    installLogHandler();
}

void LogFile::installLogHandler()
{
    qInstallMessageHandler(logMessageHandler);
    rotateLogFile();
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true\n"));
}

QString uniqueBackupName(const QString &backupDir, const QString &baseName,
                         const QString &suffix, const QDateTime &when)
{
    const QString stamp = when.toString(QStringLiteral("dd-MM_hhmmss"));
    QString name = QStringLiteral("%1/%2_%3.%4").arg(backupDir, baseName, stamp, suffix);
    for (int n = 1; QFile::exists(name); ++n)
        name = QStringLiteral("%1/%2_%3_%4.%5").arg(backupDir, baseName, stamp).arg(n).arg(suffix);
    return name;
}

void LogFile::rotateLogFile()
{
    const QFileInfo info(logFilePath);
    const QString backupDir = info.absolutePath() + "/" + logBackupDirName;
    if (info.exists()) {
        const QString backup = uniqueBackupName(backupDir, info.completeBaseName(), info.suffix(),
                                                QDateTime::currentDateTime());
        if (!QFile::copy(logFilePath, backup)) {
            // The previous log is kept: emptying it would lose the only copy.
            std::printf("Error! copy log file %s to %s\n", logFilePath.toUtf8().constData(),
                        backup.toUtf8().constData());
            std::fflush(stdout);
            return;
        }
    }
    QFile file(logFilePath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.close();
}

QString formatLogLine(QtMsgType type, const char *category, const char *function,
                      const QString &msg, const QDateTime &when)
{
    QString level = levelText(type);
    QString shown = QString::fromLatin1(category ? category : "");
    const QStringList parts = shown.split(QLatin1Char('_'));
    if (parts.size() >= 2) {
        if (parts.last() == QLatin1String("l"))
            level = QStringLiteral("LOW");
        shown = parts.first();
    }
    const QString time = when.toString(QStringLiteral("dd-MM hh:mm:ss"));
    const QString func = QString::fromLatin1(function ? function : "");
    if (msg.isEmpty())
        return QStringLiteral("[%1]%2 %3 %4\r").arg(time).arg(level, 4).arg(shown, 5).arg(func);
    return QStringLiteral("[%1]%2 %3 %4, %5\r").arg(time).arg(level, 4).arg(shown, 6).arg(func, msg);
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    if (insideHandler)
        return;
    insideHandler = true;
    const QString line = formatLogLine(type, context.category, context.function, msg,
                                       QDateTime::currentDateTime());
    QFile file(logFilePath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        QTextStream out(&file);
        out << line << '\n';
        out.flush();
        file.close();
    }
    insideHandler = false;
}
