#include "statemachine/states/setupbroadcastnetwork.h"

#include "frame/tarnconstants.h"

SetupBroadcastNetwork::SetupBroadcastNetwork(QState *parent)
    : TarnState(QStringLiteral("SetupBroadcastNetwork"), parent)
{
    qCDebug(app_d).noquote() << logPrefix("SetupBroadcastNetwork");
}

SetupBroadcastNetwork::~SetupBroadcastNetwork()
{
    qCDebug(app_d).noquote() << logPrefix("~SetupBroadcastNetwork");
}

void SetupBroadcastNetwork::onEntry(QEvent *)
{
    // activeState names the innermost state; a compound state leaves it to its children.
    enterCommon(app_d(), false);
}

void SetupBroadcastNetwork::onExit(QEvent *)
{
    exitCommon(app_d(), false);
}
