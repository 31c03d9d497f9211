#include "debugserver/serverlog.h"

#include "debugserver/debugserverconstants.h"
#include "debugserver/tracelog.h"
#include "debugserver/vlkkldbgsrvmwnd.h"
#include "frame/logfile.h"
#include "frame/ownfile.h"
#include "frame/tarnconstants.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>
#include <cstdlib>
#include <fcntl.h>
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
    qInstallMessageHandler(logMessageHandler);
    clearLogFile();
    QLoggingCategory::setFilterRules(QString());
}

void ServerLog::clearLogFile()
{
    const QString archiveDir = QFileInfo(serverLogPath()).absolutePath() + "/" + serverLogDirName;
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

    const bool echoed = type == QtCriticalMsg || type == QtInfoMsg;
    if (echoed && echoWindow && QThread::currentThread() == echoWindow->thread())
        echoWindow->showLine(QStringLiteral("<< ") + line);
    if (type == QtFatalMsg)
        std::abort();

    // Whatever else stands at the path now (a link, a second name of another file) gives way
    // to a file of the server's own; it is never written through.
    struct stat st;
    const int fd = OwnFile::openReplacing(QFile::encodeName(serverLogPath()), O_WRONLY | O_APPEND | O_CREAT, &st);
    if (fd >= 0) {
        const QByteArray bytes = line.toUtf8() + "\r\n";
        OwnFile::writeAll(fd, bytes.constData(), size_t(bytes.size()));
        ::close(fd);
    }
    insideHandler = false;
}
