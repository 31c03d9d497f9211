#pragma once
// The resting state in which Tarn waits for a unit to be selected.
#include "statemachine/tarnstate.h"

class WaitSelectKLN : public TarnState
{
    Q_OBJECT

public:
    explicit WaitSelectKLN(QState *parent);
    ~WaitSelectKLN() override;

public slots:
    void finishInitProgBar();

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;
};
