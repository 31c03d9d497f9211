#pragma once
// The compound state that groups the adapter checks; it leaves activeState to its children.
#include "statemachine/tarnstate.h"

class SetupBroadcastNetwork : public TarnState
{
    Q_OBJECT

public:
    explicit SetupBroadcastNetwork(QState *parent);
    ~SetupBroadcastNetwork() override;

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;
};
