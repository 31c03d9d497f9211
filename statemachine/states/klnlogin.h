#pragma once
// The login to the selected unit: the parent of CheckLogin, LoginOtherUser and LoginTempPwd, so
// every way the login ends leaves from here.
#include "statemachine/tarnstate.h"

class KLN_Login : public TarnState
{
    Q_OBJECT

public:
    explicit KLN_Login(QState *parent);

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;
};
