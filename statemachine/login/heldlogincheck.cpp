/*
 * Turns a reading of the unit's counters into one verdict on whether the login still stands.
 * start() either settles without asking or calls ask(), which hands each reading to the session;
 * the session's answer leads to finish() or to one more ask(). Every deferred step carries the
 * generation it was queued under and does nothing once stop() or a new start() has raised it.
 */
#include "statemachine/login/heldlogincheck.h"

#include "frame/tarnconstants.h"
#include "session/unitcounters.h"
#include "session/unitsession.h"

#include <QCoreApplication>
#include <QTimer>

HeldLoginCheck::HeldLoginCheck(QObject *parent)
    : QObject(parent)
    , counters(this)
{
}

void HeldLoginCheck::start(KlnBp *klnBp, UnitSession *unitSession, const QString &unitMac, Verdict done)
{
    stop();
    endpoint = klnBp;
    session = unitSession;
    mac = unitMac;
    verdict = std::move(done);
    askedAgain = false;
    const UnitLogins::Login *login = session ? session->logins().find(mac) : nullptr;
    const bool tellable = session && session->holdsLoginOf(mac) && login && login->countersKnown
        && session->klSwVersion >= klSwVersionLimit;
    if (!tellable) {
        QTimer::singleShot(0, this, [this, at = generation] {
            if (at == generation)
                finish(QString());
        });
        return;
    }
    ask();
}

void HeldLoginCheck::stop()
{
    // Raised even when nothing runs: cancelling the counters does not reach the single-shot steps
    // already in the event queue, and this does.
    ++generation;
    counters.stop();
    verdict = nullptr;
}

void HeldLoginCheck::ask()
{
    counters.ask(
        endpoint, unitcounters::request(),
        [this, at = generation](uint8_t *reply) {
            // Decoded at once, so the queued step carries only the copied values and not the reply
            // pointer.
            UnitCounters now;
            const bool told = unitcounters::fromReply(reply, unitcounters::nowMs(), &now);
            QTimer::singleShot(0, this, [this, at, told, now] {
                // A reading that tells ends what an earlier one left untold.
                if (at != generation || !session)
                    return;
                // A reply that could not be read is passed on as null, which lets the session note
                // that this reading told nothing.
                if (session->unitCountersRead(mac, told ? &now : nullptr)) {
                    finish(QCoreApplication::translate("HeldLoginCheck",
                                                       "the dialer restarted since this Tarn's login: it holds no "
                                                       "login of this Tarn"));
                } else if (!session->restartUnconfirmed(mac)) {
                    finish(QString());
                } else if (!askedAgain) {
                    askedAgain = true;
                    ask();
                } else {
                    finish(QCoreApplication::translate("HeldLoginCheck",
                                                       "its counters cannot tell whether it restarted since this "
                                                       "Tarn's login"));
                }
            });
        },
        [this, at = generation](const QString &why) {
            QTimer::singleShot(0, this, [this, at, why] {
                if (at == generation)
                    finish(why);
            });
        });
}

void HeldLoginCheck::finish(const QString &why)
{
    // Emptied before the call, so a verdict is delivered once at most and may itself start the
    // next check.
    const Verdict done = std::exchange(verdict, nullptr);
    if (done)
        done(why);
}
