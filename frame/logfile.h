#pragma once
// The log file of Tarn: every message of the process becomes one CR LF terminated
// line in logFilePath; at start the previous log is copied into the backup folder. The
// log stays within a size limit (TarnConfig::logFileMaxBytes) keeping its newest lines,
// and is never written, copied or emptied through a link (LogFileWriter).
// The file stays open for appending, and each line goes out with one write, so a line is
// in the file as soon as it is logged, also when the process dies right after. A line a
// full disk cannot take is lost whole, and the loss is counted in the log once it can.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

class LogFile
{
public:
    // initLog: prepares the backup folder and the log path, then installs the handler.
    explicit LogFile(const QString &folder, const char *fileName = nullptr);

    static void installLogHandler();
    static void rotateLogFile();

    // Why the log file cannot be written, as told once in a warning on standard error;
    // empty while it can.
    static QString problem();

private:
    QString m_folder;
};

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg);

// The text of one log line (without the final line feed), as the handler writes it.
QString formatLogLine(QtMsgType type, const char *category, const char *function,
                      const QString &msg, const QDateTime &when);

// A name for the backup copy that no existing file has: the time-stamped name, or
// that name with "_1", "_2", ... before the suffix.
QString uniqueBackupName(const QString &backupDir, const QString &baseName,
                         const QString &suffix, const QDateTime &when);
