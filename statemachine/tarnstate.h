#pragma once
// The common shape of every state: the object name is the class name, and each entry
// takes the machine (_machine), the unit session (_session) and the desktop (_mainWnd).
// Entering sets the session's activeState and leaving clears it, unless the state opts out.
#include <QState>
#include <QString>

class QEvent;
class QLoggingCategory;
class SessionUi;
class TarnEvent;
class TarnStateMachine;
class UnitSession;

class TarnState : public QState
{
    Q_OBJECT

public:
    // The parent is a state of a TarnStateMachine (or, for a top-level state, the machine).
    TarnState(const QString &name, QState *parent);

    // The TarnEvent behind a triggering event, or null: the machine's start enters its
    // states with an event of its own, and signal transitions hand over wrapped events.
    static const TarnEvent *tarnEvent(const QEvent *event);

protected:
    // Logs the entry and fills _machine, _session and _mainWnd from the machine; with
    // tracksActive it sets the session's activeState to this state.
    void enterCommon(const QLoggingCategory &category, bool tracksActive = true);
    // Logs the exit; with tracksActive it clears the session's activeState.
    void exitCommon(const QLoggingCategory &category, bool tracksActive = true);
    // Posts a TarnEvent (value 1) to _machine; with ipAddr the event carries it.
    void post(const QString &name, bool trace, const QString &ipAddr = QString());
    void post(const QString &name, bool trace, const QLoggingCategory &category, const QString &ipAddr = QString());
    // "<object name>::<method>():"
    QString logPrefix(const char *method) const;

    TarnStateMachine *_machine = nullptr;
    UnitSession *_session = nullptr;
    SessionUi *_mainWnd = nullptr;
};
