/*
 * Decides once on each entry, from the link state held by the session's adapter, which of two
 * events to post; it neither waits nor polls here, so a later cable change is not seen by this
 * check until the state is entered again.
 */
#include "statemachine/states/checknetworkcable.h"

#include "frame/tarnconstants.h"
#include "session/chosenadapter.h"
#include "session/unitsession.h"

CheckNetworkCable::CheckNetworkCable(QState *parent)
    : TarnState(QStringLiteral("CheckNetworkCable"), parent)
{
    qCDebug(app_d).noquote() << logPrefix("CheckNetworkCable");
}

CheckNetworkCable::~CheckNetworkCable()
{
    qCDebug(app_d).noquote() << logPrefix("~CheckNetworkCable");
}

void CheckNetworkCable::onEntry(QEvent *)
{
    enterCommon(app_d());
    // The adapter as last refreshed; without an adapter there is no link to use.
    ChosenAdapter *adapter = _session ? _session->adapter() : nullptr;
    // A missing session leaves the pointer null as well, and the null test short-circuits before
    // the call, so both cases end in NoNetworkCable.
    if (adapter && adapter->adapterCableConnected())
        post(CableConnected, true);
    else
        post(NoNetworkCable, false);
}

void CheckNetworkCable::onExit(QEvent *)
{
    exitCommon(app_d());
}
