#pragma once
// Checks the login of the selected unit.
#include "statemachine/tarnstate.h"

class CheckLogin : public TarnState
{
    Q_OBJECT

public:
    explicit CheckLogin(QState *parent);

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;
};
