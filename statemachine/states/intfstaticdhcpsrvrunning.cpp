/*
 * Brings up a link-local network of its own on the chosen adapter and looks for units there, first
 * by broadcast and then by the leases the outside server records. Entry prepares everything in a
 * fixed order (original settings saved, server file written, static address set, server started,
 * endpoint taken or created) and arms the discovery timer. From then on two single-shot timers
 * drive the state: the discovery step re-arms itself until its rounds are used up, then hands over
 * to the lease check, which re-arms itself until a lease appears. Both ways end by posting
 * KlnViaDhcpDiscoverd. Exit stops the timers and removes the notice and an endpoint created here.
 */
#include "statemachine/states/intfstaticdhcpsrvrunning.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "session/chosenadapter.h"
#include "session/sessionui.h"
#include "session/unitsession.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

namespace {
// Before scaling, and with the sockets ready at once, the broadcasts go out 1, 4 and 7 s after
// entry; the step at 10 s opens the notice, and the first lease check follows at 15 s.
constexpr int firstStepMs = 1000;
constexpr int stepMs = 3000;
constexpr int leaseCheckMs = 5000;
constexpr int broadcastRounds = 3;
} // namespace

IntfStaticDhcpSrvRunning::IntfStaticDhcpSrvRunning(QState *parent)
    : TarnState(QStringLiteral("IntfStaticDhcpSrvRunning"), parent)
    , _discoveryTimer(new QTimer(this))
    , _leaseTimer(new QTimer(this))
{
    qCDebug(app_d).noquote() << logPrefix("IntfStaticDhcpSrvRunning");
    // Single shot, so a step that finds something or gives up ends its chain simply by not
    // starting the timer again.
    _discoveryTimer->setSingleShot(true);
    _leaseTimer->setSingleShot(true);
    connect(_discoveryTimer, &QTimer::timeout, this, &IntfStaticDhcpSrvRunning::startDiscovery);
    connect(_leaseTimer, &QTimer::timeout, this, &IntfStaticDhcpSrvRunning::checkIpAddressDiscoverd);
}

IntfStaticDhcpSrvRunning::~IntfStaticDhcpSrvRunning()
{
    qCDebug(app_d).noquote() << logPrefix("~IntfStaticDhcpSrvRunning");
    // Covers a state destroyed without an exit; after onExit the pointer is already null.
    if (_msgDialog)
        _msgDialog->deleteLater();
}

QStringList IntfStaticDhcpSrvRunning::dhcpSrvIniLines()
{
    // The pool starts at .2 because .1 is the adapter's own address, which the server binds to.
    // Each key belongs to the section header above it, so the order matters.
    return {QStringLiteral("[SETTINGS]"),
            QStringLiteral("IPPOOL_1=169.254.1.2-254"),
            QStringLiteral("IPBIND_1=169.254.1.1"),
            QStringLiteral("AssociateBindsToPools=1"),
            QStringLiteral("Trace=1"),
            QStringLiteral("DeleteOnRelease=0"),
            QStringLiteral("ExpiredLeaseTimeout=3600"),
            QString(),
            QStringLiteral("[GENERAL]"),
            QStringLiteral("LEASETIME=86400"),
            QStringLiteral("NODETYPE=8"),
            QStringLiteral("SUBNETMASK=255.255.255.0"),
            QStringLiteral("NEXTSERVER=169.254.1.1"),
            QStringLiteral("ROUTER_0=0.0.0.0"),
            QString(),
            QStringLiteral("[DNS-SETTINGS]"),
            QStringLiteral("EnableDNS=0")};
}

void IntfStaticDhcpSrvRunning::onEntry(QEvent *)
{
    enterCommon(app_d());
    if (_mainWnd)
        _mainWnd->statusMessage(tr("Starting DHCP server."), false, true);
    _klnBp = nullptr;
    _discoverCount = 0;
    _leaseCheckCount = 0;
    _inState = true;
    if (!_session)
        return;

    AdapterSetup &setup = _session->adapterSetup;
    // Keeps the configuration of a first entry when a server of it still runs.
    setup.saveOriginalAdapterSettings();

    // Rewriting the file also drops the leases of an earlier run, so only new ones count.
    QFile ini(setup.dhcpSrvIniFile);
    if (!setup.dhcpSrvIniFile.isEmpty() && ini.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Text)) {
        // The stream lives only in this block, so its buffer is flushed before the file is closed,
        // and the file is complete before the server is started.
        QTextStream out(&ini);
        for (const QString &line : dhcpSrvIniLines())
            out << line << '\n';
    } else {
        qCWarning(app_d).noquote() << logPrefix("onEntry") << "cannot write" << setup.dhcpSrvIniFile;
    }
    ini.close();

    // Comes before the server start, since the server's file binds it to 169.254.1.1.
    setup.setAdapterStatic(false, false);
    if (QFileInfo(setup.dhcpSrvExe).isExecutable())
        setup.startDhcpServer();
    else
        qCWarning(app_d).noquote() << logPrefix("onEntry") << "DHCP server missing, not started:" << setup.dhcpSrvExe;

    // An endpoint the session already has is shared and outlives this state; one created here gets
    // this state as parent, which is how onExit tells them apart.
    _klnBp = _session->klnBp;
    if (!_klnBp) {
        if (ChosenAdapter *adapter = _session->adapter())
            _klnBp = _session->createEndpoint(adapter->adapterBroadcastAddr(), adapter->adapterIpAddress(), this);
        else
            qCWarning(app_d).noquote() << logPrefix("onEntry") << "no network interface chosen, no endpoint";
    }
    _discoveryTimer->start(TarnConfig::scaledMs(firstStepMs));
}

void IntfStaticDhcpSrvRunning::startDiscovery()
{
    qCDebug(app_d).noquote() << logPrefix("startDiscovery")
                             << "klnBp-ready=" << (_klnBp && _klnBp->socketsOk ? "true" : "false")
                             << "nwa Ip=" << (_session ? _session->adapterIpAddress() : QString());
    if (_discoverCount >= broadcastRounds) {
        // No unit answered: it may be waiting for an address, so watch the server's leases.
        const QString text = tr("Preparing the selected network interface for assigning ip addresses.")
                             + QStringLiteral("\n\n")
                             + tr("Restart the dialer when after some period (30s) NO address is assigned. ")
                             + QStringLiteral("\n");
        // The guarded pointer keeps a second notice from opening while one is still there.
        if (_mainWnd && !_msgDialog)
            _msgDialog = _mainWnd->openInfoWindow(text, 700, 100);
        if (_inState)
            _leaseTimer->start(TarnConfig::scaledMs(leaseCheckMs));
        return;
    }
    if (!_klnBp || !_session)
        return;
    // Waiting for the sockets does not use up a round: the count rises only after a broadcast.
    if (!_klnBp->socketsOk) {
        if (_mainWnd)
            _mainWnd->statusMessage(tr("STATIC network interface adapter. wait socket ready ... "), false, true);
        _discoveryTimer->start(TarnConfig::scaledMs(stepMs));
        return;
    }
    // Checked before each broadcast, so a dialer already listed ends the search without another
    // one.
    if (_session->dialerList.count() > 0) {
        if (_mainWnd)
            _mainWnd->statusMessage(tr("OK found dialer."), false, true);
        post(KlnViaDhcpDiscoverd, true);
        return;
    }
    _klnBp->broadcastDiscovery();
    ++_discoverCount;
    if (_mainWnd)
        _mainWnd->statusMessage(QStringLiteral("%1 (%2)")
                                    .arg(tr("STATIC network interface adapter. Search dialers ... "))
                                    .arg(_discoverCount),
                                false, true);
    _discoveryTimer->start(TarnConfig::scaledMs(stepMs));
}

void IntfStaticDhcpSrvRunning::checkIpAddressDiscoverd()
{
    ++_leaseCheckCount;
    QString text = QStringLiteral("%1 %2 x").arg(tr("Check for new assigned ip address.")).arg(_leaseCheckCount);
    QString leasedAddress;
    bool leased = false;
    QFile ini(_session ? _session->adapterSetup.dhcpSrvIniFile : QString());
    if (ini.exists() && ini.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&ini);
        while (!in.atEnd()) {
            // The file was truncated on entry and dhcpSrvIniLines holds no IPADDR= line, so a
            // match was written afterwards.
            const QString line = in.readLine();
            if (!line.contains(QLatin1String("IPADDR=")))
                continue;
            // The server records a lease as "...IPADDR=<address>"; the first one counts.
            leasedAddress = line.split(QLatin1Char('=')).value(1);
            text = tr("OK ip address assigned to dialer.");
            leased = true;
            break;
        }
    }
    if (leased)
        post(KlnViaDhcpDiscoverd, true);
    else if (_inState)
        _leaseTimer->start(TarnConfig::scaledMs(leaseCheckMs));
    // Without a lease the address is empty and the first status reads "Check for new assigned ip
    // address. 1 x ()".
    text += QStringLiteral(" (%1)").arg(leasedAddress);
    if (_mainWnd)
        _mainWnd->statusMessage(text, false, true);
}

bool IntfStaticDhcpSrvRunning::leaseWatchActive() const
{
    // Stays true between checks that found nothing, and turns false once a fired check has found a
    // lease.
    return _leaseTimer->isActive();
}

void IntfStaticDhcpSrvRunning::restartLeaseCheck()
{
    if (_inState)
        _leaseTimer->start(TarnConfig::scaledMs(leaseCheckMs));
}

void IntfStaticDhcpSrvRunning::onExit(QEvent *)
{
    // The server and the adapter's address stay until SelectNetworkInterface stops the server.
    _discoveryTimer->stop();
    _leaseTimer->stop();
    // The slots are public: a call after exit finds the flag down and arms no lease check.
    _inState = false;
    delete _msgDialog;
    exitCommon(app_d());
    if (_klnBp && _klnBp->parent() == this)
        delete _klnBp; // its destructor clears the session's klnBp
    _klnBp = nullptr;
}
