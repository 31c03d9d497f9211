/*
 * Keeps a user's choice of network adapter matched to what the system reports and watches its
 * link. One read by the provider goes into two lists, one behind the list box and the address
 * getters, one behind the link state, and the chosen entry of each is a copy found by system name.
 * A single-shot timer drives the cycle: each refresh stops it, reads, checks the link and starts
 * it again. A pick in the list box halts that cycle through userChoosing until the button box
 * accepts or rejects it. Accepting resolves the entry in the lists already read, stores it and
 * signals a change.
 */
#include "desktop/selectnetworkdlg.h"

#include "ui_selectnetworkdlg.h"

#include "desktop/messagebox.h"
#include "frame/storedchoice.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "platform/net/linuxnetadapterprovider.h"

#include <QSettings>
#include <QTimer>

namespace {

// Time from the end of one refresh to the next timed read, in milliseconds, before
// TarnConfig::scaledMs() is applied.
constexpr int cableWatchMs = 5000;

QString hardwareAddressText(const QString &address)
{
    // Printed like "00-1A-2B-3C-4D-5E".
    return address.toUpper().replace(QLatin1Char(':'), QLatin1Char('-'));
}

// The log shows the words "true" and "false", not yes and no.
QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A log message is one line: the dump goes line by line.
void logDump(const QString &prefix, const QString &dump)
{
    // Skipping empty parts drops the end of a dump's last "\n" and the blank line after each
    // address entry, so no log message holds a bare prefix.
    for (const QString &line : dump.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        qCDebug(app_d).noquote() << prefix << line;
}

} // namespace

SelectNetworkDlg::SelectNetworkDlg(QWidget *parent)
    : SelectNetworkDlg(std::make_unique<LinuxNetAdapterProvider>(), parent)
{
}

// A null provider is replaced by the system's own, so the other methods use provider without a
// check.
SelectNetworkDlg::SelectNetworkDlg(std::unique_ptr<NetAdapterProvider> adapterProvider, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::SelectNetworkDlg)
    , provider(adapterProvider ? std::move(adapterProvider) : std::make_unique<LinuxNetAdapterProvider>())
{
    construct();
}

void SelectNetworkDlg::construct()
{
    ui->setupUi(this);
    // logPrefix() reads the object name, so it is set before the first log line.
    setObjectName(QStringLiteral("SelectNetworkDlg"));
    qCDebug(app_d).noquote() << logPrefix("SelectNetworkDlg");

    // Both values are empty when no choice was saved. The description selects the list box entry;
    // the name finds the adapter in the lists.
    QSettings settings;
    nwIntf = settings.value(SelectedNetworkAdapterDescription, QString()).toString();
    nwIntfName = settings.value(SelectedNetworkAdapterName, QString()).toString();

    cableTimer = new QTimer(this);
    // Single-shot, because each refresh starts the next wait itself: a slow read delays the next
    // one instead of having timeouts pile up behind it.
    cableTimer->setSingleShot(true);
    // A coarse timer may fire up to 5 % late; a lost link is to be reported within 5 s.
    cableTimer->setTimerType(Qt::PreciseTimer);
    connect(cableTimer, &QTimer::timeout, this, &SelectNetworkDlg::checkCableConnectedTo);

    // Must come before the accept below, which reads the list box this call fills. No entry is
    // chosen yet, so even without force the saved name is looked up.
    refreshAdapters(false);

    // Takes the list box's current entry: the saved adapter when it is still present,
    // else the first listed one, which is then saved in its place.
    if (!nwIntf.isEmpty())
        on_buttonBox_accepted();
}

SelectNetworkDlg::~SelectNetworkDlg()
{
    qCDebug(app_d).noquote() << logPrefix("~SelectNetworkDlg");
    cableTimer->stop();
    // Frees only the struct of pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

QString SelectNetworkDlg::logPrefix(const char *method) const
{
    return QStringLiteral("%1::%2():").arg(objectName(), QLatin1String(method));
}

void SelectNetworkDlg::logAdapterInfoEmpty() const
{
    qCCritical(app_d) << "Error! adapter info empty";
}

void SelectNetworkDlg::startCableTimer()
{
    cableTimer->start(TarnConfig::scaledMs(cableWatchMs));
}

QString SelectNetworkDlg::ipAddress()
{
    if (!chosenAdapterInfo) {
        logAdapterInfoEmpty();
        return QString();
    }
    const QString ip = chosenAdapterInfo->ipAddress;
    qCDebug(app_l) << "ipAddress" << "ip=" << ip << "this=" << this;
    return ip;
}

bool SelectNetworkDlg::isDhcpEnabled()
{
    if (!chosenAdapterInfo) {
        logAdapterInfoEmpty();
        // The same answer as for an adapter with a fixed address; only the log tells the two
        // apart.
        return false;
    }
    return chosenAdapterInfo->dhcpEnabled;
}

QString SelectNetworkDlg::gatewayAddress()
{
    if (!chosenAdapterInfo) {
        logAdapterInfoEmpty();
        return QString();
    }
    return chosenAdapterInfo->gateway;
}

bool SelectNetworkDlg::isCableConnected()
{
    // With no adapter chosen there is no link to lose: the answer is true, and a refresh then
    // sends no selNwCableDisconnected().
    if (!chosenAdapterInfo) {
        logAdapterInfoEmpty();
        return true;
    }
    // Without a link-state entry nothing says the link is down, so it is not reported.
    if (!chosenAdapterAddresses)
        return true;
    // Linux reports a stacked adapter (VLAN, veth, bridge port) without carrier as
    // "lower layer down" where a plain one is "down": both have lost their link.
    const NetOperStatus status = chosenAdapterAddresses->operStatus;
    // Any status other than these two counts as connected.
    return status != NetOperStatus::Down && status != NetOperStatus::LowerLayerDown;
}

// A refresh refills the list box and selects nwIntf again, which would discard an entry the user
// has picked but not yet accepted.
void SelectNetworkDlg::refreshIfIdle(bool force)
{
    if (userChoosing)
        return;
    refreshAdapters(force);
}

void SelectNetworkDlg::refreshAdapters(bool force)
{
    cableTimer->stop();
    // Both lists are filled from this one read, so addresses and link state describe the same
    // moment.
    const AdapterRead read = readAdapters();
    applyAdapterInfo(read, false);
    applyAdapterAddresses(read, false);
    // Without force, the chosen entries have already been updated by followChosen(), and an
    // adapter missing from the new lists keeps its earlier copy. With force, the lookup by name
    // finds no such adapter and the entries become empty.
    if (force || !chosenAdapterAddresses)
        setCurrentInterface();
    // Sent at each refresh while the link is down, not just when it goes down, so a receiver must
    // cope with repeats.
    if (!isCableConnected())
        emit selNwCableDisconnected();
    // Started last, so the wait begins after the directly connected slots of the signal have
    // returned.
    startCableTimer();
}

void SelectNetworkDlg::checkCableConnectedTo()
{
    // Returns without starting the timer; on_buttonBox_accepted() or on_buttonBox_rejected()
    // starts it when the choice ends.
    if (userChoosing)
        return;
    refreshAdapters(true);
}

// The result points into the list passed in and is valid only until that list changes, so callers
// copy the entry. It is null when no name matches exactly.
const NetAdapter *SelectNetworkDlg::findByName(const QVector<NetAdapter> &list, const QString &name)
{
    for (const NetAdapter &adapter : list) {
        if (adapter.name == name)
            return &adapter;
    }
    return nullptr;
}

void SelectNetworkDlg::followChosen(const QVector<NetAdapter> &list, std::optional<NetAdapter> &chosen)
{
    // A chosen entry follows its adapter into the new list. When the adapter is missing
    // from it, the copy of the previous read stays until the choice is resolved again.
    if (!chosen)
        return;
    if (const NetAdapter *current = findByName(list, chosen->name))
        chosen = *current;
}

// Looks nwIntfName up in both lists as last read, without reading again, so the name and the lists
// must be current before the call.
void SelectNetworkDlg::setCurrentInterface()
{
    const NetAdapter *info = findByName(adapterInfoList, nwIntfName);
    const NetAdapter *addresses = findByName(adapterAddressesList, nwIntfName);
    chosenAdapterInfo = info ? std::optional<NetAdapter>(*info) : std::nullopt;
    chosenAdapterAddresses = addresses ? std::optional<NetAdapter>(*addresses) : std::nullopt;
    if (!info || !addresses) {
        qCCritical(app_d).noquote() << "Error! selected adapters, addrAd="
                                    << (addresses ? addresses->name : QStringLiteral("null"))
                                    << "infoAd=" << (info ? info->name : QStringLiteral("null"));
    }
    // An adapter missing only from the address list still updates the fields below. Without an
    // info entry they keep their earlier values.
    if (!info)
        return;
    networkInterface = provider->networkInterface(nwIntfName);
    // The broadcast address of the IPv4 entry whose address ipAddress() answers.
    broadcastAddr = info->broadcast;
    netShName = info->friendlyName;
    if (app_l().isDebugEnabled()) {
        qCDebug(app_l).noquote() << logPrefix("setCurrentInterface") << "netShName=" << netShName
                                 << "dhcp=" << yesNo(isDhcpEnabled()) << "ip=" << ipAddress()
                                 << "gateway=" << gatewayAddress() << "bca=" << broadcastAddr;
    }
}

SelectNetworkDlg::AdapterRead SelectNetworkDlg::readAdapters() const
{
    AdapterRead read;
    read.ok = provider->readAdapters(&read.adapters, &read.error);
    return read;
}

void SelectNetworkDlg::setWinApiAdapterInfo(bool print)
{
    applyAdapterInfo(readAdapters(), print);
}

void SelectNetworkDlg::setWinApiAdapterAddresses(bool print)
{
    applyAdapterAddresses(readAdapters(), print);
}

void SelectNetworkDlg::applyAdapterInfo(const AdapterRead &read, bool print)
{
    // The log names the public method, also when refreshAdapters() led here.
    qCDebug(app_d).noquote() << logPrefix("setWinApiAdapterInfo");
    QString dump;
    if (!read.ok) {
        // A failed read empties the list but leaves the list box and the chosen copy as they were;
        // the copy goes only when setCurrentInterface() next runs.
        adapterInfoList.clear();
        qCCritical(app_d).noquote() << "Error! error=" << read.error;
        dump = QStringLiteral("Reading the adapters failed with error: %1\n").arg(read.error);
    } else {
        adapterInfoList = read.adapters;
        followChosen(adapterInfoList, chosenAdapterInfo);

        // Refilling changes the current index but does not count as a user's pick: Qt sends
        // activated() only on user action, so userChoosing stays as it is.
        ui->cmbNetworkIntf->clear();
        // The description is what the user sees; the system name travels as the item's data, and
        // on_buttonBox_accepted() reads it back from there.
        for (const NetAdapter &adapter : qAsConst(adapterInfoList))
            ui->cmbNetworkIntf->addItem(adapter.description, adapter.name);
        // The first item added to an empty box becomes current, and it stays so when no item has
        // the saved description.
        if (!nwIntf.isEmpty())
            ui->cmbNetworkIntf->setCurrentText(nwIntf);

        const QString separator = QString(39, QLatin1Char('-')) + QLatin1Char('\n');
        // The box was filled in list order, so i is also the row in the list box.
        for (int i = 0; i < adapterInfoList.size(); ++i) {
            const NetAdapter &a = adapterInfoList.at(i);
            dump += QStringLiteral("\tComboIndex: \t%1\n").arg(i);
            dump += QStringLiteral("\tAdapter Name: \t%1\n").arg(a.name);
            dump += QStringLiteral("\tAdapter Desc: \t%1\n").arg(a.description);
            dump += QStringLiteral("\tAdapter Addr: \t%1\n").arg(hardwareAddressText(a.hardwareAddress));
            dump += QStringLiteral("\tIndex: \t%1\n").arg(a.index);
            dump += QStringLiteral("\tType: \t%1\n").arg(adapterTypeText(a.type));
            dump += QStringLiteral("\tIP Address: \t%1\n").arg(a.ipAddress);
            dump += QStringLiteral("\tIP Mask: \t%1\n").arg(a.netmask);
            dump += QStringLiteral("\tGateway: \t%1\n").arg(a.gateway);
            dump += a.dhcpEnabled ? QStringLiteral("\tDHCP Enabled: Yes\n") : QStringLiteral("\tDHCP Enabled: No\n");
            dump += separator;
        }
    }
    if (print && app_d().isDebugEnabled())
        logDump(logPrefix("setWinApiAdapterInfo"), dump);
}

void SelectNetworkDlg::applyAdapterAddresses(const AdapterRead &read, bool print)
{
    qCDebug(app_d).noquote() << logPrefix("setWinApiAdapterAddresses");
    QString dump;
    if (!read.ok) {
        adapterAddressesList.clear();
        qCCritical(app_d).noquote() << "Error! error=" << read.error;
        dump = QStringLiteral("Reading the adapter addresses failed with error: %1\n").arg(read.error);
    } else {
        adapterAddressesList = read.adapters;
        // Here the link state that isCableConnected() reads is brought up to date.
        followChosen(adapterAddressesList, chosenAdapterAddresses);
        for (const NetAdapter &a : qAsConst(adapterAddressesList)) {
            dump += QStringLiteral("\tIfIndex (IPv4 interface): %1\n").arg(a.index);
            dump += QStringLiteral("\tAdapter name: %1\n").arg(a.name);
            dump += QStringLiteral("\tNumber of Unicast Addresses: %1\n").arg(a.addressCount);
            dump += QStringLiteral("\tDescription: %1\n").arg(a.description);
            dump += QStringLiteral("\tFriendly name: %1\n").arg(a.friendlyName);
            dump += QStringLiteral("\tPhysical address: %1\n").arg(hardwareAddressText(a.hardwareAddress));
            // Printed in base 16: flags of 4099 give "0x1003".
            dump += QStringLiteral("\tFlags: 0x%1\n").arg(static_cast<uint>(a.flags), 0, 16);
            dump += QStringLiteral("\tMtu: %1\n").arg(a.mtu);
            dump += QStringLiteral("\tIfType: %1\n").arg(adapterTypeText(a.type));
            dump += QStringLiteral("\tOperStatus: %1\n\n").arg(operStatusText(a.operStatus));
        }
    }
    if (print && app_d().isDebugEnabled())
        logDump(logPrefix("setWinApiAdapterAddresses"), dump);
}

// More than a printout: even with debug logging off it reads the adapters twice, replaces both
// lists and refills the list box. The two lists come from separate reads here and may differ.
void SelectNetworkDlg::printNwIntf()
{
    qCDebug(app_d).noquote() << logPrefix("printNwIntf");
    const bool print = app_d().isDebugEnabled();
    if (print) {
        qCDebug(app_d) << ">>>>>>>>>>";
        for (const QNetworkInterface &ni : QNetworkInterface::allInterfaces()) {
            const QNetworkInterface::InterfaceFlags flags = ni.flags();
            qCDebug(app_d).noquote() << "ni: " << ni.humanReadableName();
            qCDebug(app_d).noquote() << "canBroadcast=" << yesNo(flags & QNetworkInterface::CanBroadcast)
                                     << "canMulticast=" << yesNo(flags & QNetworkInterface::CanMulticast)
                                     << "isUp=" << yesNo(flags & QNetworkInterface::IsUp)
                                     << "isRunning=" << yesNo(flags & QNetworkInterface::IsRunning)
                                     << "hwAddr=" << ni.hardwareAddress();
            qCDebug(app_d).noquote() << "name=" << ni.name();
            qCDebug(app_d).noquote() << "valid=" << yesNo(ni.isValid());
            for (const QNetworkAddressEntry &entry : ni.addressEntries()) {
                qCDebug(app_d).noquote() << "broadcast addr=" << entry.broadcast().toString()
                                         << "netmask addr=" << entry.netmask().toString()
                                         << "ip addr=" << entry.ip().toString();
            }
        }
        qCDebug(app_d) << ">>>>>>>>>>";
    }
    setWinApiAdapterInfo(true);
    if (print)
        qCDebug(app_d) << ">>>>>>>>>>";
    setWinApiAdapterAddresses(true);
    if (print)
        qCDebug(app_d) << "<<<<<<<<<<<<";
}

// Runs for the button box and also from construct(), where it confirms or replaces the saved
// adapter.
void SelectNetworkDlg::on_buttonBox_accepted()
{
    qCDebug(app_d).noquote() << logPrefix("on_buttonBox_accepted");
    cableTimer->stop();
    const QString chosen = ui->cmbNetworkIntf->currentText();
    // Compared before nwIntf is overwritten on the next line; afterwards the two would always be
    // equal.
    const bool unchanged = chosen == nwIntf;
    nwIntf = chosen;
    nwIntfName = ui->cmbNetworkIntf->currentData().toString();
    // Needs the new nwIntfName, and must precede the signal below so that its receivers read the
    // new adapter's addresses.
    setCurrentInterface();

    const QString why =
        StoredChoice::store({{SelectedNetworkAdapterDescription, nwIntf}, {SelectedNetworkAdapterName, nwIntfName}});
    // An empty text means the choice was stored. Otherwise the user is warned, but the new adapter
    // is already in force in this dialog and stays so.
    if (!why.isEmpty()) {
        const QString text = StoredChoice::notKeptText(tr("The network adapter %1").arg(nwIntf), why);
        qCWarning(app_d).noquote() << logPrefix("on_buttonBox_accepted") << text;
        TarnMessageBox::show({TarnMessageBox::Kind::Warning, this, windowTitle(), text, QMessageBox::Ok});
    }

    qCDebug(app_d).noquote() << logPrefix("on_buttonBox_accepted") << "nwIntf=" << nwIntf << "name=" << nwIntfName
                             << "broadcastAddr=" << broadcastAddr;
    if (!unchanged)
        emit selNwInterfaceChanged();
    startCableTimer();
    userChoosing = false;
}

// Leaves nwIntf and the chosen entries untouched. The list box may still show the rejected pick
// until the next refresh selects nwIntf again.
void SelectNetworkDlg::on_buttonBox_rejected()
{
    qCDebug(app_d).noquote() << logPrefix("on_buttonBox_rejected");
    startCableTimer();
    userChoosing = false;
}

void SelectNetworkDlg::on_cmbNetworkIntf_activated(int)
{
}

void SelectNetworkDlg::on_cmbNetworkIntf_currentIndexChanged(int)
{
}

// Only marks that a choice is under way; the picked adapter takes effect in
// on_buttonBox_accepted(). Stopping the timer keeps a timed refresh from resetting the list box
// meanwhile.
void SelectNetworkDlg::on_cmbNetworkIntf_activated(const QString &text)
{
    qCDebug(app_d).noquote() << logPrefix("on_cmbNetworkIntf_activated") << "str=" << text;
    cableTimer->stop();
    userChoosing = true;
}
