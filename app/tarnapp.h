#pragma once
// The composition root of Tarn: parses the command line once, builds the unit session and
// the main window, wires them, and runs the start-up actions that create the adapter
// dialog and the program's services.
#include "frame/commandlineoptions.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class DebugServerLauncher;
class QTimer;
class UnitClaim;
class InstallerLauncher;
class OnlineVersionCheck;
class ProcessRunner;
class SelectNetworkDlg;
class TarnMainWindow;
class UnitSession;
class VersionCheckView;
class WebTexts;

class TarnApp : public QObject
{
    Q_OBJECT

public:
    // Starts the program's log file in the folder given (once; later calls do nothing).
    using LogStarter = std::function<void(const QString &folder)>;

    // arguments: the whole command line, the program path first. startLog, when given, is
    // called where the start must log before it returns (a refused production file, whose
    // box waits for a person); the caller starts the log after it in any case.
    explicit TarnApp(const QStringList &arguments, LogStarter startLog = {}, QObject *parent = nullptr);
    ~TarnApp() override;

    // Settles the application-data and download folders, creates the former when it is
    // missing and places the DHCP server program there.
    void initApplDataDir();

    const QStringList arguments;
    const CommandLineOptions options;
    // Taken by a run that works with units as its start-up actions begin, and held for the
    // program's life: without it this Tarn works with no unit. Null in a run that never
    // works with units (a short job, a refused production file).
    std::unique_ptr<UnitClaim> unitClaim;
    const std::unique_ptr<UnitSession> session;
    const std::unique_ptr<TarnMainWindow> window;
    // Starts the debug server program for the window's debug-server action and dialog;
    // a child of the window.
    DebugServerLauncher *debugServerLauncher = nullptr;

private slots:
    void startupActions();

private:
    // The local HTTP server with the window as its parent, wired to the session.
    void startHttpServer();
    // The start-up progress object and the online version check, whose downloads start.
    void startVersionCheck();
    // The debug relay with the window as its parent, following the chosen adapter.
    void startDebugRelay();
    // The debug server's start, wired to the window's action and dialog.
    void startDebugServerLauncher();
    // False when the production file was refused: the program only warns and ends.
    bool applyCommandLine();
    // Says why the production file was refused on the terminal and in the log, then in the
    // warning box, and ends the run with exit code 1 once the box is closed.
    void refuseProductionFile();
    // Another Tarn holds the units: said in the window, on the terminal and in the log;
    // no unit socket is opened, and a production run ends with exit code 1. An interactive
    // Tarn asks for the claim again now and then and, once it has it, starts working with
    // units as a normal start does.
    void refuseUnits();
    void retryUnitClaim();
    // The start-up actions of a run that holds the claim: the services, the state machine
    // and the unit sockets.
    void startWorkingWithUnits();
    // Files of its own that a killed Tarn left half written in its folders.
    void removeLeftoverWrites();
    // "-eps" and "-testrun" end the program at once: such a run never works with units.
    bool endsAtOnce() const;

    // The adapter dialog has no Qt parent; it lives as long as the program.
    std::unique_ptr<SelectNetworkDlg> selectNetworkDlg;
    // The online version check and what it needs; the check goes first.
    std::unique_ptr<ProcessRunner> installerRunner;
    std::unique_ptr<InstallerLauncher> installerLauncher;
    std::unique_ptr<VersionCheckView> versionCheckView;
    std::unique_ptr<OnlineVersionCheck> versionCheck;
    // What the web routes serve of the interface language; null when the start stopped early.
    std::unique_ptr<WebTexts> webTexts;
    const LogStarter startLog;
    // Asks again for the claim a refused interactive Tarn lacks; null once it has it.
    QTimer *unitClaimRetry = nullptr;
};
