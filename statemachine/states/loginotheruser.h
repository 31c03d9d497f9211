#pragma once
// Another user is logged in to the unit.
#include "statemachine/tarnstate.h"

class LoginOtherUser : public TarnState
{
    Q_OBJECT

public:
    explicit LoginOtherUser(QState *parent);

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;
};
