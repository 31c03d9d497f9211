#pragma once
// Editing the settings of the selected unit.
#include "statemachine/tarnstate.h"

class KL_EditSettings : public TarnState
{
    Q_OBJECT

public:
    explicit KL_EditSettings(QState *parent);

signals:
    // The unit stopped answering; the session starts a new discovery.
    void sigKlDisconnected();

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;
};
