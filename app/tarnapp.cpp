#include "app/tarnapp.h"

#include "debug/debugserverlauncher.h"
#include "debug/debugsockets.h"
#include "desktop/dlgdebugsrv.h"
#include "desktop/firewallrules.h"
#include "desktop/selectnetworkdlg.h"
#include "desktop/settingsfileactions.h"
#include "desktop/simiostatus.h"
#include "desktop/tarnmainwindow.h"
#include "desktop/versioncheckview.h"
#include "frame/accesscode.h"
#include "frame/ownfile.h"
#include "frame/ownfolder.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "frame/terminal.h"
#include "frame/unitclaim.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"
#include "session/unitsession.h"
#include "statemachine/login/unitrelease.h"
#include "platform/process/processrunner.h"
#include "statemachine/editing/importcopies.h"
#include "statemachine/states/kleditsettings.h"
#include "statemachine/tarnstatemachine.h"
#include "update/installerlauncher.h"
#include "update/onlineversioncheck.h"
#include "update/qvlkprogressbar.h"
#include "web/settingsfiles.h"
#include "web/tarnhttpsrv.h"
#include "web/translations.h"
#include "web/webtexts.h"
#include "web/webviewtranslations.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QStateMachine>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>

namespace {

// What must hold before the command line is read: the deployment's scrambling seed is
// in the codec (the access code is checked with it) and the debug server's persistent
// defaults are written.
QStringList preparedArguments(const QStringList &arguments)
{
    klcpSetScrambleSeed(TarnConfig::scrambleSeed());
    QSettings settings;
    if (!settings.contains(SetDbgUdpListenPort))
        settings.setValue(SetDbgUdpListenPort, 10001);
    if (!settings.contains(SetDbgUdpSrvStarted))
        settings.setValue(SetDbgUdpSrvStarted, false);
    return arguments;
}

// The argument list as it is logged: a possible access code is never written out.
QString loggableArguments(const QStringList &arguments)
{
    QStringList shown;
    for (const QString &argument : arguments)
        shown << (isAccessCodeCandidate(argument) ? QStringLiteral("-**********-") : argument);
    return QLatin1Char('(') + shown.join(QStringLiteral(", ")) + QLatin1Char(')');
}

const char *const logPrefix = "TarnMain::TarnMainWindow():";

// How often a Tarn kept off the units asks again whether they are free.
constexpr int unitClaimRetryMs = 5000;

} // namespace

TarnApp::TarnApp(const QStringList &commandLine, LogStarter logStarter, QObject *parent)
    : QObject(parent)
    , arguments(preparedArguments(commandLine))
    , options(CommandLineOptions::parse(arguments))
    , session(std::make_unique<UnitSession>(options))
    , window(std::make_unique<TarnMainWindow>(options, session.get()))
    , startLog(std::move(logStarter))
{
    qCDebug(main_d).noquote() << logPrefix << "args=" + loggableArguments(arguments);
    // The program ends only through the exit action, which logs out of the unit first: not
    // when its last visible window, such as an information window with "-noui", closes.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (!applyCommandLine())
        return;
    // Copies of imported settings files, and the folders of the copies that an import or its
    // check works on, that a killed Tarn left behind.
    importcopies::removeStale();
    if (const int removed = OwnFolder::Temporary::removeStale())
        qCInfo(main_d).noquote() << logPrefix << "removed" << removed << "temporary folders a killed Tarn left";

    window->showForStart();
    // The interface language first: the web texts are filled from its catalogue.
    window->translations = new Translations(
        window.get(), {[w = window.get()] { w->retranslateUi(); }, [w = window.get()] { w->productionQuit(); }},
        arguments, window.get());
    QPointer<Translations> translations = window->translations;
    window->languageEventHandler = [translations](QEvent *event) {
        if (translations)
            translations->handleLanguageEvent(event);
    };
    session->webViewTranslations = new WebViewTranslations(window.get());
    webTexts = std::make_unique<InterfaceTexts>(*window->translations, *session->webViewTranslations);
    qCDebug(main_d).noquote() << logPrefix
                              << QStringLiteral("allowEditFixedSettings=%1")
                                     .arg(session->allowEditFixedSettings ? QStringLiteral("true")
                                                                          : QStringLiteral("false"));
    if (options.simIoStatusRequested) {
        session->simIoStatus = new SimIoStatus(window.get());
        session->simIoStatus->show();
    }
    // ToFromJson is created here once the JSON bridge provides it.
    initApplDataDir();
    QTimer::singleShot(50, this, &TarnApp::startupActions);
    window->dlgDebugSrv = new DlgDebugSrv(window.get());
    startDebugServerLauncher();
}

TarnApp::~TarnApp()
{
    // Once the installer of a newer Tarn runs, the program only goes away.
    if (!window->installerStarted) {
        qCDebug(main_d).noquote() << "TarnMain::~TarnMainWindow():";
        if (TarnHttpSrv *httpSrv = window->httpSrv) {
            httpSrv->disconnect(window.get());
            httpSrv->disconnect(session.get());
            delete httpSrv;
        }
        if (session->stateMachine)
            session->stateMachine->stop();
        session->clearDialers();
    }
    window->versionCheck = nullptr;
    versionCheck.reset();
    delete session->initProgBar;
    session->initProgBar = nullptr;
    // The machine goes with the window; the session, which outlives both, forgets it first.
    session->stateMachine = nullptr;
    session->activeState = nullptr;
    session->setEventPoster(nullptr);
    session->adapterSetup.stopDhcpServer();
    session->setAdapter(nullptr);
    window->selectNetworkDlg = nullptr;
    // The web texts go with the window.
    session->webViewTranslations = nullptr;
    // The I/O status window goes with the window.
    session->simIoStatus = nullptr;
    // The copy of an imported settings file goes with its session, and at the latest now: it
    // holds a unit's settings, and no later start of this program needs it.
    importcopies::removeOwn();
}

bool TarnApp::applyCommandLine()
{
    if (options.encrypt)
        klcpSetEncrypt(1);
    if (options.eraseSettings) {
        TarnMainWindow::clearAllSettings();
        QTimer::singleShot(100, window.get(), &TarnMainWindow::on_actionExit_triggered);
    }
    if (options.productionIniFailed || !options.production.error.isEmpty()) {
        refuseProductionFile();
        return false;
    }
    return true;
}

void TarnApp::refuseProductionFile()
{
    // The log file is placed in the application-data folder even on this path.
    session->applDataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    session->downloadDir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // A production line often has no screen (offscreen, -noui, a virtual one): the reason is
    // said where a script reads it before the box waits for a person.
    const QString why = tr("Production parameters refused, no unit is programmed: %1. The run ends once the "
                           "warning box \"%2\" is closed.")
                            .arg(options.production.error, ProductionParams::wrongKeyCountTitle());
    sayOnTerminal(why);
    if (startLog && OwnFolder::make(session->applDataDir))
        startLog(session->applDataDir);
    qCCritical(main_d).noquote() << "TarnMain::applyCommandLine():" << why;
    // A file without eight keys, or with values that cannot be used, programs no unit at
    // all, not even part of one.
    window->showWarningBox(ProductionParams::wrongKeyCountTitle(),
                           options.productionIniFailed
                               ? ProductionParams::wrongKeyCountText(options.productionIniKeysFound)
                               : ProductionParams::refusedValuesText(options.production.error));
    // No unit was programmed: a production line reads the exit code.
    window->productionFailed();
}

void TarnApp::initApplDataDir()
{
    session->applDataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    session->downloadDir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!QDir(session->applDataDir).exists() && !OwnFolder::make(session->applDataDir))
        qCCritical(main_d).noquote() << "TarnMain::initApplDataDir(): Error creating dir:" << session->applDataDir;
    session->adapterSetup.placeDhcpServer(session->applDataDir);
}

void TarnApp::startHttpServer()
{
    auto *httpSrv = new TarnHttpSrv(session.get(), window.get());
    window->httpSrv = httpSrv;
    connect(httpSrv, &TarnHttpSrv::macAddressSelected, session.get(), &UnitSession::macAddressSelected);
    connect(httpSrv, &TarnHttpSrv::sigStartSearchLocations, session.get(), &UnitSession::startSearchLocations);
    connect(httpSrv, &TarnHttpSrv::sigLogoutUser, session.get(), &UnitSession::logoutUser);
    connect(httpSrv, &TarnHttpSrv::sigLeaveLogin, session.get(), &UnitSession::leaveLogin);
    httpSrv->setWebTexts(webTexts.get());
    connect(httpSrv, &TarnHttpSrv::sigExportSettingsFile, window.get(), &TarnMainWindow::slExportSettingsFile);
    connect(httpSrv, &QObject::destroyed, window.get(), &TarnMainWindow::httpServerDestroyed);
}

void TarnApp::startVersionCheck()
{
    session->initProgBar = new QVlkProgressBar(100, tr("Search for dialers ..."), 5);
    connect(session->initProgBar, &QVlkProgressBar::progBarFinished, window.get(), &TarnMainWindow::initProgBarFinished);

    installerRunner = std::make_unique<SystemProcessRunner>();
    installerLauncher = std::make_unique<SystemInstallerLauncher>(SystemInstallerLauncher::defaultKeyringPath(),
                                                                  installerRunner.get());
    versionCheckView = std::make_unique<VersionCheckView>(window.get());
    versionCheck = std::make_unique<OnlineVersionCheck>(options, session->applDataDir, session->downloadDir,
                                                        versionCheckView.get(), installerLauncher.get());
    window->versionCheck = versionCheck.get();
    versionCheck->startDownloads();
}

void TarnApp::startDebugRelay()
{
    window->debugSockets = new DebugSockets(session.get(), window.get());
    if (TarnHttpSrv *httpSrv = window->httpSrv) {
        // POST /debug/openLogFile opens the relay's log of the unit.
        QPointer<DebugSockets> sockets = window->debugSockets;
        httpSrv->setLogFileOpener([sockets] { return sockets && sockets->openLogFile(); });
        // GET /debug/tracedata hands each collected line over once.
        httpSrv->setTraceLineSource([sockets] {
            QStringList lines;
            if (sockets)
                lines.swap(sockets->traceLines);
            return lines;
        });
    }
    connect(selectNetworkDlg.get(), &SelectNetworkDlg::selNwInterfaceChanged, window->debugSockets,
            &DebugSockets::adapterChanged);
}

void TarnApp::startDebugServerLauncher()
{
    debugServerLauncher =
        new DebugServerLauncher(session.get(), DebugServerLauncher::defaultProgram(), window->toFromJson, window.get());
    connect(window.get(), &TarnMainWindow::debugServerProgramRequested, debugServerLauncher,
            &DebugServerLauncher::startWithoutUnit);
    connect(window.get(), &TarnMainWindow::debugServerStartRequested, debugServerLauncher,
            [launcher = debugServerLauncher](const QString &portText, bool resetKl, bool stopKlDbgClient,
                                              bool startServer) {
                launcher->startDebugServer({portText, resetKl, stopKlDbgClient, startServer});
            });
}

void TarnApp::refuseUnits()
{
    // Any local program may hold the claim's name: the holder is named, not guessed.
    const QString held = tr("Another Tarn or another program holds the units of this machine (%1)")
                             .arg(unitClaim->holder());
    const QString why = session->productionMode
                            ? tr("%1: this production run programs no unit beside it.").arg(held)
                            : tr("%1: this Tarn works with no unit until they are free, and then takes them up.")
                                  .arg(held);
    sayOnTerminal(why);
    qCCritical(main_d).noquote() << "TarnMain::refuseUnits():" << why;
    if (session->productionMode) {
        // It programmed nothing: a production line reads the exit code.
        window->productionFailed();
        return;
    }
    window->statusMessage(why, false, false);
    unitClaimRetry = new QTimer(this);
    connect(unitClaimRetry, &QTimer::timeout, this, &TarnApp::retryUnitClaim);
    unitClaimRetry->start(TarnConfig::scaledMs(unitClaimRetryMs));
    window->showWarningBox(tr("One Tarn at a time"), why);
}

void TarnApp::retryUnitClaim()
{
    if (!unitClaim->take())
        return;
    delete unitClaimRetry;
    unitClaimRetry = nullptr;
    const QString taken = tr("The units of this machine are free again: this Tarn now works with them.");
    sayOnTerminal(taken);
    window->statusMessage(taken, false, true);
    startWorkingWithUnits();
}

bool TarnApp::endsAtOnce() const
{
    return options.eraseSettings || (window->translations && window->translations->isTestRun());
}

void TarnApp::removeLeftoverWrites()
{
    // Before anything is downloaded or unpacked: what such a write left is a killed run's.
    // The download folder is the user's: there only leftovers of what Tarn downloads into it.
    QList<QByteArray> downloads;
    for (const QString &name : OnlineVersionCheck::downloadFolderFiles(session->applDataDir))
        downloads.append(QFile::encodeName(name));
    // Exports are written beside their name too: in the web's export folder, Tarn's own, and
    // in the folder of the last export from the menu, the user's, where only exports' go.
    using Sweep = std::function<int(const QByteArray &, QString *)>;
    const std::pair<QString, Sweep> sweeps[] = {
        {session->applDataDir, OwnFile::removeReplacingLeftovers},
        {SettingsFiles::folder(session->applDataDir), OwnFile::removeReplacingLeftovers},
        {session->downloadDir,
         [&downloads](const QByteArray &path, QString *whyNot) {
             return OwnFile::removeReplacingLeftoversOf(path, downloads, whyNot);
         }},
        {QSettings().value(SettingsFileActions::exportFolderKey()).toString(),
         [](const QByteArray &path, QString *whyNot) {
             return OwnFile::removeReplacingLeftoversEndingIn(path, ".kls", whyNot);
         }},
    };
    for (const auto &[folder, sweep] : sweeps) {
        if (folder.isEmpty())
            continue;
        QString whyNot;
        const int removed = sweep(QFile::encodeName(folder), &whyNot);
        const int error = errno;
        if (removed > 0)
            qCInfo(main_d).noquote() << "TarnMain::startupActions(): removed" << removed
                                     << "files that broken-off writes left in" << folder;
        else if (removed < 0 && error != ENOENT)
            qCWarning(main_d).noquote() << "TarnMain::startupActions(): files that broken-off writes left in" << folder
                                        << "are not looked for:" << whyNot;
    }
}

void TarnApp::startupActions()
{
    removeLeftoverWrites();
    if (endsAtOnce()) {
        // The firewall marks are stored as at every start, also after "-eps" erased them.
        renewFirewallRules(arguments.value(0), QDir::currentPath());
        return;
    }
    unitClaim = std::make_unique<UnitClaim>();
    if (!unitClaim->held()) {
        refuseUnits();
        return;
    }
    startWorkingWithUnits();
}

void TarnApp::startWorkingWithUnits()
{
    startVersionCheck();
    renewFirewallRules(arguments.value(0), QDir::currentPath());
    window->genBatDestDir = QSettings().value(GenBatDestDir).toString();

    startHttpServer();

    selectNetworkDlg = std::make_unique<SelectNetworkDlg>();
    window->selectNetworkDlg = selectNetworkDlg.get();
    session->setAdapter(selectNetworkDlg.get());
    connect(selectNetworkDlg.get(), &SelectNetworkDlg::selNwInterfaceChanged, session.get(),
            &UnitSession::networkInterfaceChanged);
    connect(selectNetworkDlg.get(), &SelectNetworkDlg::selNwCableDisconnected, session.get(),
            &UnitSession::networkCableDisonnected);
    // A unit that may keep this Tarn's login answers again: let go where its counters allow.
    connect(
        session.get(), &UnitSession::releaseOwedUnitAnswered, session.get(),
        [session = session.get()](const QString &mac, const QString &ip) {
            unitrelease::sendOwed(session->klnBp, session, mac, ip);
        },
        Qt::QueuedConnection);

    // The machine belongs to the window's parent tree, as every object of the window does.
    TarnStateMachine *machine = createStateMachine(session.get(), window.get(), window.get());
    if (session->simIoStatus) {
        if (auto *edit = machine->findChild<KL_EditSettings *>())
            connect(edit, &KL_EditSettings::sigUpdateIoStatus, session->simIoStatus, &SimIoStatus::updateIoStatus);
    }
    machine->start();
    window->openWebView();

    if (selectNetworkDlg->nwIntf.isEmpty())
        QTimer::singleShot(1000, window.get(), &TarnMainWindow::on_actionNetwork_interface_triggered);

    startDebugRelay();
}
