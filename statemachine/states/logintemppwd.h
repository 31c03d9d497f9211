#pragma once
// The login with a temporary code.
#include "statemachine/tarnstate.h"

class LoginTempPwd : public TarnState
{
    Q_OBJECT

public:
    explicit LoginTempPwd(QState *parent);

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;
};
