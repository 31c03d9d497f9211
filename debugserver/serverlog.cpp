#include "debugserver/serverlog.h"

#include "debugserver/debugserverconstants.h"
#include "frame/lostlines.h"
#include "debugserver/tracelog.h"
#include "debugserver/vlkkldbgsrvmwnd.h"
#include "frame/logfile.h"
#include "frame/ownfile.h"
#include "frame/tarnconstants.h"
#include "frame/terminal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Made on first use: the file name constant lives in another translation unit.
QString &serverLogPath()
{
    static QString path = serverLogFileName;
    return path;
}
VlkKlDbgSrvMwnd *echoWindow = nullptr;

// A message logged while a message is being handled (the window's echo) is dropped
// rather than handled inside itself.
thread_local bool insideHandler = false;

std::mutex fileLock;
LostLines lostLogLines;

// A line of the log's own, as the handler writes it (without CR LF).
QString ownLogLine(const QString &text)
{
    QString line = formatLogLine(QtCriticalMsg, "main_d", nullptr, text, QDateTime::currentDateTime());
    line.chop(1); // the CR that formatLogLine ends the line with
    return line;
}

QString lossBeginsLine(const QString &reason)
{
    return ownLogLine(QStringLiteral("Error! the log file cannot be written, its lines are lost until it can: %1 (%2)")
                          .arg(serverLogPath(), reason));
}

// Appends the line whole, or counts it lost (a full disk). A loss is said in the window
// when it begins, and with its count in the log and the window once the file takes lines
// again: the lines this returns are the ones the window is to show of it.
QStringList writeToLog(const QString &line)
{
    std::lock_guard<std::mutex> guard(fileLock);
    QString lossTold;
    QStringList lines{line};
    if (lostLogLines.count() > 0) {
        lossTold = ownLogLine(QStringLiteral("Error! %1 log lines lost: the log file could not be written (%2)")
                                  .arg(lostLogLines.count())
                                  .arg(lostLogLines.reason()));
        lines.prepend(lossTold);
    }
    // As a trace file: never written through a link or a second name, and at its cap it
    // gives way to a new one, so that no flood of lines fills the disk.
    const bool written = appendLogLines(serverLogPath(), lines, traceFileMaxBytes());
    const int error = errno;
    if (written) {
        lostLogLines.take();
        return lossTold.isEmpty() ? QStringList() : QStringList{lossTold};
    }
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    if (!lostLogLines.add(1, reason))
        return {};
    const QString notice = lossBeginsLine(reason);
    // Also where it is seen without the window (none yet, or one that never shows).
    sayOnTerminal(notice);
    return {notice};
}

} // namespace

ServerLog::ServerLog(const QString &folder, const char *fileName)
    : m_folder(folder)
{
    QDir(folder).mkdir(serverLogDirName);
    serverLogPath() = folder + "/" + (fileName ? QString::fromLocal8Bit(fileName) : serverLogFileName);
    installLogHandler();
}

void ServerLog::installLogHandler()
{
    {
        std::lock_guard<std::mutex> guard(fileLock);
        lostLogLines.take(); // a loss is said in the file it happened to
    }
    qInstallMessageHandler(logMessageHandler);
    clearLogFile();
    QLoggingCategory::setFilterRules(QString());
}

void ServerLog::clearLogFile()
{
    const QString archiveDir = QFileInfo(serverLogPath()).absolutePath() + "/" + serverLogDirName;
    // What the run before rotated at the cap is archived too, and goes.
    const ArchiveResult rotated = archiveRotated(serverLogPath(), archiveDir);
    if (rotated.copyFailed)
        qCCritical(main_d) << "Error! copy log file " << rotatedTracePath(serverLogPath()) << "to" << rotated.archivePath;
    const ArchiveResult result = archiveAndEmpty(serverLogPath(), archiveDir);
    if (result.copyFailed)
        qCCritical(main_d) << "Error! copy log file " << serverLogPath() << "to" << result.archivePath;
}

QString ServerLog::logFilePath()
{
    return serverLogPath();
}

void ServerLog::setMainWindow(VlkKlDbgSrvMwnd *window)
{
    echoWindow = window;
    // A loss that began before the window was there is said in it too.
    QString ongoing;
    {
        std::lock_guard<std::mutex> guard(fileLock);
        if (lostLogLines.count() > 0)
            ongoing = lossBeginsLine(lostLogLines.reason());
    }
    if (window && !ongoing.isEmpty())
        window->showLine(QStringLiteral("<< ") + ongoing);
}

VlkKlDbgSrvMwnd *ServerLog::mainWindow()
{
    return echoWindow;
}

void ServerLog::logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    if (insideHandler)
        return;
    insideHandler = true;
    QString line = formatLogLine(type, context.category, context.function, msg, QDateTime::currentDateTime());
    line.chop(1); // the CR that formatLogLine ends the line with
    if (type == QtFatalMsg)
        std::abort();

    QStringList shown = writeToLog(line);
    if (type == QtCriticalMsg || type == QtInfoMsg)
        shown.append(line);
    if (echoWindow && QThread::currentThread() == echoWindow->thread()) {
        for (const QString &echoed : std::as_const(shown))
            echoWindow->showLine(QStringLiteral("<< ") + echoed);
    }
    insideHandler = false;
}
