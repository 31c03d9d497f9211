#pragma once
// Loads a firmware image into the selected unit.
#include "statemachine/tarnstate.h"

class DoSwUpdate : public TarnState
{
    Q_OBJECT

public:
    explicit DoSwUpdate(QState *parent);

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;
};
