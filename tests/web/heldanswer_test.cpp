// A held answer's attempt that posts work for the state machine (a selection handed over)
// is tried again only behind that work, also when its fallback tick falls due while the
// attempt itself is busy: else the answer is decided on a machine that has not yet taken
// what the attempt gave it (a selection answered 412 on a loaded machine).
#include "web/heldanswer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Stands in for the state machine: takes what an attempt posted, at normal priority.
class Taker : public QObject
{
public:
    static constexpr QEvent::Type work = QEvent::Type(QEvent::User + 7);
    bool taken = false;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != work)
            return QObject::event(e);
        taken = true;
        return true;
    }
};

void busyFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
    }
}

TEST(HeldAnswerTest, TheNextAttemptComesBehindWhatAnAttemptPosted)
{
    // Longer than a fallback tick: the tick falls due while the process is busy, before the
    // attempt runs or while it runs (the selection opens the unit's image, slow on a loaded
    // machine).
    const int busyMs = 400;
    enum class Busy { BeforeTheAttempt, InTheAttempt };
    for (const Busy busy : {Busy::BeforeTheAttempt, Busy::InTheAttempt}) {
        SCOPED_TRACE(busy == Busy::BeforeTheAttempt ? "busy before the attempt" : "busy in the attempt");
        Taker machine;
        QObject owner;
        int attempts = 0;
        bool takenAtNext = false;
        auto *held = new HeldAnswer(
            [&] {
                if (++attempts == 1) {
                    QCoreApplication::postEvent(&machine, new QEvent(Taker::work), Qt::NormalEventPriority);
                    if (busy == Busy::InTheAttempt)
                        busyFor(busyMs);
                    return false;
                }
                takenAtNext = machine.taken;
                return true;
            },
            [] {}, [] { return false; }, 10000, &owner);
        QSignalSpy ended(held, &HeldAnswer::ended);
        held->wake();
        if (busy == Busy::BeforeTheAttempt)
            busyFor(busyMs);
        ASSERT_TRUE(ended.wait(5000));
        EXPECT_EQ(attempts, 2);
        EXPECT_TRUE(takenAtNext) << "tried again before the machine took what the attempt posted";
    }
}

} // namespace
