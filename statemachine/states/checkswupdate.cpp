#include "statemachine/states/checkswupdate.h"

#include "frame/tarnconstants.h"
#include "statemachine/tarnevent.h"

CheckSwUpdate::CheckSwUpdate(QState *parent)
    : TarnState(QStringLiteral("CheckSwUpdate"), parent)
{
}

void CheckSwUpdate::onEntry(QEvent *event)
{
    enterCommon(cswupd_d());
    // The firmware check takes this place once it exists; until then every unit counts
    // as up to date.
    const TarnEvent *trigger = tarnEvent(event);
    post(NoSwUpdate, true, cswupd_d(), trigger ? trigger->_ipAddr : QString());
}

void CheckSwUpdate::onExit(QEvent *)
{
    exitCommon(cswupd_d());
}
