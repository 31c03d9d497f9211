#pragma once
// An answer that waits for what it needs (a unit's answer, a login's verdict, a step of the
// state machine). Its attempt runs again on the next turn of the event loop each time
// something it may wait for happened: a packet from a unit, a state entered or left, a
// change the session signals, or a wake from the route itself, each behind the events the
// state machine was posted meanwhile. So the answer goes out as soon as what it waited for
// came. A change that no signal tells of is seen at the next fallback tick (fallbackMs).
// Once the limit has passed first, giveUp answers. A client that leaves ends the wait with
// its responder.
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <functional>

class UnitSession;

class HeldAnswer : public QObject
{
    Q_OBJECT

public:
    // attempt answers and returns true once it can; gone tells that the answer may no
    // longer be given (the server or the client has gone, or the server answered).
    HeldAnswer(std::function<bool()> attempt, std::function<void()> giveUp, std::function<bool()> gone, int limitMs,
               QObject *parent);
    // What the attempt may wait for in the session and its state machine.
    void watch(UnitSession &session);
    // The attempt runs again on the next turn of the event loop (once, however often woken).
    void wake();

protected:
    bool event(QEvent *e) override;

signals:
    // The answer went out, was given up, or may no longer be given.
    void ended();

private:
    void run();
    void expired();
    void finish();

    std::function<bool()> attempt;
    std::function<void()> giveUp;
    std::function<bool()> gone;
    static constexpr int fallbackMs = 250;
    QTimer limit;
    QTimer fallback;
    bool queued = false;
    bool finished = false;
};
