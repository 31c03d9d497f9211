#pragma once
// Tells the user that the link is down and polls the adapter every second until it is up.
#include "statemachine/tarnstate.h"

#include <QPointer>

class QTimer;

class CableDisconnected : public TarnState
{
    Q_OBJECT

public:
    explicit CableDisconnected(QState *parent);
    ~CableDisconnected() override;

    // The poll runs only while the state is active (tests read it).
    bool isPolling() const;

public slots:
    void checkCable();

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;

private:
    // One timer for the state's life: stopping it on exit means no poll of an earlier
    // entry can post CableConnected into a later state.
    QTimer *_pollTimer = nullptr;
    QPointer<QObject> _msgDialog; // the notice while the link is down; parentless, owned here
};
