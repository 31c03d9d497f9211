#pragma once
// The machine's initial state: waits until an adapter has been chosen, then stops a DHCP
// server of an earlier run and moves on to the network set-up.
#include "statemachine/tarnstate.h"

class SelectNetworkInterface : public TarnState
{
    Q_OBJECT

public:
    explicit SelectNetworkInterface(QState *parent);
    ~SelectNetworkInterface() override;

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;
};
