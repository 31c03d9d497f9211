// Entry point of the debug server program VlkKlDebugServer.
#include "debugserver/portoptions.h"
#include "debugserver/serverlog.h"
#include "debugserver/sharedsettings.h"
#include "debugserver/vlkkldbgsrvmwnd.h"
#include "frame/singleapplication.h"
#include "frame/tarnconstants.h"

#include <QStringList>
#include <QtDebug>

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
        qWarning().noquote() << "Cannot write the shared settings:" << sharedSettingsPath();
}

} // namespace

int main(int argc, char *argv[])
{
    storeGivenPortOptions(argc, argv);
    // The names first: they name the folder of the single-instance guard.
    QCoreApplication::setOrganizationName(QStringLiteral("Velkor"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarn"));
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
        exitCode = app.exec();
    }
    return exitCode;
}
