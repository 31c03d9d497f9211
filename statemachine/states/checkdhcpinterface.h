#pragma once
// DHCP adapter: takes the gateway as reachable and moves on to discovery at once.
#include "statemachine/tarnstate.h"

class ProcessRunner;

class CheckDhcpInterface : public TarnState
{
    Q_OBJECT

public:
    explicit CheckDhcpInterface(QState *parent);
    ~CheckDhcpInterface() override;

    // Three pings of the gateway, each answered within 1 s; false also when ping is missing.
    bool pingGateway(const QString &gateway);
    // Not owned; null restores the system runner.
    void setProcessRunner(ProcessRunner *runner);

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;

private:
    ProcessRunner *_runner = nullptr;
};
