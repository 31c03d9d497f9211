#pragma once
// The main window of Tarn: the view of the unit session. It hosts the web view, the
// status line, the menus and the desktop dialogs, and answers what the session, the
// states and the web routes ask of the desktop through SessionUi. The unit's data and the
// search for units live in the session.
#include "frame/commandlineoptions.h"
#include "session/sessionui.h"

#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QMessageBox>
#include <QString>

#include <functional>

class AboutDialog;
class DebugSockets;
class DlgDebugSrv;
class MessageDialog;
class OnlineVersionCheck;
class QSessionManager;
class SelectNetworkDlg;
class TarnHttpSrv;
class ToFromJson;
class Translations;
class UnitSession;

namespace Ui {
class TarnMainWindow;
}

class TarnMainWindow : public QMainWindow, public SessionUi
{
    Q_OBJECT
public:
    // The session is not owned; it must outlive the window's use of it.
    TarnMainWindow(const CommandLineOptions &options, UnitSession *session, QWidget *parent = nullptr);
    ~TarnMainWindow() override;
    // After a usable command line: shows the window maximised and creates the About box.
    void showForStart();

    // Status line: the text until the next message, red for an error, black otherwise, with
    // the notices beside it. What is shown there, a message or a notice, is escaped into one
    // line as the log writes it. Once the program ends, the line says that instead, and
    // later messages are only logged.
    void statusMessage(const QString &text, bool error, bool log) override;
    void statusNotice(const QString &topic, const QString &text) override;

    void hideWebView() override;
    void showWebView() override;
    void reloadWebView() override;
    void openWebView() override;
    void loadWebPage(const QUrl &url) override;
    void hideWindow() override { hide(); }
    void showMaximizedAndRaise();
    // Prefixes the text with the current time and shows it in the information dialog;
    // without a dialog nothing happens and the text stays as it was.
    void appendMessageText(QString &text) override;
    void openMessageDialog(const QString &text) override;
    bool hasMessageDialog() const override { return messageDialog != nullptr; }
    QObject *openInfoWindow(const QString &text, int width = 0, int height = 0) override;

    // Modal boxes, plain text.
    QMessageBox::StandardButton showInfoBox(const QString &title, const QString &text);
    QMessageBox::StandardButton showWarningBox(const QString &title, const QString &text);
    bool askYesNo(const QString &title, const QString &text) override;
    void showWarning(const QString &title, const QString &text) override;
    void setSessionActionsVisible(bool visible) override;
    static void clearAllSettings();
    // Sets every text of the form again in the current language.
    void retranslateUi();

    UnitSession *const session;

    // The view's own members.
    Ui::TarnMainWindow *ui = nullptr;
    TarnHttpSrv *httpSrv = nullptr;
    AboutDialog *aboutDialog = nullptr;
    SelectNetworkDlg *selectNetworkDlg = nullptr;
    Translations *translations = nullptr;
    // Given every change event before the window's own handling (the interface language).
    std::function<void(QEvent *)> languageEventHandler;
    DebugSockets *debugSockets = nullptr;
    ToFromJson *toFromJson = nullptr;
    DlgDebugSrv *dlgDebugSrv = nullptr;
    MessageDialog *messageDialog = nullptr;
    bool debugMode = false;
    bool simCrash = false;
    QString genBatDestDir;
    QString newToolVersion;
    QString installerFile;
    QString binVersion;
    bool installerStarted = false;
    bool manualVersionCheck = false;
    // The online version check (created by the composition root; null until then).
    OnlineVersionCheck *versionCheck = nullptr;
    bool errorShown = false; // the message on show is an error
    // The notices on the status line by topic (escaped), shown beside the ordinary texts.
    QMap<QString, QString> notices;
    QLabel *messageLabel = nullptr;
    QLabel *noticeLabel = nullptr;

public slots:
    void raiseForSingleApp();
    void slCommitData(QSessionManager &manager);
    void productionQuit() override;
    void productionFailed() override;
    void productionSucceeded() override;
    void initProgBarFinished();

    void on_actionExit_triggered();
    void delayed_on_actionExit_triggered();
    void on_btOpenUrl_clicked();
    void on_btStartBcst_clicked();
    void on_btStopBcst_clicked();
    void on_actionStartSearch_triggered();
    void on_actionSimulate_crash_triggered();
    void on_actionLanguage_triggered();
    void on_actionOpen_settings_file_triggered();
    void on_actionNew_settings_file_triggered();
    void on_actionNetwork_interface_triggered();
    void on_btPrintNwInterfaces_clicked();
    void on_actionData_dir_triggered();
    void on_actionOpen_log_file_triggered();
    void on_actionAbout_triggered();
    void on_actionCheck_versions_triggered();
    // The debug server: started at once while no unit is being edited, else through its
    // dialog, whose OK calls startDebugServer.
    void on_actionStart_debug_server_triggered();
    void startDebugServer();
    // Settings file export and import (File menu) and the modem-update batch files.
    void on_actionExport_Settings_triggered();
    void on_actionImport_Settings_triggered();
    // Copies the unit's settings image to dirFile (also the web application's export).
    void slExportSettingsFile(QString &dirFile);
    void on_btGenBatFiles_clicked();
    // The HTTP server's destroyed(): the window forgets it.
    void httpServerDestroyed();

signals:
    // The debug server program is wanted without a unit being edited.
    void debugServerProgramRequested();
    // The debug-server dialog's choice: the port as typed and its three alternatives.
    void debugServerStartRequested(const QString &portText, bool resetKl, bool stopKlDbgClient, bool startServer);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void clearDialerView();
    // Shows the web view when the states last asked for it and no information dialog is open.
    void showWebViewUnlessHeld();

private:
    QString logPrefix(const char *method) const;
    // A label of the status line, for plain text wrapped at words.
    QLabel *newStatusLabel(const QString &name);
    void showStatusText(const QString &text, bool error);
    // What the program's end is about, kept on the status line until the program is gone.
    void sayEnding(const QString &text);
    QString endingText; // empty until the program ends
    bool webViewWanted = false; // the states' last word: shown (or hidden)
    int exitCode = 0; // 1 once a production run failed
    bool productionRunSucceeded = false;
};
