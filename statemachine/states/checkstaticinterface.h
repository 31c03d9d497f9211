#pragma once
// DHCP adapter: moves on at once. Static adapter: broadcasts a discovery every 3 s (the
// first step 1 s after entry) until the unit list holds a unit.
#include "statemachine/tarnstate.h"

class KlnBp;
class QTimer;

class CheckStaticInterface : public TarnState
{
    Q_OBJECT

public:
    explicit CheckStaticInterface(QState *parent);
    ~CheckStaticInterface() override;

    KlnBp *endpoint() const { return _klnBp; }

public slots:
    void startDiscovery();

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;

private:
    KlnBp *_klnBp = nullptr;
    QTimer *_stepTimer = nullptr;
};
