// Entry point of Tarn.
#include "app/exitsignals.h"
#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "frame/logfile.h"
#include "frame/settingsstore.h"
#include "frame/singleapplication.h"
#include "frame/tarnconstants.h"
#include "session/unitsession.h"

#include <QSessionManager>
#include <QtDebug>

namespace {

// The option that gives this start a job of its own, which a second start hands to nobody;
// empty for a start that only opens Tarn.
QString jobOf(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if ((argument == "-production_ini" && i + 1 < argc) || argument == "-eps" || argument == "-testrun")
            return QString::fromLatin1(argument);
    }
    return QString();
}

// The log file, started once: by the start-up where it must log before it returns, else
// right after it.
void startLog(const QString &folder)
{
    static LogFile logFile(folder);
}

} // namespace

int main(int argc, char *argv[])
{
    // The names first: they name the folder of the single-instance guard.
    QCoreApplication::setOrganizationName(QStringLiteral("Velkor"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarn"));
    // A second instance ends here: exit code 0, or 1 for a start with a job.
    SingleApplication app(argc, argv, QStringLiteral("Tarn"), jobOf(argc, argv));
    // Before anything reads the settings; logged once the log is there.
    const QStringList storeLines = SettingsStore::prepare();
    // Ctrl+C, kill and a closed terminal end the program as File > Exit does, logging out of
    // the unit first, once the window is wired to take them; until then they end it at once.
    ExitSignals exitSignals;

    int exitCode = 0;
    {
        TarnApp tarn(QCoreApplication::arguments(), startLog);
        TarnMainWindow *mainWindow = tarn.window.get();
        startLog(tarn.session->applDataDir);
        for (const QString &line : storeLines)
            qCWarning(main_d).noquote() << "settings store:" << line;
        // Told once on standard error already; not logged again.
        if (!LogFile::problem().isEmpty())
            mainWindow->statusMessage(LogFile::problem(), false, false);

        // "-noui" counts wherever it stands, even as another option's value.
        const bool noUi = tarn.arguments.contains(QStringLiteral("-noui"));
        if (noUi)
            mainWindow->hide();
        else
            mainWindow->show();

        QObject::connect(&app, &SingleApplication::showUp, mainWindow, &TarnMainWindow::raiseForSingleApp);
        QObject::connect(&app, &QGuiApplication::commitDataRequest, mainWindow, &TarnMainWindow::slCommitData);
        QObject::connect(&exitSignals, &ExitSignals::exitRequested, mainWindow, &TarnMainWindow::on_actionExit_triggered);
        exitSignals.start();

        qDebug("============= START Tarn ===============");
        exitCode = app.exec();
        // The program only takes itself apart from here; a signal need not wait for that.
        exitSignals.stop();
    }
    return exitCode;
}
