/*
 * Runs the DHCP server process and switches the chosen adapter between the server's fixed address
 * and its own configuration through netsh. saveOriginalAdapterSettings has to run before
 * setAdapterStatic(false, ...) changes the adapter, or the server's address would be kept as the
 * original. The kept configuration lives in the members for this run and in the persistent
 * settings, which a restore reads when fromSettings is true. stopDhcpServer, also reached from the
 * destructor, ends the process and restores from the members.
 */
#include "session/adaptersetup.h"

#include "frame/storedchoice.h"
#include "frame/tarnconstants.h"
#include "session/adaptercommands.h"
#include "session/chosenadapter.h"
#include "session/executenetsh.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>

namespace {

const QString dhcpSrvFileName = QStringLiteral("dhcpsrv.exe");

} // namespace

AdapterSetup::AdapterSetup(QObject *parent)
    : QObject(parent)
{
}

AdapterSetup::~AdapterSetup()
{
    // Without this call the base class would delete the child process but leave the adapter on the
    // server's address.
    stopDhcpServer();
}

QString AdapterSetup::logPrefix(const char *method) const
{
    return QStringLiteral("TarnMain::%1():").arg(QLatin1String(method));
}

void AdapterSetup::placeDhcpServer(const QString &dataDir)
{
    // The paths are set before the source check, so a copy placed by an earlier run can still be
    // started when the source is missing.
    applDataDir = dataDir;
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

void AdapterSetup::saveOriginalAdapterSettings()
{
    if (!chosenAdapter)
        return;
    if (dhcpSrvProcess) {
        // The adapter already carries the DHCP server's address: the configuration kept at
        // the first start is the one to bring back.
        qCDebug(main_d).noquote() << logPrefix("saveOriginalAdapterSettings") << "kept:" << ethOrgNetShName;
        return;
    }
    ethOrgName = chosenAdapter->adapterDescription();
    ethOrgNetShName = chosenAdapter->adapterNetShName();
    ethOrgDhcp = chosenAdapter->adapterDhcpEnabled();
    ethOrgIpAddr = chosenAdapter->adapterIpAddress();
    ethOrgBcstAddr = chosenAdapter->adapterBroadcastAddr();
    ethOrgGwAddr = chosenAdapter->adapterGatewayAddress();

    keep({{EthOrgName, ethOrgName},
          {EthOrgNetShName, ethOrgNetShName},
          {EthOrgDhcp, ethOrgDhcp},
          {EthOrgIpAddr, ethOrgIpAddr},
          {EthOrgBcstAddr, ethOrgBcstAddr},
          {EthOrgGwAddr, ethOrgGwAddr}});
}

void AdapterSetup::keep(const QVariantMap &values)
{
    const QString why = StoredChoice::store(values);
    // store answers with an empty text on success; a failure is only logged, and the members still
    // serve a restore in this run.
    if (!why.isEmpty())
        qCWarning(main_d).noquote() << logPrefix("keep") << "not kept:" << why;
}

bool AdapterSetup::setAdapterStatic(bool restore, bool fromSettings)
{
    QString command;
    if (!restore) {
        // fromSettings has no effect on this branch; the kept name steps in when no adapter object
        // is set.
        const QString adapter = chosenAdapter ? chosenAdapter->adapterNetShName() : ethOrgNetShName;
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

bool AdapterSetup::setAdapterDhcp(bool restore, bool fromSettings)
{
    QString adapter;
    // fromSettings wins here even without restore, unlike in setAdapterStatic.
    if (fromSettings)
        adapter = QSettings().value(EthOrgNetShName).toString();
    else if (restore || !chosenAdapter)
        adapter = ethOrgNetShName;
    else
        adapter = chosenAdapter->adapterNetShName();
    if (adapter.isEmpty())
        return false;
    return ExecuteNetsh(netshSetDhcpCommand(adapter).toUtf8().constData());
}

void AdapterSetup::startDhcpServer()
{
    if (dhcpSrvProcess)
        stopDhcpServer();
    dhcpSrvProcess = new QProcess(this);
    dhcpSrvProcess->setWorkingDirectory(applDataDir);
    // A failed start is only logged: dhcpSrvProcess stays set, so a later stopDhcpServer still
    // restores the adapter.
    connect(dhcpSrvProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            qCCritical(main_d).noquote() << logPrefix("startDhcpServer") << "Error! cannot start" << dhcpSrvExe;
    });
    dhcpSrvProcess->start(dhcpSrvExe, {QStringLiteral("-runapp"), QStringLiteral("-configurefirewall")});

    keep({{DhcpSrvStarted, true}, {NotCorrectShutDown, true}});
}

void AdapterSetup::stopDhcpServer()
{
    if (!dhcpSrvProcess)
        return; // no server runs: nothing to end, nothing to restore
    dhcpSrvProcess->disconnect(this);
    dhcpSrvProcess->kill();
    // Blocks for up to three seconds so that the process can end before its object is deleted.
    dhcpSrvProcess->waitForFinished(3000);
    delete dhcpSrvProcess;
    dhcpSrvProcess = nullptr;
    keep({{DhcpSrvStarted, false}});

    // At session end no netsh is run; what was kept in the persistent settings stays there for a
    // restore with fromSettings.
    if (sessionEnding)
        return;
    // restore is true, so the kept adapter name is used even if another adapter has been chosen
    // meanwhile.
    if (ethOrgDhcp)
        setAdapterDhcp(true, false);
    else
        setAdapterStatic(true, false);
}
