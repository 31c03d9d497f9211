#pragma once
// Prepares a unit with empty settings for programming.
#include "statemachine/tarnstate.h"

class KL_ProgInit : public TarnState
{
    Q_OBJECT

public:
    explicit KL_ProgInit(QState *parent);

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;
};
