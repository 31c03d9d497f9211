#include "desktop/tarnmainwindow.h"

#include "desktop/aboutdialog.h"
#include "desktop/adaptercommands.h"
#include "desktop/executenetsh.h"
#include "desktop/accesscode.h"
#include "desktop/commandlineoptions.h"
#include "desktop/firewallrules.h"
#include "desktop/messagebox.h"
#include "desktop/messagedialog.h"
#include "desktop/selectnetworkdlg.h"
#include "desktop/unitselection.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "protocol/klcppacket.h"
#include "protocol/klnbp.h"
#include "store/boardflash.h"
#include "store/dbstore.h"
#include "ui_tarnmainwindow.h"

#include <QCloseEvent>
#include <QHostAddress>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QSessionManager>
#include <QSettings>
#include <QStandardPaths>
#include <QStateMachine>
#include <QTimer>
#include <QUrl>
#include <QWebSettings>

#include <arpa/inet.h>

bool allowEditFixedSettings = false;
bool swDnldUrlGiven = false;
QString swDnldUrl;
int klSwVersionLimit = 0;
int swVersion120 = 0;
bool errorShown = false;

quint16 responseTimeout()
{
    return 10000;
}

namespace {

// A version integer: one-digit parts get a leading "0", the parts are joined and read
// as a decimal number ("1", "2", "0" give 10200).
int versionPartsToInt(const QStringList &parts)
{
    QString digits;
    for (const QString &part : parts)
        digits += part.size() == 1 ? QLatin1Char('0') + part : part;
    return digits.toInt();
}

// The argument list as it is logged: a possible access code is never written out.
QString loggableArguments(const QStringList &arguments)
{
    QStringList shown;
    for (const QString &argument : arguments)
        shown << (isAccessCodeCandidate(argument) ? QStringLiteral("-**********-") : argument);
    return QLatin1Char('(') + shown.join(QStringLiteral(", ")) + QLatin1Char(')');
}

const QString dhcpSrvFileName = QStringLiteral("dhcpsrv.exe");

} // namespace

TarnMainWindow::TarnMainWindow(QWidget *parent)
    : TarnMainWindow(QCoreApplication::arguments(), parent)
{
}

TarnMainWindow::TarnMainWindow(const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::TarnMainWindow)
{
    construct(arguments);
}

void TarnMainWindow::construct(const QStringList &arguments)
{
    klSwVersionLimit = versionPartsToInt({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0")});
    swVersion120 = klSwVersionLimit;
    setObjectName(mainWindowObjectName);
    ui->setupUi(this);

    // The web application is the user interface; the unit list and its info panel are never shown.
    ui->listDialers->hide();
    ui->grpbInfo->hide();
    hide();

    QSettings settings;
    if (!settings.contains(SetDbgUdpListenPort))
        settings.setValue(SetDbgUdpListenPort, 10001);
    if (!settings.contains(SetDbgUdpSrvStarted))
        settings.setValue(SetDbgUdpSrvStarted, false);

    commandLine = arguments;
    qCDebug(main_d).noquote() << logPrefix("TarnMainWindow") << "args=" + loggableArguments(arguments);

    if (!applyCommandLine(arguments))
        return;

    showMaximizedAndRaise();

    // Translations (with no Qt parent) and WebViewTranslations (child of this window) are
    // created here once the web interface provides them.
    aboutDialog = new AboutDialog(this);

    qCDebug(main_d).noquote() << logPrefix("TarnMainWindow")
                              << QStringLiteral("allowEditFixedSettings=%1")
                                     .arg(allowEditFixedSettings ? QStringLiteral("true") : QStringLiteral("false"));

    const QList<QWidget *> debugWidgets = {ui->btOpenUrl,     ui->btStartBcst,         ui->btPrintNwInterfaces,
                                           ui->btStopBcst,    ui->btGenBatFiles,       ui->grpBxMultipleUpdate,
                                           ui->grpBxDbgButtons};
    for (QWidget *widget : debugWidgets)
        widget->setVisible(debugMode);
    ui->grpbCommands->hide();

    // With simIoStatusRequested the I/O status window (child of this window) is created and
    // shown here once the debug facilities provide it.

    setSessionActionsVisible(false);

    // ToFromJson (child of this window) is created here once the JSON bridge provides it.

    initApplDataDir();

    QTimer::singleShot(50, this, &TarnMainWindow::startupActions);

    // The debug-server dialog DlgDebugSrv (child of this window) is created here once the
    // debug facilities provide it.
}

bool TarnMainWindow::applyCommandLine(const QStringList &arguments)
{
    const CommandLineOptions options = CommandLineOptions::parse(arguments);

    BCST_BROADCAST_PORT = options.broadcastPort;
    if (options.encrypt)
        klcpSetEncrypt(1);
    debugMode = options.debugMode;
    ioStatusPolling = options.ioStatusPolling;
    if (options.allowEditFixedSettings)
        allowEditFixedSettings = true;
    macToSelect = options.macToSelect;
    if (options.swDnldUrlGiven) {
        swDnldUrl = options.swDnldUrl;
        swDnldUrlGiven = true;
    }
    simIoStatusRequested = options.simIoStatusRequested;
    simCrash = options.simCrash;
    forceUpdate = options.forceUpdate;
    udpDbgPort = options.udpDbgPort;
    prodMacAddress = options.production.macAddress;
    prodSerial = options.production.serial;
    prodHwtype = options.production.hwtype;
    prodVlktype = options.production.vlktype;
    prodHwrevision = options.production.hwrevision;
    prodHwmodification = options.production.hwmodification;
    prodSpecial = options.production.special;
    prodCustomSettings = options.production.customSettings;

    if (options.eraseSettings) {
        clearAllSettings();
        QTimer::singleShot(100, this, &TarnMainWindow::on_actionExit_triggered);
    }

    if (options.productionIniFailed) {
        // The log file is placed in the application-data folder even on this path.
        applDataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        downloadDir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        showWarningBox(ProductionParams::wrongKeyCountTitle(),
                       ProductionParams::wrongKeyCountText(options.productionIniKeysFound));
        QTimer::singleShot(100, this, &TarnMainWindow::on_actionExit_triggered);
        return false;
    }
    productionMode = options.production.enablesProductionMode();
    return true;
}

TarnMainWindow::~TarnMainWindow()
{
    // Once the installer of a newer Tarn runs, the window only goes away.
    if (!installerStarted) {
        qCDebug(main_d).noquote() << logPrefix("~TarnMainWindow");
        // The HTTP server is disconnected and deleted here once the web interface provides it.
        if (stateMachine)
            stateMachine->stop();
        clearDialers();
    }
    stopDhcpServer();
    delete ui;
    ui = nullptr;
}

QString TarnMainWindow::logPrefix(const char *method) const
{
    return QStringLiteral("%1::%2():").arg(objectName(), QLatin1String(method));
}

bool TarnMainWindow::postMachineEvent(const QString &name, bool trace, const QString &ipAddr)
{
    if (!stateMachine)
        return false;
    // A TarnEvent(name, 1, trace) with _ipAddr = ipAddr is posted here at normal priority
    // once the state machine's event class is linked here.
    Q_UNUSED(name)
    Q_UNUSED(trace)
    Q_UNUSED(ipAddr)
    return false;
}

// ---- status line, editing state, web view ----

void TarnMainWindow::statusMessage(const QString &text, bool error, bool log)
{
    if (error)
        qCCritical(main_d).noquote() << text;
    else if (log)
        qCDebug(main_d).noquote() << logPrefix("statusMessage") << text;

    if (errorShown || !ui)
        return;

    QPalette palette = ui->statusBar->palette();
    const QColor colour = error ? QColor(Qt::red) : QColor(Qt::black);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, colour);
    ui->statusBar->setPalette(palette);
    ui->statusBar->showMessage(text, 0);
    errorShown = error;
}

void TarnMainWindow::registerEditSettingsState(KL_EditSettings *state, QObject *stateObject)
{
    if (editSettingsObject)
        disconnect(editSettingsObject, SIGNAL(sigKlDisconnected()), this, SLOT(klDisconnected()));
    editSettingsObject = nullptr;

    if (!state || !stateObject) {
        editSettingsState = nullptr;
        return;
    }
    editSettingsState = state;
    editSettingsObject = stateObject;
    connect(stateObject, SIGNAL(sigKlDisconnected()), this, SLOT(klDisconnected()));
    rediscoverMac.clear();
}

void TarnMainWindow::hideWebView()
{
    if (ui)
        ui->webView->hide();
}

void TarnMainWindow::showWebView()
{
    if (ui && !messageDialog)
        ui->webView->show();
}

void TarnMainWindow::reloadWebView()
{
    if (ui)
        ui->webView->reload();
}

void TarnMainWindow::openWebView()
{
    if (productionMode || !ui)
        return;
    const struct {
        QPainter::RenderHint hint;
        const char *name;
    } hints[] = {
        {QPainter::Antialiasing, "Antialiasing"},
        {QPainter::TextAntialiasing, "TextAntialiasing"},
        {QPainter::SmoothPixmapTransform, "SmoothPixmapTransform"},
        // Two hints that Qt 5.15 keeps only for compatibility, named by value to stay warning-free.
        {static_cast<QPainter::RenderHint>(0x08), "HighQualityAntialiasing"},
        {static_cast<QPainter::RenderHint>(0x10), "NonCosmeticDefaultPen"},
        {QPainter::Qt4CompatiblePainting, "Qt4CompatiblePainting"},
    };
    for (const auto &entry : hints)
        qCDebug(main_d).noquote() << QStringLiteral("WebView: %1 on").arg(QLatin1String(entry.name));

    QWebSettings::globalSettings()->setAttribute(QWebSettings::DeveloperExtrasEnabled, true);
    for (const auto &entry : hints)
        ui->webView->setRenderHint(entry.hint, true);
    QWebSettings::clearIconDatabase();
    QWebSettings::clearMemoryCaches();

    ui->webView->load(QUrl(QStringLiteral("http://127.0.0.1:8888/")));
    if (!messageDialog)
        ui->webView->show();
}

void TarnMainWindow::showMaximizedAndRaise()
{
    setWindowState(Qt::WindowMaximized);
    show();
    raise();
}

void TarnMainWindow::forwardEthernetSettings()
{
    // The debug relay's ethernetSettings() is called here once the debug facilities provide
    // DebugSockets; until then there is no relay to inform.
    if (!debugSockets)
        return;
}

void TarnMainWindow::appendMessageText(QString &text)
{
    if (!messageDialog)
        return;
    text = QDateTime::currentDateTime().toString(QStringLiteral("dd-MM hh:mm:ss")) + QStringLiteral(": ") + text;
    messageDialog->showText(text);
}

// ---- message boxes and menus ----

QMessageBox::StandardButton TarnMainWindow::showInfoBox(const QString &title, const QString &text)
{
    return TarnMessageBox::show({TarnMessageBox::Kind::Information, this, title, text,
                                 QMessageBox::Yes | QMessageBox::No});
}

QMessageBox::StandardButton TarnMainWindow::showWarningBox(const QString &title, const QString &text)
{
    return TarnMessageBox::show({TarnMessageBox::Kind::Warning, this, title, text, QMessageBox::Ok});
}

void TarnMainWindow::setSessionActionsVisible(bool visible)
{
    if (!ui)
        return;
    ui->actionExport_Settings->setVisible(visible);
    ui->actionImport_Settings->setVisible(visible);
    ui->actionStart_debug_server->setVisible(visible);
    ui->actionSimulate_crash->setVisible(simCrash);
}

void TarnMainWindow::clearAllSettings()
{
    QSettings settings;
    settings.clear();
    settings.sync();
}

void TarnMainWindow::on_actionSimulate_crash_triggered()
{
}

void TarnMainWindow::on_actionLanguage_triggered()
{
}

void TarnMainWindow::on_actionOpen_settings_file_triggered()
{
}

void TarnMainWindow::on_actionNew_settings_file_triggered()
{
}

void TarnMainWindow::on_actionNetwork_interface_triggered()
{
    if (!selectNetworkDlg)
        return;
    selectNetworkDlg->setEnabled(true);
    selectNetworkDlg->refreshIfIdle(false);
    selectNetworkDlg->show();
}

void TarnMainWindow::on_btPrintNwInterfaces_clicked()
{
    if (selectNetworkDlg)
        selectNetworkDlg->printNwIntf();
}

void TarnMainWindow::on_actionData_dir_triggered()
{
    if (!applDataDir.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(applDataDir));
}

void TarnMainWindow::on_actionOpen_log_file_triggered()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open log file"), applDataDir, tr("Files (*.txt)"));
    if (!path.isEmpty() && QFile::exists(path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void TarnMainWindow::on_actionAbout_triggered()
{
    // The version file is read again here (readVersionInfo) once the update code provides it.
    if (!aboutDialog)
        return;
    aboutDialog->setToolName(QStringLiteral("Tarn Tool"));
    aboutDialog->setProgVersion(programVersion);
    aboutDialog->setBinVersion(binVersion);
    aboutDialog->show();
}

void TarnMainWindow::changeEvent(QEvent *event)
{
    // Every change event goes to the translations' handleLanguageEvent first once the web
    // interface provides Translations; before it exists there is nothing to hand it to.
    QMainWindow::changeEvent(event);
}

// ---- start, shutdown ----

void TarnMainWindow::startupActions()
{
    // The start-up progress object and the online checks (startDownloads) come first here
    // once the update code provides them.

    renewFirewallRules(commandLine.value(0), QDir::currentPath());

    genBatDestDir = QSettings().value(GenBatDestDir).toString();

    // The HTTP server (child of this window, port 8888) is created and connected here once
    // the web interface provides it.

    ui->btStopBcst->setEnabled(false);

    selectNetworkDlg = new SelectNetworkDlg(); // no Qt parent: it lives until the process ends
    connect(selectNetworkDlg, &SelectNetworkDlg::selNwInterfaceChanged, this,
            &TarnMainWindow::networkInterfaceChanged);
    connect(selectNetworkDlg, &SelectNetworkDlg::selNwCableDisconnected, this,
            &TarnMainWindow::networkCableDisonnected);

    // createStateMachine() builds and starts the state machine here, and opens the web
    // view, once the state machine is linked here.

    if (selectNetworkDlg->nwIntf.isEmpty())
        QTimer::singleShot(1000, this, &TarnMainWindow::on_actionNetwork_interface_triggered);

    // The debug relay DebugSockets (child of this window) is created here once the debug
    // facilities provide it.
}

void TarnMainWindow::raiseForSingleApp()
{
    showMaximizedAndRaise();
    activateWindow();
}

void TarnMainWindow::closeEvent(QCloseEvent *event)
{
    qCDebug(main_d).noquote() << logPrefix("closeEvent") << "evt=" << event;
    event->ignore();
    QTimer::singleShot(100, this, &TarnMainWindow::on_actionExit_triggered);
}

void TarnMainWindow::on_actionExit_triggered()
{
    postMachineEvent(Logout, true);
    QTimer::singleShot(750, this, &TarnMainWindow::delayed_on_actionExit_triggered);
}

void TarnMainWindow::delayed_on_actionExit_triggered()
{
    QCoreApplication::quit();
}

void TarnMainWindow::productionQuit()
{
    QTimer::singleShot(100, this, &TarnMainWindow::on_actionExit_triggered);
}

void TarnMainWindow::on_btOpenUrl_clicked()
{
    qCDebug(main_d).noquote() << logPrefix("on_btOpenUrl_clicked");
    openWebView();
}

void TarnMainWindow::initProgBarFinished()
{
    // The progress object is released with deleteLater() here once the update code
    // provides it; nothing creates one before that.
    initProgBar = nullptr;
}

void TarnMainWindow::httpServerDestroyed()
{
    httpSrv = nullptr;
}

// ---- unit list and discovery ----

void TarnMainWindow::clearDialers()
{
    dialerList.clear();
    if (!ui)
        return;
    ui->listDialers->clear();
    for (QLabel *label : {ui->lblInfLocationVal, ui->lblInfTypeVal, ui->lblInfSerialVal, ui->lblInfIpAddrVal,
                          ui->lblInfMacVal})
        label->clear();
}

void TarnMainWindow::dialerDiscovered(QString &locName, QString &type, QString &serial, QString &ip, QString &mac,
                                      QString &port, bool passwdNeeded, DbStatus dbStatus)
{
    qCDebug(main_d).noquote() << logPrefix("dialerDiscovered") << "ip:" << ip << "loc:" << locName
                              << "serial:" << serial << "mac:" << mac;
    if (locName.isEmpty())
        locName = QStringLiteral("N O Name");
    if (serial.isEmpty())
        serial = QStringLiteral("N O Serial");
    if (type.isEmpty())
        type = QStringLiteral("N O Type");
    if (ip.isEmpty())
        ip = QStringLiteral("N O IP");
    if (mac.isEmpty())
        mac = QStringLiteral("N O mac");

    if (dialerList.contains(mac))
        return; // the first offer of a unit stays
    if (mac == rediscoverMac)
        rediscoverMac.clear(); // the unit expected back after programming is back
    dialerList.append(new DialerInfo(locName, type, serial, ip, mac, port, passwdNeeded, dbStatus));

    if (mac.toUpper() == macToSelect.toUpper()) {
        const QString text = QStringLiteral("KL with Mac address %1 automatic selected!\n\n").arg(mac.toUpper())
            + (productionMode ? QStringLiteral("Initial fixed settings will be programmed.\n")
                              : QStringLiteral("Future CLI commands will be shown in this dialog\n"));
        hideWebView();
        messageDialog = new MessageDialog(text, this);
        messageDialog->setDialogSize(800, 75);
        macAddressSelected(mac);
    } else if (dbStatus & DbFlashCorrupt) {
        macAddressSelected(mac);
    }
}

void TarnMainWindow::macAddressSelected(QString &mac)
{
    const QString type = dialerList.getType(mac);
    const QString serial = dialerList.getSerial(mac);
    const QString locName = dialerList.getLocName(mac);
    const QString port = dialerList.getPort(mac);
    selectedIp = dialerList.getIp(mac);
    selectedDbStatus = dialerList.getDbStatus(mac);
    qCDebug(main_d).noquote() << logPrefix("macAddressSelected") << "mac=" << mac << "locName=" << locName
                              << "ip=" << selectedIp << "klnBp=" << static_cast<const void *>(klnBp)
                              << "settings=" << static_cast<const void *>(editSettingsState)
                              << "dbStatus=" << selectedDbStatus;
    selectedLocName = locName;
    selectedSerial = serial;

    klcpSetDestIp(nullptr, inet_addr(selectedIp.toUtf8().constData()));
    // The debug relay is told here that the unit is deselected (klSelected(false)) once
    // the debug facilities provide DebugSockets.

    if (isForeignUnitType(type) && !productionMode) {
        // Not a unit Tarn configures: show its own web page, if its offer names a real address.
        bool portOk = false;
        const int portNumber = port.toInt(&portOk);
        if (QHostAddress(selectedIp).protocol() != QAbstractSocket::IPv4Protocol || !portOk || portNumber < 1
            || portNumber > 65535) {
            qCCritical(main_d).noquote() << logPrefix("macAddressSelected")
                                         << "Error! unit offers no usable web address:" << selectedIp << port;
            return;
        }
        if (ui) {
            ui->webView->load(QUrl(QStringLiteral("http://%1:%2").arg(selectedIp).arg(portNumber)));
            showWebView();
        }
        return;
    }
    // klSelected(true) of the debug relay goes here once DebugSockets is linked here.

    if (editSettingsState) {
        if (klnBp)
            klnBp->initialiseSockets();
        setEditSettingsState(nullptr);
        return;
    }

    const UnitSelection selection =
        selectUnit(selectedDbStatus, allowEditFixedSettings, productionMode, serial, prodSerial);
    if (!isSafeSettingsFileName(selection.settingsFile)) {
        // The name comes from the unit's offer; it must not reach outside the working folder.
        qCCritical(main_d).noquote() << logPrefix("macAddressSelected")
                                     << "Error! refused settings file name:" << selection.settingsFile;
        setEditSettingsState(nullptr);
        return;
    }
    settingsFile = selection.settingsFile;
    if (selection.hideWindow)
        hide();
    for (const SelectionEvent &event : selection.events) {
        if (event.name == KlSelected && selection.productionParamsExpected)
            qCCritical(main_d).noquote() << logPrefix("macAddressSelected")
                                         << "Error! Production parameters expected. Write fixed via Chrome PostMan";
        postMachineEvent(event.name, true, event.withAddress ? selectedIp : QString());
    }

    // A blank image for the unit, filled by the editing or programming state.
    if (!Board_Flash_Open(settingsFile.toUtf8().constData(), 1))
        qCCritical(main_d).noquote() << logPrefix("macAddressSelected") << "Error! cannot open" << settingsFile;
    else
        DbStoreInit(0);
    setEditSettingsState(nullptr);
}

bool TarnMainWindow::isPasswdNeeded(const QString &mac) const
{
    return dialerList.getPasswdNeeded(mac);
}

void TarnMainWindow::setMacFilter(const QString &mac, int seconds)
{
    dialerList.macFilter = mac;
    // One timer, restarted: the time-out of an earlier filter must not clear a later one.
    if (!macFilterTimer) {
        macFilterTimer = new QTimer(this);
        macFilterTimer->setSingleShot(true);
        connect(macFilterTimer, &QTimer::timeout, this, &TarnMainWindow::clearMacFilters);
    }
    macFilterTimer->start(TarnConfig::scaledMs(seconds * 1000));
}

void TarnMainWindow::clearMacFilters()
{
    dialerList.macFilter.clear();
}

void TarnMainWindow::on_btStartBcst_clicked()
{
    qCDebug(main_d).noquote() << logPrefix("on_btStartBcst_clicked");
    clearDialers();
    postMachineEvent(StartNewDiscover, true);
    emit startDiscoveryBroadcast();
    if (!rediscoverMac.isEmpty()) {
        // One timer, restarted by every discovery: discoveries started from elsewhere (the
        // web page, the empty-list check) must not each add a 3-second chain of their own.
        if (!rediscoveryTimer) {
            rediscoveryTimer = new QTimer(this);
            rediscoveryTimer->setSingleShot(true);
            connect(rediscoveryTimer, &QTimer::timeout, this, &TarnMainWindow::checkForAnotherDiscovery);
        }
        rediscoveryTimer->start(TarnConfig::scaledMs(3000));
    }
}

void TarnMainWindow::on_btStopBcst_clicked()
{
    // The stop button is disabled at start and never enabled again.
}

void TarnMainWindow::checkForAnotherDiscovery()
{
    qCDebug(main_d).noquote() << logPrefix("checkForAnotherDiscovery");
    if (!rediscoverMac.isEmpty())
        on_btStartBcst_clicked();
}

void TarnMainWindow::startCheckDialersTmr()
{
    qCDebug(main_d).noquote() << logPrefix("startCheckDialersTmr") << "startChkDlrTmr=" << checkDialersTmrArmed;
    if (!checkDialersTmrArmed)
        QTimer::singleShot(TarnConfig::scaledMs(10000), this, &TarnMainWindow::checkDialersDiscovered);
    checkDialersTmrArmed = true;
}

QString TarnMainWindow::adapterIpAddress()
{
    return selectNetworkDlg ? selectNetworkDlg->ipAddress() : QString();
}

void TarnMainWindow::checkDialersDiscovered()
{
    qCDebug(main_d).noquote() << logPrefix("checkDialersDiscovered") << "dlr sz=" << dialerList.count();
    checkDialersTmrArmed = false;
    if (dialerList.count() > 0)
        return;
    if (klnBp)
        klnBp->initialiseSockets();
    QTimer::singleShot(TarnConfig::scaledMs(2000), this, &TarnMainWindow::on_btStartBcst_clicked);
}

void TarnMainWindow::on_actionStartSearch_triggered()
{
    qCDebug(main_d).noquote() << logPrefix("on_actionStartSearch_triggered");
    on_btStartBcst_clicked();
}

void TarnMainWindow::startSearchLocations()
{
    qCDebug(main_d).noquote() << logPrefix("startSearchLocations") << "allWvRel=" << allowWebviewReload;
    if (!allowWebviewReload)
        return;
    on_actionStartSearch_triggered();
    allowWebviewReload = false;
    QTimer::singleShot(TarnConfig::scaledMs(10000), this, &TarnMainWindow::allowWebviewReleoadTimeout);
}

void TarnMainWindow::allowWebviewReleoadTimeout()
{
    allowWebviewReload = true;
}

void TarnMainWindow::klDisconnected()
{
    on_btStartBcst_clicked();
    settingsFile.clear();
}

void TarnMainWindow::networkInterfaceChanged()
{
    qCDebug(main_d).noquote() << logPrefix("networkInterfaceChanged");
    clearDialers();
    postMachineEvent(NewNwIntfAccepted, true);
}

void TarnMainWindow::networkCableDisonnected()
{
    qCDebug(main_l).noquote() << logPrefix("networkCableDisonnected");
    if (stateMachine)
        postMachineEvent(NoNetworkCable, false);
}

// ---- folders, DHCP server, session ----

void TarnMainWindow::initApplDataDir()
{
    applDataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    downloadDir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!QDir(applDataDir).exists() && !QDir().mkpath(applDataDir))
        qCCritical(main_d).noquote() << logPrefix("initApplDataDir") << "Error creating dir:" << applDataDir;

    dhcpSrvExe = applDataDir + QLatin1Char('/') + dhcpSrvFileName;
    dhcpSrvIniFile = applDataDir + QStringLiteral("/dhcpsrv.ini");

    const QString source = QDir::currentPath() + QLatin1Char('/') + dhcpSrvFileName;
    if (!QFile::exists(source)) {
        qCCritical(main_d).noquote() << logPrefix("initApplDataDir") << "Error dhcp server not found:" << source;
        return;
    }
    // An existing copy is kept as it is, even when the source is newer.
    if (!QFile::exists(dhcpSrvExe) && !QFile::copy(source, dhcpSrvExe))
        qCCritical(main_d).noquote() << logPrefix("initApplDataDir") << "Error copying" << source << "to"
                                     << dhcpSrvExe;
}

void TarnMainWindow::saveOriginalAdapterSettings()
{
    if (!selectNetworkDlg)
        return;
    if (dhcpSrvProcess) {
        // The adapter already carries the DHCP server's address: the configuration kept at
        // the first start is the one to bring back.
        qCDebug(main_d).noquote() << logPrefix("saveOriginalAdapterSettings") << "kept:" << ethOrgNetShName;
        return;
    }
    ethOrgName = selectNetworkDlg->nwIntf;
    ethOrgNetShName = selectNetworkDlg->netShName;
    ethOrgDhcp = selectNetworkDlg->isDhcpEnabled();
    ethOrgIpAddr = selectNetworkDlg->ipAddress();
    ethOrgBcstAddr = selectNetworkDlg->broadcastAddr;
    ethOrgGwAddr = selectNetworkDlg->gatewayAddress();

    QSettings settings;
    settings.setValue(EthOrgName, ethOrgName);
    settings.setValue(EthOrgNetShName, ethOrgNetShName);
    settings.setValue(EthOrgDhcp, ethOrgDhcp);
    settings.setValue(EthOrgIpAddr, ethOrgIpAddr);
    settings.setValue(EthOrgBcstAddr, ethOrgBcstAddr);
    settings.setValue(EthOrgGwAddr, ethOrgGwAddr);
}

bool TarnMainWindow::setAdapterStatic(bool restore, bool fromSettings)
{
    QString command;
    if (!restore) {
        const QString adapter = selectNetworkDlg ? selectNetworkDlg->netShName : ethOrgNetShName;
        if (adapter.isEmpty())
            return false;
        command = netshSetStaticCommand(adapter, QStringLiteral("169.254.1.1"), QStringLiteral("255.255.255.0"),
                                        QStringLiteral("169.254.1.1"));
    } else {
        const QSettings settings;
        const QString adapter = fromSettings ? settings.value(EthOrgNetShName).toString() : ethOrgNetShName;
        const QString ip = fromSettings ? settings.value(EthOrgIpAddr).toString() : ethOrgIpAddr;
        const QString bcst = fromSettings ? settings.value(EthOrgBcstAddr).toString() : ethOrgBcstAddr;
        const QString gateway = fromSettings ? settings.value(EthOrgGwAddr).toString() : ethOrgGwAddr;
        if (adapter.isEmpty() || ip.isEmpty()) {
            qCCritical(main_d).noquote() << logPrefix("setAdapterStatic") << "Error! no stored configuration";
            return false;
        }
        command = netshSetStaticCommand(adapter, ip, netmaskFromBroadcast(ip, bcst), gateway);
    }
    return ExecuteNetsh(command.toUtf8().constData());
}

bool TarnMainWindow::setAdapterDhcp(bool restore, bool fromSettings)
{
    QString adapter;
    if (fromSettings)
        adapter = QSettings().value(EthOrgNetShName).toString();
    else if (restore || !selectNetworkDlg)
        adapter = ethOrgNetShName;
    else
        adapter = selectNetworkDlg->netShName;
    if (adapter.isEmpty())
        return false;
    return ExecuteNetsh(netshSetDhcpCommand(adapter).toUtf8().constData());
}

void TarnMainWindow::startDhcpServer()
{
    if (dhcpSrvProcess)
        stopDhcpServer();
    dhcpSrvProcess = new QProcess(this);
    dhcpSrvProcess->setWorkingDirectory(applDataDir);
    connect(dhcpSrvProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            qCCritical(main_d).noquote() << logPrefix("startDhcpServer") << "Error! cannot start" << dhcpSrvExe;
    });
    dhcpSrvProcess->start(dhcpSrvExe, {QStringLiteral("-runapp"), QStringLiteral("-configurefirewall")});

    QSettings settings;
    settings.setValue(DhcpSrvStarted, true);
    settings.setValue(NotCorrectShutDown, true);
}

void TarnMainWindow::stopDhcpServer()
{
    if (!dhcpSrvProcess)
        return; // no server runs: nothing to end, nothing to restore
    dhcpSrvProcess->disconnect(this);
    dhcpSrvProcess->kill();
    dhcpSrvProcess->waitForFinished(3000);
    delete dhcpSrvProcess;
    dhcpSrvProcess = nullptr;
    QSettings().setValue(DhcpSrvStarted, false);

    if (sessionEnding)
        return;
    if (ethOrgDhcp)
        setAdapterDhcp(true, false);
    else
        setAdapterStatic(true, false);
}

void TarnMainWindow::slCommitData(QSessionManager &)
{
    qCDebug(main_d).noquote() << logPrefix("slCommitData");
    sessionEnding = true;
}
