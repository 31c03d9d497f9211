#include "statemachine/states/selectnetworkinterface.h"

#include "frame/tarnconstants.h"
#include "session/chosenadapter.h"
#include "session/unitsession.h"

SelectNetworkInterface::SelectNetworkInterface(QState *parent)
    : TarnState(QStringLiteral("SelectNetworkInterface"), parent)
{
    qCDebug(app_d).noquote() << logPrefix("SelectNetworkInterface");
}

SelectNetworkInterface::~SelectNetworkInterface()
{
    qCDebug(app_d).noquote() << logPrefix("~SelectNetworkInterface");
}

void SelectNetworkInterface::onEntry(QEvent *)
{
    enterCommon(app_d());
    if (!_session)
        return;
    // The start-up progress object's step does nothing, so nothing is called for it.
    const ChosenAdapter *adapter = _session->adapter();
    if (!adapter || adapter->adapterDescription().isEmpty()) {
        // No adapter chosen yet: accepting one posts NewNwIntfAccepted, which enters us again.
        qCDebug(app_d).noquote() << logPrefix("onEntry") << "no network interface chosen, waiting";
        return;
    }
    // A DHCP server of an earlier course would keep the adapter at 169.254.1.1.
    _session->adapterSetup.stopDhcpServer();
    post(SelectNwDone, true);
}

void SelectNetworkInterface::onExit(QEvent *)
{
    exitCommon(app_d());
}
