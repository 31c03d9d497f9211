#include "statemachine/states/klnlogin.h"

#include "frame/tarnconstants.h"

KLN_Login::KLN_Login(QState *parent)
    : TarnState(QStringLiteral("KLN_Login"), parent)
{
}

void KLN_Login::onEntry(QEvent *)
{
    enterCommon(app_d());
}

void KLN_Login::onExit(QEvent *)
{
    exitCommon(app_d());
}
