#include "web/heldanswer.h"

#include "endpoint/klnbp.h"
#include "session/unitsession.h"

#include <QAbstractState>
#include <QCoreApplication>
#include <QEvent>
#include <QStateMachine>

HeldAnswer::HeldAnswer(std::function<bool()> attemptNow, std::function<void()> giveUpNow,
                       std::function<bool()> goneNow, int limitMs, QObject *parent)
    : QObject(parent)
    , attempt(std::move(attemptNow))
    , giveUp(std::move(giveUpNow))
    , gone(std::move(goneNow))
{
    limit.setSingleShot(true);
    // A coarse timer may end the wait up to 5 % early: the answer is held as long as said.
    limit.setTimerType(Qt::PreciseTimer);
    connect(&limit, &QTimer::timeout, this, &HeldAnswer::expired);
    limit.start(limitMs);
    // A change that no signal tells of is still seen, late; the tick too tries only behind
    // what the state machine was posted (a timer may fall due before those events are taken).
    fallback.setInterval(fallbackMs);
    connect(&fallback, &QTimer::timeout, this, &HeldAnswer::wake);
    fallback.start();
}

void HeldAnswer::watch(UnitSession &session)
{
    // Connections to this object end with it.
    const auto wakeMe = [this] { wake(); };
    if (KlnBp *endpoint = session.klnBp) {
        connect(endpoint, &KlnBp::sigSettingsDataRcvd, this, wakeMe);
        connect(endpoint, &KlnBp::sigResponseRcvd, this, wakeMe);
        connect(endpoint, &KlnBp::sigUpdateDataRcvd, this, wakeMe);
        connect(endpoint, &KlnBp::sigDialerDiscovered, this, wakeMe);
        connect(endpoint, &KlnBp::sigBroadcastDiscoverDone, this, wakeMe);
    }
    connect(&session, &UnitSession::dialersCleared, this, wakeMe);
    connect(&session, &UnitSession::unitSelectionChanged, this, wakeMe);
    connect(&session, &UnitSession::claimSettled, this, wakeMe);
    connect(&session, &UnitSession::releaseEnded, this, wakeMe);
    connect(&session, &UnitSession::ethernetSettingsRead, this, wakeMe);
    connect(&session, &QObject::destroyed, this, wakeMe);
    if (QStateMachine *machine = session.stateMachine) {
        connect(machine, &QStateMachine::finished, this, wakeMe);
        connect(machine, &QStateMachine::stopped, this, wakeMe);
        for (QAbstractState *state : machine->findChildren<QAbstractState *>()) {
            connect(state, &QAbstractState::entered, this, wakeMe);
            connect(state, &QAbstractState::exited, this, wakeMe);
        }
    }
}

void HeldAnswer::wake()
{
    if (queued || finished)
        return;
    queued = true;
    // Behind every event of normal priority, also those posted after this one: the state
    // machine first takes what the handler that woke it posted (a selection, a transition).
    QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
}

bool HeldAnswer::event(QEvent *e)
{
    if (e->type() != QEvent::User)
        return QObject::event(e);
    queued = false;
    run();
    return true;
}

void HeldAnswer::run()
{
    if (finished)
        return;
    if (gone() || attempt())
        finish();
}

void HeldAnswer::expired()
{
    if (finished)
        return;
    if (!gone() && !attempt())
        giveUp();
    finish();
}

void HeldAnswer::finish()
{
    finished = true;
    limit.stop();
    fallback.stop();
    emit ended();
}
