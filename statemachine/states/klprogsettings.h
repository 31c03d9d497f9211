#pragma once
// Programs settings into the selected unit.
#include "statemachine/tarnstate.h"

class KL_ProgSettings : public TarnState
{
    Q_OBJECT

public:
    explicit KL_ProgSettings(QState *parent);

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;
};
