#include "web/heldanswer.h"

#include "endpoint/klnbp.h"
#include "session/unitsession.h"

#include <QAbstractEventDispatcher>
#include <QAbstractState>
#include <QStateMachine>

HeldAnswer::HeldAnswer(std::function<bool()> attemptNow, std::function<void()> giveUpNow,
                       std::function<bool()> goneNow, int limitMs, QObject *parent)
    : QObject(parent)
    , attempt(std::move(attemptNow))
    , giveUp(std::move(giveUpNow))
    , gone(std::move(goneNow))
{
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, this, &HeldAnswer::expired);
    limit.start(limitMs);
    // Whatever the event loop just handled may be what the answer waits for, also a change
    // that no signal tells of: tried once more before the loop sleeps. Run here, not queued,
    // so that an attempt that changes nothing lets the loop sleep.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &HeldAnswer::run, Qt::DirectConnection);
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
    // After the handler that woke it: the state's own slots and the events they posted
    // come first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            queued = false;
            run();
        },
        Qt::QueuedConnection);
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
    emit ended();
}
