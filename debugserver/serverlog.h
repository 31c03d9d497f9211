#pragma once
// The debug server's log file "Debug_Server_log.txt" in the application-data folder:
// every message of the program becomes one CR LF terminated line there, and information
// and critical lines are also shown in the window and sent to its forward clients. The file
// is the server's own: a link or a second name of another file put at its path, even while
// the server runs, is replaced at the next line, never written through. A line goes into
// the file whole or not at all: the lines it cannot take (a full disk) are counted, the loss
// is said in the window when it begins, and in the log and the window, with its count, once
// the file takes lines again. When it begins it is said on standard error too, and a loss
// that began before the window was there is said in the window once it is. The file has
// the trace files' cap (traceFileMaxBytes): at it, the file becomes "Debug_Server_log.1.txt"
// and a new one begins; the next start archives both.
#include <QString>
#include <QtGlobal>

class VlkKlDbgSrvMwnd;

class ServerLog
{
public:
    // initLog: creates the archive folder "DebugServerLogs", names the log file (folder +
    // fileName, or the default name) and installs the handler.
    explicit ServerLog(const QString &folder, const char *fileName = nullptr);

    // Installs logMessageHandler, starts the log file afresh and lets every category keep
    // its default state.
    static void installLogHandler();

    // Empties the log file once its content has been copied into the archive folder; a
    // failed copy keeps the content and is logged.
    static void clearLogFile();

    static void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg);

    static QString logFilePath();

    // The window that shows the echo; null while there is none.
    static void setMainWindow(VlkKlDbgSrvMwnd *window);
    static VlkKlDbgSrvMwnd *mainWindow();

private:
    QString m_folder;
};
