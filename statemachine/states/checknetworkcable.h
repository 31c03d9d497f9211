#pragma once
// Reads the chosen adapter's link as last refreshed and posts CableConnected or NoNetworkCable.
#include "statemachine/tarnstate.h"

class CheckNetworkCable : public TarnState
{
    Q_OBJECT

public:
    explicit CheckNetworkCable(QState *parent);
    ~CheckNetworkCable() override;

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;
};
