// Entry point of the debug server program VlkKlDebugServer.
#include "debugserver/portoptions.h"
#include "debugserver/serverlog.h"
#include "debugserver/sharedsettings.h"
#include "debugserver/vlkkldbgsrvmwnd.h"
#include "debugserver/debugserverconstants.h"
#include "frame/ownfile.h"
#include "frame/settingsstore.h"
#include "frame/singleapplication.h"
#include "frame/tarnconstants.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QtDebug>

#include <cerrno>
#include <cstring>

namespace {

// A second start hands over to the running debug server, which then reads the shared
// settings again: the port options of the second start reach it through them. Written
// before the single-instance check, which ends a second start at once.
void storeGivenPortOptions(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const PortOptions given = scanPortOptions(arguments);
    if (given.given && !writeSharedSettings(portOptionSettings(given)))
        qWarning().noquote() << "Cannot write the shared settings:" << SettingsStore::filePath();
}

// An import of the command list broken off by a kill leaves its temporary file beside the
// list, in the working folder; that folder is the user's, so nothing else there goes.
void removeCliImportLeftovers()
{
    const QString folder = QDir::currentPath();
    QString whyNot;
    const int removed = OwnFile::removeReplacingLeftoversOf(QFile::encodeName(folder),
                                                            {QFile::encodeName(cliCommandsFileName)}, &whyNot);
    const int error = errno;
    if (removed > 0)
        qCInfo(main_d).noquote() << "removed" << removed << "files that broken-off writes left in" << folder;
    else if (removed < 0 && error != EPERM) // a folder not of the user's own holds none of its own
        qCWarning(main_d).noquote() << "files that broken-off writes left in" << folder
                                    << "are not looked for:" << whyNot;
}

} // namespace

int main(int argc, char *argv[])
{
    // The names first: they name the settings store and the folder of the single-instance
    // guard.
    QCoreApplication::setOrganizationName(QStringLiteral("Velkor"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarn"));
    // Before anything reads the settings; logged once the log is there.
    const QStringList storeLines = SettingsStore::prepare();
    storeGivenPortOptions(argc, argv);
    // One debug server per user: a second one would bind the same ports and empty the
    // running one's log and trace files. A second start ends here and the running
    // window takes it over.
    SingleApplication app(argc, argv, QStringLiteral("VlkKlDebugServer"));

    int exitCode = 0;
    {
        // Constructed before the log handler: what it logs goes to Qt's default output.
        VlkKlDbgSrvMwnd window;
        static ServerLog serverLog(window.applDataDir);
        window.show();
        ServerLog::setMainWindow(&window);
        QObject::connect(&app, &SingleApplication::showUp, &window, &VlkKlDbgSrvMwnd::anotherStartRequested);
        qCInfo(main_d) << "============= START Debug Server ===============";
        for (const QString &line : storeLines)
            qCWarning(main_d).noquote() << "settings store:" << line;
        removeCliImportLeftovers();
        exitCode = app.exec();
    }
    return exitCode;
}
