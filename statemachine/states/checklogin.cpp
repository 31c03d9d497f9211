#include "statemachine/states/checklogin.h"

#include "frame/tarnconstants.h"

CheckLogin::CheckLogin(QState *parent)
    : TarnState(QStringLiteral("CheckLogin"), parent)
{
}

void CheckLogin::onEntry(QEvent *)
{
    enterCommon(app_d());
}

void CheckLogin::onExit(QEvent *)
{
    exitCommon(app_d());
}
