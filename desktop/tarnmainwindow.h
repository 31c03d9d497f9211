#pragma once
// The main window of Tarn: the hub that the states, the protocol endpoint and the web
// interface reach for the status line, the selected unit, the active states and the
// program-wide services. It owns nearly every long-lived object of the program.
#include "desktop/dialerlist.h"
#include "protocol/klnbphost.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

// DbStatus bits of a unit's offer, as the settings store names them.
typedef uint8_t DbStatus;

class AboutDialog;
class DebugSockets;
class DlgDebugSrv;
class KL_EditSettings;
class KlnBp;
class MessageDialog;
class QProcess;
class QSessionManager;
class QState;
class QStateMachine;
class QTimer;
class QVlkProgressBar;
class SelectNetworkDlg;
class SimIoStatus;
class TarnHttpSrv;
class ToFromJson;
class Translations;
class WebViewTranslations;

namespace Ui {
class TarnMainWindow;
}

// Program-wide values of the main-window module.
extern bool allowEditFixedSettings; // the hidden access code was given
extern bool swDnldUrlGiven;         // "-sw_dnld_url" replaced the download endpoints
extern QString swDnldUrl;           // the URL given with "-sw_dnld_url"
extern int klSwVersionLimit;        // version integer of firmware 1.2.0
extern int swVersion120;            // the same value, under the name the web routes use
extern bool errorShown;             // an error message holds the status line for good

// The unit response time-out in milliseconds.
quint16 responseTimeout();

class TarnMainWindow : public QMainWindow, public KlnBpHost
{
    Q_OBJECT
public:
    // Reads QCoreApplication::arguments().
    explicit TarnMainWindow(QWidget *parent = nullptr);
    // Reads the given argument list (the first element is the program path).
    explicit TarnMainWindow(const QStringList &arguments, QWidget *parent = nullptr);
    ~TarnMainWindow() override;

    // What the protocol endpoint reads and writes of its host.
    KlnBp *currentKlnBp() const override { return klnBp; }
    void setCurrentKlnBp(KlnBp *endpoint) override { klnBp = endpoint; }
    QString adapterIpAddress() override;
    quint16 unitResponseTimeout() const override { return responseTimeout(); }

    // Status line; the first error message stays for the rest of the run.
    void statusMessage(const QString &text, bool error, bool log);

    // Registers the editing state (its sigKlDisconnected() restarts discovery) or, with
    // null, unregisters it. Registering forgets the unit expected back after programming.
    template <typename EditState>
    void setEditSettingsState(EditState *state)
    {
        if (state)
            registerEditSettingsState(state, state);
        else
            registerEditSettingsState(nullptr, nullptr);
    }
    void setEditSettingsState(std::nullptr_t) { registerEditSettingsState(nullptr, nullptr); }
    // The core of setEditSettingsState: the state as the editing state and as a QObject.
    void registerEditSettingsState(KL_EditSettings *state, QObject *stateObject);

    void hideWebView();
    void showWebView();
    void reloadWebView();
    void openWebView();
    void showMaximizedAndRaise();
    void forwardEthernetSettings();
    // Prefixes the text with the current time and shows it in the information dialog;
    // without a dialog nothing happens and the text stays as it was.
    void appendMessageText(QString &text);

    // Modal boxes, plain text.
    QMessageBox::StandardButton showInfoBox(const QString &title, const QString &text);
    QMessageBox::StandardButton showWarningBox(const QString &title, const QString &text);
    void setSessionActionsVisible(bool visible);
    void clearAllSettings();

    // Unit list.
    void clearDialers();
    bool isPasswdNeeded(const QString &mac) const;
    void setMacFilter(const QString &mac, int seconds);

    // Settles applDataDir and downloadDir, creates the application-data folder and places
    // a copy of the DHCP server program there.
    void initApplDataDir();
    // The DHCP server on the unit network: the adapter gets 169.254.1.1 while it runs, and
    // its own configuration back when it is stopped. Without a running server, stopping
    // does nothing.
    void saveOriginalAdapterSettings();
    bool setAdapterStatic(bool restore, bool fromSettings);
    bool setAdapterDhcp(bool restore, bool fromSettings);
    void startDhcpServer();
    void stopDhcpServer();

    // Members shared with the states, the web interface and the update and debug code.
    Ui::TarnMainWindow *ui = nullptr;
    QVlkProgressBar *initProgBar = nullptr;
    TarnHttpSrv *httpSrv = nullptr;
    AboutDialog *aboutDialog = nullptr;
    SelectNetworkDlg *selectNetworkDlg = nullptr;
    Translations *translations = nullptr;
    WebViewTranslations *webViewTranslations = nullptr;
    QStateMachine *stateMachine = nullptr;
    QState *activeState = nullptr;
    bool locationValid = true;
    bool otherUserLoggedIn = false;
    DialerList dialerList;
    QString selectedIp;
    DebugSockets *debugSockets = nullptr;
    bool debugMode = false;
    bool ioStatusPolling = true;
    KL_EditSettings *editSettingsState = nullptr;
    QString genBatDestDir;
    QString selectedLocName;
    QString selectedSerial;
    KlnBp *klnBp = nullptr;
    QString rediscoverMac;
    bool allowWebviewReload = true;
    bool checkDialersTmrArmed = false;
    QString prodMacAddress;
    QString prodSerial;
    QString prodHwtype;
    QString prodVlktype;
    QString prodHwrevision;
    QString prodHwmodification;
    QString prodSpecial;
    QString prodCustomSettings;
    bool productionMode = false;
    QString macToSelect;
    bool internetAvailable = true;
    bool simIoStatusRequested = false;
    SimIoStatus *simIoStatus = nullptr;
    QString settingsFile;
    quint8 selectedDbStatus = 0;
    int klSwVersion = 0;
    ToFromJson *toFromJson = nullptr;
    bool simCrash = false;
    QString downloadDir;
    QString applDataDir;
    QString newToolVersion;
    QString installerFile;
    QString binVersion;
    bool installerStarted = false;
    bool manualVersionCheck = false;
    bool forceUpdate = false;
    DlgDebugSrv *dlgDebugSrv = nullptr;
    quint16 udpDbgPort = 0;
    MessageDialog *messageDialog = nullptr;
    // The DHCP server's program and configuration files in the application-data folder,
    // and the running server (null when none runs).
    QString dhcpSrvExe;
    QString dhcpSrvIniFile;
    QProcess *dhcpSrvProcess = nullptr;
    // The chosen adapter's own configuration, kept while the DHCP server has changed it.
    QString ethOrgName;
    QString ethOrgNetShName;
    bool ethOrgDhcp = false;
    QString ethOrgIpAddr;
    QString ethOrgBcstAddr;
    QString ethOrgGwAddr;
    bool sessionEnding = false; // the desktop session is ending (commitDataRequest)

signals:
    void startDiscoveryBroadcast();

public slots:
    // An offer of a unit (from the protocol endpoint); the texts may be filled in place.
    void dialerDiscovered(QString &locName, QString &type, QString &serial, QString &ip, QString &mac,
                          QString &port, bool passwdNeeded, DbStatus dbStatus);
    // Selects a listed unit: points the protocol at it, prepares its settings image and
    // posts the event its DbStatus calls for.
    void macAddressSelected(QString &mac);
    void raiseForSingleApp();
    void slCommitData(QSessionManager &manager);
    void networkInterfaceChanged();
    void networkCableDisonnected();
    void klDisconnected();
    void productionQuit();
    void initProgBarFinished();
    void startCheckDialersTmr();
    void startSearchLocations();
    void clearMacFilters();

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

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void startupActions();
    void checkDialersDiscovered();
    void checkForAnotherDiscovery();
    void allowWebviewReleoadTimeout();
    void httpServerDestroyed();

private:
    void construct(const QStringList &arguments);
    bool applyCommandLine(const QStringList &arguments);
    QString logPrefix(const char *method) const;
    // Posts a state-machine event; false when there is no machine to post to.
    bool postMachineEvent(const QString &name, bool trace, const QString &ipAddr = QString());

    QPointer<QObject> editSettingsObject; // the registered editing state as a QObject
    QTimer *macFilterTimer = nullptr;     // clears the unit list's MAC filter
    QTimer *rediscoveryTimer = nullptr;   // the next discovery while rediscoverMac is set
    QStringList commandLine;              // the arguments the window was started with
};
