#pragma once
// Program-wide constants of Tarn: version, log file, logging categories, keys of the
// persistent settings store, object and rule names, download endpoints and the names
// of the state-machine events. Only logFilePath, statusPollMarker and
// debugLineRemainder change at run time.
#include <QLoggingCategory>
#include <QString>

// Version and build
extern const QString programVersion;
// The version integer of unit firmware 1.2.0 (one-digit parts padded to two digits and
// joined: "1", "2", "0" give 10200), under both names the program uses.
constexpr int klSwVersionLimit = 10200;
constexpr int swVersion120 = klSwVersionLimit;
// The unit response time-out in milliseconds, the same for every response timer.
quint16 responseTimeout();
extern const QString buildDate;

// Log file
extern QString logFilePath;
extern const QString logBackupDirName;

// Logging categories: "_d" for debug traces, "_l" for low-level traces.
Q_DECLARE_LOGGING_CATEGORY(app_d)
Q_DECLARE_LOGGING_CATEGORY(app_l)
Q_DECLARE_LOGGING_CATEGORY(main_d)
Q_DECLARE_LOGGING_CATEGORY(main_l)
Q_DECLARE_LOGGING_CATEGORY(http_d)
Q_DECLARE_LOGGING_CATEGORY(http_l)
Q_DECLARE_LOGGING_CATEGORY(setnw_d)
Q_DECLARE_LOGGING_CATEGORY(setnw_l)
Q_DECLARE_LOGGING_CATEGORY(klnbp_d)
Q_DECLARE_LOGGING_CATEGORY(klnbp_l)
Q_DECLARE_LOGGING_CATEGORY(cswupd_d)
Q_DECLARE_LOGGING_CATEGORY(cswupd_l)
Q_DECLARE_LOGGING_CATEGORY(doupd_d)
Q_DECLARE_LOGGING_CATEGORY(doupd_l)
Q_DECLARE_LOGGING_CATEGORY(edset_d)
Q_DECLARE_LOGGING_CATEGORY(edset_l)
Q_DECLARE_LOGGING_CATEGORY(prset_d)
Q_DECLARE_LOGGING_CATEGORY(prset_l)
Q_DECLARE_LOGGING_CATEGORY(prini_d)
Q_DECLARE_LOGGING_CATEGORY(prini_l)
Q_DECLARE_LOGGING_CATEGORY(dsck_d)
Q_DECLARE_LOGGING_CATEGORY(dsck_l)

// Keys of the persistent settings store (organisation "Velkor", application "Tarn").
extern const QString SelectedNetworkAdapterDescription;
extern const QString SelectedNetworkAdapterName;
extern const QString HttpSrvFirewallSet;
extern const QString DhcpFirewallSet;
extern const QString GenBatDestDir;
extern const QString SelectLanguage;
extern const QString SetDbgUdpSrvStarted;
extern const QString SetDbgUdpListenPort;
extern const QString SetDbgUdpKlSerial;
extern const QString NotCorrectShutDown;
extern const QString DhcpSrvStarted;
extern const QString EthOrgName;
extern const QString EthOrgNetShName;
extern const QString EthOrgDhcp;
extern const QString EthOrgIpAddr;
extern const QString EthOrgBcstAddr;
extern const QString EthOrgGwAddr;

// Names
extern const QString httpSrvFirewallRuleName;
extern const QString dhcpSrvFirewallRuleName;
extern const QString mainWindowObjectName;

// Download endpoints and files
extern const QString dnldBaseUrl;
extern const QString dnldSwSeriesUrl;
extern const QString dnldInstallerUrl;
extern const QString swSeriesName;
extern const QString versionInfoFileName;
extern const QString swImageFileName;
extern const QString testDownloadFileName;

// Event names of the state machine
extern const QString SelectNwDone;
extern const QString NewNwIntfAccepted;
extern const QString GatewayIsAlive;
extern const QString StaticCfgKlnIsAlive;
extern const QString KlnViaDhcpDiscoverd;
extern const QString NoNetworkCable;
extern const QString CableConnected;
extern const QString InterfaceIsDhcp;
extern const QString StartDhcpServer;
extern const QString GatewayNotAlive;
extern const QString FixedSettingsEmpty;
extern const QString SettingsEmpty;
extern const QString ProgramFactorySettings;
extern const QString KlSelect_FlashCorrupt;
extern const QString KlSelected;
extern const QString StartNewDiscover;
extern const QString StartSwUpdate;
extern const QString NoSwUpdate;
extern const QString FinishedSwUpdate;
extern const QString Logout;
extern const QString LogoutUser;
extern const QString ProgramSettings;
extern const QString ProgramDone;
extern const QString NoResponse;
extern const QString LoginOk;
extern const QString LoggedIn_1;
extern const QString LoggedIn_0;
extern const QString LoginTempPwdOk;
extern const QString LoginPwdEmpty;
extern const QString LoginForgotPwd;

// Program-wide text buffers
extern QString statusPollMarker;
extern QString debugLineRemainder;
