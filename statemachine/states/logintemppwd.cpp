#include "statemachine/states/logintemppwd.h"

#include "frame/tarnconstants.h"

LoginTempPwd::LoginTempPwd(QState *parent)
    : TarnState(QStringLiteral("LoginTempPwd"), parent)
{
}

void LoginTempPwd::onEntry(QEvent *)
{
    enterCommon(app_d());
}

void LoginTempPwd::onExit(QEvent *)
{
    exitCommon(app_d());
}
