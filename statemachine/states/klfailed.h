#pragma once
// Where the machine rests after a unit with a corrupt flash was selected; only a new
// adapter or a lost link leaves it (through DiscoverKLNs).
#include "statemachine/tarnstate.h"

class KL_Failed : public TarnState
{
    Q_OBJECT

public:
    explicit KL_Failed(QState *parent);
    ~KL_Failed() override;

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;
};
