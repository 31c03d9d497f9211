/*
 * Fills the dialog from the stored settings and, on OK, checks the fields, hands the valid ones to
 * the window and collects them for one write to the shared store. The adapter goes through steps
 * whose order matters: fillAdapterList reads the list, matchSelectedAdapter turns the chosen name
 * into an index, and ipAddress reads the address at that index. Reading the list again drops the
 * index, so a new match must follow before an address can be had.
 */
#include "debugserver/options.h"

#include "debugserver/debugserverconstants.h"
#include "debugserver/forwarddestination.h"
#include "debugserver/portnumber.h"
#include "debugserver/sharedsettings.h"
#include "debugserver/vlkkldbgsrvmwnd.h"
#include "frame/settingsstore.h"
#include "frame/tarnconstants.h"
#include "platform/net/linuxnetadapterprovider.h"
#include "ui_options.h"

#include <QSettings>

Options::Options(QWidget *parent)
    : Options(nullptr, parent)
{
}

// A null provider is replaced by LinuxNetAdapterProvider, which is how the one-argument
// constructor comes to the system's adapters.
Options::Options(std::unique_ptr<NetAdapterProvider> adapterProvider, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::Options)
    , dbgSrvWindow(qobject_cast<VlkKlDbgSrvMwnd *>(parent))
    , provider(adapterProvider ? std::move(adapterProvider) : std::make_unique<LinuxNetAdapterProvider>())
{
    ui->setupUi(this);
    // Only logged: the dialog goes on without the window, and each later use tests the pointer.
    if (!dbgSrvWindow)
        qCCritical(opt_d) << prefix("Options") << "invalid main!";

    QSettings settings;
    ui->leCliServerPort->setText(settings.value(SetCliTcpListenPort).toString());
    ui->leDbgUdpServerPort->setText(settings.value(SetDbgUdpListenPort).toString());
    ui->leDbgTcpForwardDest->setText(settings.value(SetDbgTcpForwardDestination).toString());
    nwIntf = settings.value(SetDbgUdpListenAdapterIntf).toString();
    adapterName = settings.value(SetDbgUdpListenAdapterName).toString();

    // Comes after nwIntf is read, since that description selects the entry in the new list.
    fillAdapterList();
    // A stored adapter is resolved, and the window gets its ports, without the user
    // opening the dialog.
    if (!nwIntf.isEmpty())
        on_buttonBox_accepted();
}

Options::~Options()
{
    delete ui;
}

QString Options::prefix(const char *method) const
{
    return QStringLiteral("%1::%2():").arg(objectName(), QLatin1String(method));
}

void Options::fillAdapterList()
{
    adapters.clear();
    matchedAdapter = -1; // it pointed into the list read before
    QString error;
    // On a failed read the combo box keeps its former entries, although the match is already gone.
    if (!provider->readAdapters(&adapters, &error)) {
        qCCritical(opt_d) << prefix("fillAdapterList") << "Error! error=" << error;
        return;
    }
    ui->cmbDbgUdpListenIp->clear();
    // The system name travels as item data, so OK can match by name even where two adapters share
    // a description.
    for (const NetAdapter &adapter : adapters)
        ui->cmbDbgUdpListenIp->addItem(adapter.description, adapter.name);
    if (!nwIntf.isEmpty()) {
        const int index = ui->cmbDbgUdpListenIp->findText(nwIntf, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            ui->cmbDbgUdpListenIp->setCurrentIndex(index);
    }
}

void Options::matchSelectedAdapter()
{
    // Reset first, so that a search without a hit leaves -1 and ipAddress returns empty text
    // rather than the address of an earlier choice.
    matchedAdapter = -1;
    for (int i = 0; i < adapters.size(); ++i) {
        if (adapters.at(i).name == adapterName) {
            matchedAdapter = i;
            break;
        }
    }
    if (matchedAdapter < 0)
        qCCritical(opt_d) << prefix("matchSelectedAdapter") << "Error! selected adapter not found, name="
                          << adapterName;
}

QString Options::ipAddress()
{
    if (matchedAdapter < 0 || matchedAdapter >= adapters.size()) {
        qCCritical(opt_d) << prefix("ipAddress") << "Error! adapter info empty";
        return QString();
    }
    QString ip = adapters.at(matchedAdapter).ipAddress;
    if (ip.isEmpty())
        ip = QStringLiteral("0.0.0.0");
    qCDebug(opt_l) << prefix("ipAddress") << "ip=" << ip << "this=" << static_cast<void *>(this);
    return ip;
}

// On refusal neither *port nor store is touched, so the caller must test the result before it uses
// the port. For example " 8080 " is stored as "8080" and gives 8080, while "70000" is refused and
// the edit returns to its stored text.
bool Options::takePort(QLineEdit *edit, const QString &key, quint16 *port, QVariantMap *store)
{
    bool ok = false;
    const quint16 value = portFromText(edit->text(), &ok);
    if (!ok) {
        qCCritical(opt_d) << prefix("on_buttonBox_accepted") << "Invalid port number:" << edit->text();
        edit->setText(QSettings().value(key).toString());
        return false;
    }
    // The text is stored, not the number, so an emptied field stays empty instead of coming back
    // as "0".
    store->insert(key, edit->text().trimmed());
    *port = value;
    return true;
}

// Each field is taken on its own: a refused one has no key in the map and keeps its stored value,
// while the others still take effect. The constructor calls this too, so it must work before the
// dialog is shown.
void Options::on_buttonBox_accepted()
{
    qCDebug(opt_d) << prefix("on_buttonBox_accepted");
    QVariantMap store;

    quint16 port = 0;
    // takePort stands before the window test because it also fills the map; the other way round,
    // nothing would be stored without a window.
    if (takePort(ui->leCliServerPort, SetCliTcpListenPort, &port, &store) && dbgSrvWindow)
        dbgSrvWindow->setCliTcpListenPort(port);
    if (takePort(ui->leDbgUdpServerPort, SetDbgUdpListenPort, &port, &store) && dbgSrvWindow)
        dbgSrvWindow->setDbgUdpListenPort(port);

    bool ok = false;
    const QHostAddress destination = forwardDestinationFromText(ui->leDbgTcpForwardDest->text(), &ok);
    if (ok) {
        store.insert(SetDbgTcpForwardDestination, ui->leDbgTcpForwardDest->text().trimmed());
        if (dbgSrvWindow)
            dbgSrvWindow->setDbgTcpForwardDestination(destination);
    } else {
        qCCritical(opt_d) << prefix("on_buttonBox_accepted") << "Invalid forward destination:"
                          << ui->leDbgTcpForwardDest->text();
        ui->leDbgTcpForwardDest->setText(QSettings().value(SetDbgTcpForwardDestination).toString());
    }

    nwIntf = ui->cmbDbgUdpListenIp->currentText();
    adapterName = ui->cmbDbgUdpListenIp->currentData().toString();
    // Searches for adapterName, so the name has to be taken from the combo box first.
    matchSelectedAdapter();
    store.insert(SetDbgUdpListenAdapterIntf, nwIntf);
    store.insert(SetDbgUdpListenAdapterName, adapterName);
    // The window has its new values by now; a failed write leaves them in use there and the old
    // ones in the store.
    if (!writeSharedSettings(store))
        qCCritical(opt_d) << prefix("on_buttonBox_accepted") << "Error! cannot write the shared settings:"
                          << SettingsStore::filePath();

    // ipAddress is called inside the log statement, so it runs here only when debug output for
    // opt_d is enabled.
    qCDebug(opt_d) << prefix("on_buttonBox_accepted") << "nwIntf=" << nwIntf << "name=" << adapterName
                   << "IP addr=" << ipAddress();
}
