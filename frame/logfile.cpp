#include "frame/logfile.h"

#include "frame/logfilewriter.h"
#include "frame/oneline.h"
#include "frame/tarnconstants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

// A line that cannot be written must not log again through the same handler.
thread_local bool insideHandler = false;

const char *levelText(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "DBG";
    case QtWarningMsg: return "WRN";
    case QtCriticalMsg: return "ERR";
    case QtFatalMsg: return "FAT";
    case QtInfoMsg: return "INF";
    }
    return "";
}

void padLeft(QByteArray &out, int width, int length)
{
    for (int i = length; i < width; ++i)
        out += ' ';
}

// One line as the log file holds it, CR LF included.
void appendLogLine(QByteArray &out, QtMsgType type, const char *category, const char *function,
                   const QByteArray &text, const char *time)
{
    const char *level = levelText(type);
    const char *name = category ? category : "";
    int shown = int(std::strlen(name));
    // Split at "_": the first part is shown, a last part "l" makes the level "LOW".
    if (const char *first = std::strchr(name, '_')) {
        shown = int(first - name);
        if (std::strcmp(std::strrchr(name, '_'), "_l") == 0)
            level = "LOW";
    }
    out += '[';
    out += time;
    out += ']';
    padLeft(out, 4, int(std::strlen(level)));
    out += level;
    out += ' ';
    padLeft(out, text.isEmpty() ? 5 : 6, shown);
    out.append(name, shown);
    out += ' ';
    if (function)
        out += function;
    if (!text.isEmpty()) {
        out += ", ";
        appendOneLine(out, text);
    }
    out += "\r\n";
}

// The local time of the log line; worked out once a second (per thread), so a line
// costs no time-zone lookup.
const char *currentTimeText(qint64 *second)
{
    struct Cache
    {
        time_t second = -1;
        char text[32] = {};
    };
    thread_local Cache cache;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec != cache.second) {
        tm local{};
        ::localtime_r(&now.tv_sec, &local);
        std::snprintf(cache.text, sizeof cache.text, "%02d-%02d %02d:%02d:%02d", local.tm_mday, local.tm_mon + 1,
                      local.tm_hour, local.tm_min, local.tm_sec);
        cache.second = now.tv_sec;
    }
    *second = qint64(cache.second);
    return cache.text;
}

void writeToStderr(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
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
    // No log file: said once, through the handler, which passes warnings to standard error.
    const QString untold = LogFileWriter::takeUntoldProblem();
    if (!untold.isEmpty())
        qWarning().noquote() << untold;
}

QString LogFile::problem()
{
    return LogFileWriter::problem();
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
    LogFileWriter::close();
    const QFileInfo info(logFilePath);
    const QString backupDir = info.absolutePath() + "/" + logBackupDirName;
    const QString backup =
        uniqueBackupName(backupDir, info.completeBaseName(), info.suffix(), QDateTime::currentDateTime());
    // Only a log of its own is copied, and of a long one only the newest part.
    const LogFileWriter::Backup result = LogFileWriter::backUp(backup);
    if (result == LogFileWriter::Backup::Failed) {
        // The previous log is kept: emptying it would lose the only copy.
        std::printf("Error! copy log file %s to %s\n", logFilePath.toUtf8().constData(),
                    backup.toUtf8().constData());
        std::fflush(stdout);
    }
    LogFileWriter::open(result != LogFileWriter::Backup::Failed);
}

QString formatLogLine(QtMsgType type, const char *category, const char *function,
                      const QString &msg, const QDateTime &when)
{
    QByteArray line;
    appendLogLine(line, type, category, function, msg.toUtf8(),
                  when.toString(QStringLiteral("dd-MM hh:mm:ss")).toLatin1().constData());
    line.chop(1); // the line feed
    return QString::fromUtf8(line);
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    if (insideHandler)
        return;
    insideHandler = true;
    qint64 second = 0;
    const char *time = currentTimeText(&second);
    QByteArray line;
    line.reserve(48 + 3 * msg.size());
    appendLogLine(line, type, context.category, context.function, msg.toUtf8(), time);
    const auto noticeLine = [time](const QString &text) {
        QByteArray notice;
        appendLogLine(notice, QtWarningMsg, "default", nullptr, text.toUtf8(), time);
        return notice;
    };
    if (!LogFileWriter::append(line, second, noticeLine)) {
        // Without a log file, what went wrong is not lost: warnings and worse go to
        // standard error, and the reason the log is missing is told there once.
        const QString untold = LogFileWriter::takeUntoldProblem();
        if (!untold.isEmpty()) {
            QByteArray notice;
            appendLogLine(notice, QtWarningMsg, "default", nullptr, untold.toUtf8(), time);
            writeToStderr(notice);
        }
        if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
            writeToStderr(line);
    }
    insideHandler = false;
}
