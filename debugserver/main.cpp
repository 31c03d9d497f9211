// Entry point of the debug server program VlkKlDebugServer.
#include "debugserver/serverlog.h"
#include "debugserver/vlkkldbgsrvmwnd.h"
#include "frame/singleapplication.h"
#include "frame/tarnconstants.h"

#include <QtDebug>

int main(int argc, char *argv[])
{
    // One debug server per user: a second one would bind the same ports and empty the
    // running one's log and trace files. A second start ends here and the running
    // window takes it over.
    SingleApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velkor"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarn"));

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
