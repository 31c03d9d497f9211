/*
 * Defines the program-wide names, logging categories and download URLs that other code shares.
 * Many constants come from a macro that makes the text equal to the identifier, so the two cannot
 * drift apart. The URLs are put together once, during static initialisation, from the host
 * TarnConfig gives at that moment. Static initialisers in other source files should not use these
 * strings, since the order between files is not fixed. A few strings are not const and hold state
 * for the whole process.
 */
#include "frame/tarnconstants.h"

#include "frame/tarnconfig.h"

const QString programVersion = QStringLiteral("1.2.20.2");
const QString buildDate = QStringLiteral("Dec 19 2019");

// Not const, so the path can be replaced at run time; as it stands it is relative and depends on
// the working directory.
QString logFilePath = QStringLiteral("Tarn_log.txt");
const QString logBackupDirName = QStringLiteral("TarnLogs");

// The quoted text is what logging filter rules match, for example "http_d.debug=false"; it has to
// change together with the identifier if such rules are to keep working.
Q_LOGGING_CATEGORY(app_d, "app_d")
Q_LOGGING_CATEGORY(app_l, "app_l")
Q_LOGGING_CATEGORY(main_d, "main_d")
Q_LOGGING_CATEGORY(main_l, "main_l")
Q_LOGGING_CATEGORY(http_d, "http_d")
Q_LOGGING_CATEGORY(http_l, "http_l")
Q_LOGGING_CATEGORY(setnw_d, "setnw_d")
Q_LOGGING_CATEGORY(setnw_l, "setnw_l")
Q_LOGGING_CATEGORY(klnbp_d, "klnbp_d")
Q_LOGGING_CATEGORY(klnbp_l, "klnbp_l")
Q_LOGGING_CATEGORY(cswupd_d, "cswupd_d")
Q_LOGGING_CATEGORY(cswupd_l, "cswupd_l")
Q_LOGGING_CATEGORY(doupd_d, "doupd_d")
Q_LOGGING_CATEGORY(doupd_l, "doupd_l")
Q_LOGGING_CATEGORY(edset_d, "edset_d")
Q_LOGGING_CATEGORY(edset_l, "edset_l")
Q_LOGGING_CATEGORY(prset_d, "prset_d")
Q_LOGGING_CATEGORY(prset_l, "prset_l")
Q_LOGGING_CATEGORY(prini_d, "prini_d")
Q_LOGGING_CATEGORY(prini_l, "prini_l")
Q_LOGGING_CATEGORY(dsck_d, "dsck_d")
Q_LOGGING_CATEGORY(dsck_l, "dsck_l")

#define TARN_NAMED(name) const QString name = QStringLiteral(#name);

TARN_NAMED(SelectedNetworkAdapterDescription)
TARN_NAMED(SelectedNetworkAdapterName)
TARN_NAMED(HttpSrvFirewallSet)
TARN_NAMED(DhcpFirewallSet)
TARN_NAMED(GenBatDestDir)
TARN_NAMED(SelectLanguage)
TARN_NAMED(SetDbgUdpSrvStarted)
TARN_NAMED(SetDbgUdpListenPort)
TARN_NAMED(SetDbgUdpKlSerial)
TARN_NAMED(NotCorrectShutDown)
TARN_NAMED(DhcpSrvStarted)
TARN_NAMED(EthOrgName)
TARN_NAMED(EthOrgNetShName)
TARN_NAMED(EthOrgDhcp)
TARN_NAMED(EthOrgIpAddr)
TARN_NAMED(EthOrgBcstAddr)
TARN_NAMED(EthOrgGwAddr)

const QString httpSrvFirewallRuleName = QStringLiteral("Tarn Http server");
const QString dhcpSrvFirewallRuleName = QStringLiteral("DHCP Server for Windows");
const QString mainWindowObjectName = QStringLiteral("TarnMain");

// The download host is a deployment setting (TarnConfig); the three URLs are complete texts.
const QString dnldBaseUrl = QStringLiteral("http://") + TarnConfig::downloadHost() + QStringLiteral("/klx");
const QString dnldSwSeriesUrl = QStringLiteral("http://") + TarnConfig::downloadHost() + QStringLiteral("/klx/KL-1.6.x");
const QString dnldInstallerUrl = QStringLiteral("http://") + TarnConfig::downloadHost() + QStringLiteral("/klx/Tarn");
// The same text ends dnldSwSeriesUrl, where it is written out separately: a new series means
// changing both.
const QString swSeriesName = QStringLiteral("KL-1.6.x");
const QString versionInfoFileName = QStringLiteral("VersionInfo.txt");
const QString swImageFileName = QStringLiteral("KL.bin");
const QString testDownloadFileName = QStringLiteral("test_download.txt");

// LoginOk holds "LoginOk", and so on down the list. Renaming one of these changes its text too, so
// anything that stores or compares the old text stops matching.
TARN_NAMED(SelectNwDone)
TARN_NAMED(NewNwIntfAccepted)
TARN_NAMED(GatewayIsAlive)
TARN_NAMED(StaticCfgKlnIsAlive)
TARN_NAMED(KlnViaDhcpDiscoverd)
TARN_NAMED(NoNetworkCable)
TARN_NAMED(CableConnected)
TARN_NAMED(InterfaceIsDhcp)
TARN_NAMED(StartDhcpServer)
TARN_NAMED(GatewayNotAlive)
TARN_NAMED(FixedSettingsEmpty)
TARN_NAMED(SettingsEmpty)
TARN_NAMED(ProgramFactorySettings)
TARN_NAMED(KlSelect_FlashCorrupt)
TARN_NAMED(KlSelected)
TARN_NAMED(StartNewDiscover)
TARN_NAMED(StartSwUpdate)
TARN_NAMED(NoSwUpdate)
TARN_NAMED(FinishedSwUpdate)
TARN_NAMED(Logout)
TARN_NAMED(LogoutUser)
TARN_NAMED(ProgramSettings)
TARN_NAMED(ProgramDone)
TARN_NAMED(NoResponse)
TARN_NAMED(LoginOk)
TARN_NAMED(LoggedIn_1)
TARN_NAMED(LoggedIn_0)
TARN_NAMED(LoginTempPwdOk)
TARN_NAMED(LoginPwdEmpty)
TARN_NAMED(LoginForgotPwd)

#undef TARN_NAMED

QString statusPollMarker = QStringLiteral("*");
QString debugLineRemainder;

quint16 responseTimeout()
{
    // The return type caps this at 65535; 70000 would wrap to 4464. TarnConfig::timerScale() is
    // not applied here.
    return 10000;
}
