#include "desktop/tarnmainwindow.h"

#include "desktop/aboutdialog.h"
#include "desktop/dlgdebugsrv.h"
#include "desktop/filedialogs.h"
#include "desktop/messagebox.h"
#include "desktop/messagedialog.h"
#include "desktop/modembatchfiles.h"
#include "desktop/selectnetworkdlg.h"
#include "desktop/settingsfileactions.h"
#include "frame/oneline.h"
#include "frame/storedchoice.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "session/unitsession.h"
#include "statemachine/login/unitrelease.h"
#include "update/onlineversioncheck.h"
#include "update/qvlkprogressbar.h"
#include "ui_tarnmainwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSessionManager>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QWebSettings>

TarnMainWindow::TarnMainWindow(const CommandLineOptions &options, UnitSession *unitSession, QWidget *parent)
    : QMainWindow(parent)
    , session(unitSession)
    , ui(new Ui::TarnMainWindow)
{
    setObjectName(mainWindowObjectName);
    ui->setupUi(this);
    debugMode = options.debugMode;
    simCrash = options.simCrash;

    // The web application is the user interface; the unit list and its info panel are never shown.
    ui->listDialers->hide();
    ui->grpbInfo->hide();
    hide();

    const QList<QWidget *> debugWidgets = {ui->btOpenUrl,     ui->btStartBcst,         ui->btPrintNwInterfaces,
                                           ui->btStopBcst,    ui->btGenBatFiles,       ui->grpBxMultipleUpdate,
                                           ui->grpBxDbgButtons};
    for (QWidget *widget : debugWidgets)
        widget->setVisible(debugMode);
    ui->grpbCommands->hide();
    ui->btStopBcst->setEnabled(false);
    setSessionActionsVisible(false);

    // The message and the notices share the line, each in a label of its own that wraps at
    // words: however long, both fit the window's width and show whole. The bar's own
    // temporary message would draw the message only in the room the notices leave, and cut
    // it off there.
    messageLabel = newStatusLabel(QStringLiteral("statusMessage"));
    ui->statusBar->addWidget(messageLabel);
    noticeLabel = newStatusLabel(QStringLiteral("statusNotice"));
    QPalette red = noticeLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    noticeLabel->setPalette(red);
    ui->statusBar->addPermanentWidget(noticeLabel, 1);
    noticeLabel->hide();
    // A text shown on the bar itself (the language's refusal at start) becomes the message:
    // as the bar's own, it would hide the message's label and be cut off beside the notices.
    // The text is taken as a copy: the bar's own goes as it is cleared.
    connect(ui->statusBar, &QStatusBar::messageChanged, this, [this](QString text) {
        if (text.isEmpty())
            return;
        ui->statusBar->clearMessage();
        statusMessage(text, false, false);
    });

    session->setUi(this);
    connect(session, &UnitSession::dialersCleared, this, &TarnMainWindow::clearDialerView);
}

void TarnMainWindow::showForStart()
{
    showMaximizedAndRaise();
    aboutDialog = new AboutDialog(this);
}

TarnMainWindow::~TarnMainWindow()
{
    if (session->ui() == this)
        session->setUi(nullptr);
    delete ui;
    ui = nullptr;
}

QString TarnMainWindow::logPrefix(const char *method) const
{
    return QStringLiteral("%1::%2():").arg(objectName(), QLatin1String(method));
}

// ---- status line, web view, information dialog ----

QLabel *TarnMainWindow::newStatusLabel(const QString &name)
{
    auto *label = new QLabel(ui->statusBar);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

void TarnMainWindow::statusMessage(const QString &text, bool error, bool log)
{
    if (error)
        qCCritical(main_d).noquote() << text;
    else if (log)
        qCDebug(main_d).noquote() << logPrefix("statusMessage") << text;

    // Every message is shown: an error holds the line only until the next message, so a
    // later success or a new error is never hidden behind an old one. Only the program's
    // end keeps its own text there, as what the states say meanwhile no longer holds.
    if (!ui || !endingText.isEmpty())
        return;
    showStatusText(text, error);
}

void TarnMainWindow::showStatusText(const QString &text, bool error)
{
    // The label is given its colour itself: under the window's style sheet it would not take
    // on the bar's.
    const QColor colour = error ? QColor(Qt::red) : QColor(Qt::black);
    for (QWidget *widget : {static_cast<QWidget *>(ui->statusBar), static_cast<QWidget *>(messageLabel)}) {
        QPalette palette = widget->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::WindowText, colour);
        widget->setPalette(palette);
    }
    messageLabel->setText(oneLineText(text));
    errorShown = error;
}

void TarnMainWindow::sayEnding(const QString &text)
{
    if (text == endingText)
        return;
    qCDebug(main_d).noquote() << logPrefix("sayEnding") << text;
    endingText = text;
    if (ui)
        showStatusText(text, false);
}

void TarnMainWindow::statusNotice(const QString &topic, const QString &text)
{
    if (text.isEmpty())
        notices.remove(topic);
    else
        notices.insert(topic, oneLineText(text));
    if (!noticeLabel)
        return;
    const QStringList shown = notices.values();
    noticeLabel->setText(shown.join(QLatin1Char('\n')));
    noticeLabel->setVisible(!shown.isEmpty());
}

void TarnMainWindow::hideWebView()
{
    webViewWanted = false;
    if (ui)
        ui->webView->hide();
}

void TarnMainWindow::showWebView()
{
    webViewWanted = true;
    showWebViewUnlessHeld();
}

void TarnMainWindow::showWebViewUnlessHeld()
{
    // The information dialog of an automatic selection holds the page back while it is open;
    // closed, it lets the page show as the states last asked.
    if (ui && webViewWanted && !(messageDialog && messageDialog->isVisible()))
        ui->webView->show();
}

void TarnMainWindow::reloadWebView()
{
    if (ui)
        ui->webView->reload();
}

void TarnMainWindow::openWebView()
{
    if (session->productionMode || !ui)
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

    // The tool's own HTTP server on the loopback address.
    ui->webView->load(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(TarnConfig::httpPort())));
    showWebView();
}

void TarnMainWindow::loadWebPage(const QUrl &url)
{
    if (ui)
        ui->webView->load(url);
}

void TarnMainWindow::showMaximizedAndRaise()
{
    setWindowState(Qt::WindowMaximized);
    show();
    raise();
}

void TarnMainWindow::appendMessageText(QString &text)
{
    if (!messageDialog)
        return;
    text = QDateTime::currentDateTime().toString(QStringLiteral("dd-MM hh:mm:ss")) + QStringLiteral(": ") + text;
    messageDialog->showText(text);
}

void TarnMainWindow::openMessageDialog(const QString &text)
{
    if (ui)
        ui->webView->hide();
    messageDialog = new MessageDialog(text, this);
    messageDialog->setDialogSize(800, 75);
    connect(messageDialog, &QDialog::finished, this, &TarnMainWindow::showWebViewUnlessHeld);
}

QObject *TarnMainWindow::openInfoWindow(const QString &text, int width, int height)
{
    auto *window = new MessageDialog(text, nullptr);
    if (width > 0 && height > 0)
        window->setDialogSize(width, height);
    return window;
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

bool TarnMainWindow::askYesNo(const QString &title, const QString &text)
{
    return showInfoBox(title, text) == QMessageBox::Yes;
}

void TarnMainWindow::showWarning(const QString &title, const QString &text)
{
    showWarningBox(title, text);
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
    if (!session->applDataDir.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(session->applDataDir));
}

void TarnMainWindow::on_actionOpen_log_file_triggered()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open log file"), session->applDataDir, tr("Files (*.txt)"));
    if (!path.isEmpty() && QFile::exists(path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void TarnMainWindow::on_actionAbout_triggered()
{
    if (versionCheck)
        versionCheck->readVersionInfo(); // refreshes binVersion
    if (!aboutDialog)
        return;
    aboutDialog->setToolName(QStringLiteral("Tarn Tool"));
    aboutDialog->setProgVersion(programVersion);
    aboutDialog->setBinVersion(binVersion);
    aboutDialog->show();
}

// ---- online version check ----

void TarnMainWindow::on_actionCheck_versions_triggered()
{
    if (!versionCheck)
        return;
    manualVersionCheck = true;
    versionCheck->startManualCheck();
}

// ---- debug server ----

void TarnMainWindow::on_actionStart_debug_server_triggered()
{
    if (!session->editSettingsState)
        emit debugServerProgramRequested();
    else if (dlgDebugSrv)
        dlgDebugSrv->showForUnit();
}

void TarnMainWindow::startDebugServer()
{
    if (dlgDebugSrv)
        emit debugServerStartRequested(dlgDebugSrv->listenPortText(), dlgDebugSrv->isResetKlChecked(),
                                       dlgDebugSrv->isStopKlDbgClientChecked(), dlgDebugSrv->isStartServerChecked());
}

// ---- settings files and batch files ----

void TarnMainWindow::on_actionExport_Settings_triggered()
{
    EditStateTarget target(session);
    SettingsFileActions(this, session, toFromJson).exportSettings(target.isNull() ? nullptr : &target);
}

void TarnMainWindow::on_actionImport_Settings_triggered()
{
    EditStateTarget target(session);
    SettingsFileActions(this, session, toFromJson).importSettings(target.isNull() ? nullptr : &target);
}

void TarnMainWindow::slExportSettingsFile(QString &dirFile)
{
    SettingsFileActions actions(this, session, toFromJson);
    actions.reportExportFailure(actions.exportSettingsFile(dirFile));
}

void TarnMainWindow::on_btGenBatFiles_clicked()
{
    if (session->dialerList.isEmpty())
        return;
    const QString folder = TarnFileDialog::getExistingDirectory(
        this, tr("Open Map waar *.bat file opgeslagen moeten worden."), genBatDestDir,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (folder.isEmpty())
        return;
    genBatDestDir = folder;
    const QString why = StoredChoice::store(GenBatDestDir, genBatDestDir);
    if (!why.isEmpty()) {
        const QString text = StoredChoice::notKeptText(tr("The folder %1").arg(folder), why);
        qCWarning(main_d).noquote() << "TarnMain::on_btGenBatFiles_clicked():" << text;
        showWarningBox(tr("Folder not kept"), text);
    }
    const ModemBatchFiles::Outcome outcome =
        ModemBatchFiles::generate(folder, ModemBatchFiles::unitsOf(session->dialerList));
    if (!outcome.failed.isEmpty()) {
        QStringList names;
        for (const QString &path : outcome.failed)
            names << QFileInfo(path).fileName();
        statusMessage(tr("Batch files not written (the log says why): %1").arg(names.join(QStringLiteral(", "))), true,
                      true);
    }
}

void TarnMainWindow::changeEvent(QEvent *event)
{
    // The interface language sees every change event first; it sets the form's texts again
    // through retranslateUi on a language change.
    if (languageEventHandler)
        languageEventHandler(event);
    QMainWindow::changeEvent(event);
}

void TarnMainWindow::retranslateUi()
{
    if (ui)
        ui->retranslateUi(this);
}

// ---- discovery buttons and menu entries: the session searches ----

void TarnMainWindow::on_btStartBcst_clicked()
{
    session->startUserSearch();
}

void TarnMainWindow::on_btStopBcst_clicked()
{
    // The stop button is disabled at start and never enabled again.
}

void TarnMainWindow::on_actionStartSearch_triggered()
{
    qCDebug(main_d).noquote() << logPrefix("on_actionStartSearch_triggered");
    session->startUserSearch();
}

void TarnMainWindow::clearDialerView()
{
    if (!ui)
        return;
    ui->listDialers->clear();
    for (QLabel *label : {ui->lblInfLocationVal, ui->lblInfTypeVal, ui->lblInfSerialVal, ui->lblInfIpAddrVal,
                          ui->lblInfMacVal})
        label->clear();
}

// ---- shutdown ----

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
    if (endingText.isEmpty())
        sayEnding(tr("Tarn is ending ..."));
    session->letGoForExit();
    QTimer::singleShot(750, this, &TarnMainWindow::delayed_on_actionExit_triggered);
}

void TarnMainWindow::delayed_on_actionExit_triggered()
{
    if (session->claimOutstanding() || unitrelease::pending(session->klnBp))
        sayEnding(tr("Tarn is ending: it lets the dialer go first ..."));
    // A claim already sent to the unit is answered first, or waited out within its own
    // time-out: a unit that took it is then let go before the program ends.
    if (session->claimOutstanding()) {
        qCDebug(main_d).noquote() << logPrefix("delayed_on_actionExit_triggered") << "waits for the login's claim";
        connect(session, &UnitSession::claimSettled, this, &TarnMainWindow::delayed_on_actionExit_triggered,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        return;
    }
    // A release that compares the unit first is sent, or withheld, before the program ends.
    if (unitrelease::pending(session->klnBp)) {
        QTimer::singleShot(50, this, &TarnMainWindow::delayed_on_actionExit_triggered);
        return;
    }
    // A production run ended otherwise (a signal, the window closed, a quit over the web)
    // programmed no unit, and a production line reads the exit code.
    if (session->productionMode && !productionRunSucceeded)
        exitCode = 1;
    // A programming that the exit's logout did not end (one not left on it) ends here.
    session->programmingBrokenOff(session->heldIfProgrammingBrokenOff());
    session->sayOwnLoginsLeftAtEnd();
    QCoreApplication::exit(exitCode);
}

void TarnMainWindow::productionQuit()
{
    QTimer::singleShot(100, this, &TarnMainWindow::on_actionExit_triggered);
}

void TarnMainWindow::productionSucceeded()
{
    productionRunSucceeded = true;
    productionQuit();
}

void TarnMainWindow::productionFailed()
{
    exitCode = 1;
    productionQuit();
}

void TarnMainWindow::on_btOpenUrl_clicked()
{
    qCDebug(main_d).noquote() << logPrefix("on_btOpenUrl_clicked");
    openWebView();
}

void TarnMainWindow::initProgBarFinished()
{
    if (session->initProgBar)
        session->initProgBar->deleteLater();
    session->initProgBar = nullptr;
}

void TarnMainWindow::httpServerDestroyed()
{
    httpSrv = nullptr;
}

void TarnMainWindow::slCommitData(QSessionManager &)
{
    qCDebug(main_d).noquote() << logPrefix("slCommitData");
    session->adapterSetup.sessionEnding = true;
}
