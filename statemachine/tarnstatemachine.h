#pragma once
// The state machine "TarnStMach" with the unit session and the desktop its states work on,
// and the builder of its whole state tree and transition table.
#include <QStateMachine>
#include <QString>

class QAbstractState;
class SessionUi;
class TarnEvent;
class UnitSession;

class TarnStateMachine : public QStateMachine
{
    Q_OBJECT

public:
    TarnStateMachine(UnitSession *session, SessionUi *ui, QObject *parent = nullptr);

    // Posts a TarnEvent (value 1) at normal priority; false when the machine is not running.
    bool postTarnEvent(const QString &name, bool trace, const QString &ipAddr = QString());
    // Posts the event at normal priority and takes it over; a machine that is not running
    // frees it at once and returns false.
    bool postTarnEvent(TarnEvent *event);

    UnitSession *const session;
    SessionUi *const ui;
};

// Adds a transition on the named event from source to target (null: no target); the
// source owns it.
void addTrans(QState *source, QAbstractState *target, QString name);

// Builds the machine with its 19 states and 43 transitions, registers it with the session
// (stateMachine and the event poster) and returns it, not yet started.
TarnStateMachine *createStateMachine(UnitSession *session, SessionUi *ui, QObject *parent);
