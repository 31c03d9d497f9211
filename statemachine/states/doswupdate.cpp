#include "statemachine/states/doswupdate.h"

#include "frame/tarnconstants.h"

DoSwUpdate::DoSwUpdate(QState *parent)
    : TarnState(QStringLiteral("DoSwUpdate"), parent)
{
}

void DoSwUpdate::onEntry(QEvent *)
{
    enterCommon(doupd_d());
}

void DoSwUpdate::onExit(QEvent *)
{
    exitCommon(doupd_d());
}
