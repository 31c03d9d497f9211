// Entry point of Tarn.
#include "desktop/tarnmainwindow.h"
#include "frame/logfile.h"
#include "frame/singleapplication.h"

#include <QSessionManager>
#include <QtDebug>

// Builds the window, then the log, and runs the event loop; the inner block destroys the window
// while the application object still exists.
int main(int argc, char *argv[])
{
    SingleApplication app(argc, argv); // a second instance ends here with exit code 0
    QCoreApplication::setOrganizationName(QStringLiteral("Velkor"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarn"));

    int exitCode = 0;
    {
        TarnMainWindow mainWindow;
        // Needs the window's folder, so messages logged during the window's construction precede
        // this handler and miss the file. The handler stays installed while the window is
        // destroyed.
        static LogFile logFile(mainWindow.applDataDir);

        bool noUi = false;
        // The match is exact and at any position: "-noUI" still shows the window.
        for (int i = 0; i < argc; ++i)
            noUi = noUi || qstrcmp(argv[i], "-noui") == 0;
        if (noUi)
            mainWindow.hide();
        else
            mainWindow.show();

        QObject::connect(&app, &SingleApplication::showUp, &mainWindow, &TarnMainWindow::raiseForSingleApp);
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainWindow, &TarnMainWindow::slCommitData);

        qDebug("============= START Tarn ===============");
        exitCode = app.exec();
    }
    return exitCode;
}
