#pragma once
// Checks whether the selected unit needs a firmware update.
#include "statemachine/tarnstate.h"

class CheckSwUpdate : public TarnState
{
    Q_OBJECT

public:
    explicit CheckSwUpdate(QState *parent);

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;
};
