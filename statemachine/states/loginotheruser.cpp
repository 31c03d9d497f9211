#include "statemachine/states/loginotheruser.h"

#include "frame/tarnconstants.h"

LoginOtherUser::LoginOtherUser(QState *parent)
    : TarnState(QStringLiteral("LoginOtherUser"), parent)
{
}

void LoginOtherUser::onEntry(QEvent *)
{
    enterCommon(app_d());
}

void LoginOtherUser::onExit(QEvent *)
{
    exitCommon(app_d());
}
