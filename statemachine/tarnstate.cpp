/*
 * Gives the states their shared logging, their links to machine, session and desktop, and their
 * way to post events. enterCommon fills the links, so it must run before a state uses them; until
 * the first entry _machine is null and post drops its event.
 */
#include "statemachine/tarnstate.h"

#include "frame/tarnconstants.h"
#include "session/unitsession.h"
#include "statemachine/tarnevent.h"
#include "statemachine/tarnstatemachine.h"

#include <QLoggingCategory>

TarnState::TarnState(const QString &name, QState *parent)
    : QState(parent)
{
    setObjectName(name);
}

const TarnEvent *TarnState::tarnEvent(const QEvent *event)
{
    if (!event || event->type() != TarnEvent::eventType)
        return nullptr;
    // The type check above is all that backs this cast, so no other event class may use this type.
    return static_cast<const TarnEvent *>(event);
}

void TarnState::enterCommon(const QLoggingCategory &category, bool tracksActive)
{
    qCDebug(category).noquote() << logPrefix("onEntry");
    // Under a machine of another class the cast gives null, and all three links become null with
    // it.
    _machine = qobject_cast<TarnStateMachine *>(machine());
    _session = _machine ? _machine->session : nullptr;
    _mainWnd = _machine ? _machine->ui : nullptr;
    if (tracksActive && _session)
        _session->activeState = this;
}

void TarnState::exitCommon(const QLoggingCategory &category, bool tracksActive)
{
    qCDebug(category).noquote() << logPrefix("onExit");
    // Exits run before entries, so activeState names the innermost state again once the
    // transition is complete.
    if (tracksActive && _session)
        _session->activeState = nullptr;
}

void TarnState::post(const QString &name, bool trace, const QString &ipAddr)
{
    post(name, trace, app_d(), ipAddr);
}

void TarnState::post(const QString &name, bool trace, const QLoggingCategory &category, const QString &ipAddr)
{
    if (!_machine)
        return;
    auto *event = new TarnEvent(name, 1, trace, category);
    event->_ipAddr = ipAddr;
    _machine->postTarnEvent(event);
}

QString TarnState::logPrefix(const char *method) const
{
    return QStringLiteral("%1::%2():").arg(objectName(), QLatin1String(method));
}
