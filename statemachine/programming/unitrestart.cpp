#include "statemachine/programming/unitrestart.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "protocol/klcppacket.h"
#include "statemachine/editing/settingsframes.h"
#include "statemachine/login/unitcheck.h"
#include "statemachine/requests/unitframes.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Two restarts: one lost on its way is asked again, and a unit that takes neither is said.
constexpr int restartSends = 2;
// How long a unit that took the restart is given to go down before its counters are read.
constexpr int goDownMs = 1000;
// The counters after the restart are asked this often and this far apart, so that a unit
// back from its restart is heard soon: one silent for all of them is down, as a restarting
// unit is.
constexpr int countersAfterSends = 30;
constexpr int countersAfterWaitMs = 2000;

} // namespace

UnitRestart::UnitRestart(QObject *parent)
    : QObject(parent)
{
    settle.setSingleShot(true);
    connect(&settle, &QTimer::timeout, this, &UnitRestart::readCountersAfter);
}

void UnitRestart::start(KlnBp *klnBp, const Unit &unit, std::function<void(bool)> done,
                        std::function<void(const QString &why)> notDone)
{
    stop();
    endpoint = klnBp;
    units.clear();
    for (const unitidentity::Identity &identity : unit.identities) {
        if (!identity.isEmpty())
            units << unitcheck::named(identity);
    }
    countersGiven = unit.countersGiven;
    closingRestarts = unit.closingRestarts;
    loginHeld = unit.loginHeld;
    notRestartedShown = unit.notRestartedShown;
    lastRead = unit.lastRead;
    notRestartedOnce = false;
    restarted = std::move(done);
    notRestarted = std::move(notDone);
    active = true;
    countersBefore = false;
    beforeUntold = false;
    unseen = unseenSilent = false;
    restartsSent = 0;
    restartAt = QTime::currentTime();
    // Every step goes on from the event loop: the outcome never comes within the call.
    QTimer::singleShot(0, this, [this, at = generation] {
        if (active && at == generation)
            readCountersBefore();
    });
}

void UnitRestart::stop()
{
    ++generation;
    active = false;
    settle.stop();
    ask.stop();
}

QString UnitRestart::heldIfBrokenOff() const
{
    if (!active)
        return QString();
    if (restartsSent == 0)
        return unitrestart::heldWithoutRestart();
    return QCoreApplication::translate("unitrestart",
                                       "The dialer holds the new settings; its restart went, but was not seen yet.");
}

void UnitRestart::readCountersBefore()
{
    // Firmware without counters cannot show the restart: it goes at once.
    const QByteArray request = countersGiven ? unitcounters::request() : QByteArray();
    if (request.isEmpty()) {
        sendWhereAllowed();
        return;
    }
    UnitAskBounds bounds;
    bounds.sends = UnitCheck::maxTries;
    ask.ask(
        endpoint, request,
        [this, at = generation](uint8_t *reply) {
            countersBefore = unitcounters::fromReply(reply, unitcounters::nowMs(), &before);
            using unitcounters::Evidence;
            Evidence since = countersBefore ? Evidence::NotRestarted : Evidence::CannotTell;
            if (countersBefore && lastRead)
                since = unitcounters::between(*lastRead, &before);
            const bool restartedSince = since == Evidence::Restarted;
            const bool askAgain = since == Evidence::CannotTell && !beforeUntold;
            beforeUntold = since == Evidence::CannotTell;
            QTimer::singleShot(0, this, [this, at, restartedSince, askAgain] {
                if (!active || at != generation)
                    return;
                if (askAgain) {
                    qCWarning(app_d).noquote() << "UnitRestart: an answer that cannot tell a restart since it stored: "
                                                  "asked again";
                    readCountersBefore();
                    return;
                }
                if (restartedSince) {
                    // It restarted after it stored: it runs the new settings already.
                    qCInfo(app_d).noquote() << "UnitRestart: the unit restarted since it stored: no restart sent";
                    finish(true);
                    return;
                }
                sendWhereAllowed();
            });
        },
        [this, at = generation](const QString &why) {
            // Silent past a response time-out: what answers next may be another unit, so the
            // restart goes once the unit answering is compared again.
            qCWarning(app_d).noquote() << "UnitRestart: the counters before the restart were not read:" << why;
            // Nothing tells whether it restarted since it stored: its flag decides.
            beforeUntold = true;
            if (endpoint)
                endpoint->writeGate.revoke("the unit did not answer before its restart");
            QTimer::singleShot(0, this, [this, at] {
                if (active && at == generation)
                    sendWhereAllowed();
            });
        },
        unitidentity::Identity(), bounds);
}

void UnitRestart::sendRestart()
{
    // Each comparison waits a response time-out; the restart itself is not answered.
    UnitAskBounds bounds;
    bounds.sends = UnitCheck::maxTries;
    bounds.answered = false;
    ask.ask(
        endpoint, unitframes::command(CMD_REBOOT),
        [this](uint8_t *) {
            if (restartsSent++ == 0)
                restartAt = QTime::currentTime();
            sinceRestart.start();
            notRestartedOnce = false;
            if (!countersBefore) {
                // Nothing to tell the restart by: it went, and that is all that is known.
                finish(false);
                return;
            }
            settle.start(TarnConfig::scaledMs(goDownMs));
        },
        [this](const QString &why) { notSent(why); }, units, bounds);
}

void UnitRestart::notSent(const QString &why)
{
    if (closingRestarts && restartsSent == 0 && !countersBefore) {
        // Silent since its closing command, which restarts it: it is most likely restarting,
        // slowly, and whether it did is not known.
        qCWarning(app_d).noquote() << "UnitRestart: silent since its closing command (" << why
                                   << "): whether it restarted is not known";
        unseenSilent = true;
        finish(false);
        return;
    }
    qCCritical(app_d).noquote() << "UnitRestart: Error! the restart was not sent:" << why;
    finish(false, why);
}

void UnitRestart::readCountersAfter()
{
    // Asked this often, this far apart, from the restart on: a unit silent for all of them is
    // down, as a restarting unit is, or out of reach.
    const int boundMs = TarnConfig::scaledMs(countersAfterSends * countersAfterWaitMs);
    const int waitMs = TarnConfig::scaledMs(countersAfterWaitMs);
    UnitAskBounds bounds;
    bounds.sends = std::max(1, int((boundMs - sinceRestart.elapsed()) / std::max(1, waitMs)));
    bounds.waitMs = waitMs;
    ask.ask(
        endpoint, unitcounters::request(), [this](uint8_t *reply) { countersAfter(reply); },
        [this](const QString &why) {
            qCWarning(app_d).noquote() << "UnitRestart: silent since the restart (" << why
                                       << "): down, or out of reach";
            finish(false);
        },
        unitidentity::Identity(), bounds);
}

void UnitRestart::readCountersAgain()
{
    QTimer::singleShot(0, this, [this, at = generation] {
        if (active && at == generation)
            readCountersAfter();
    });
}

void UnitRestart::countersAfter(uint8_t *reply)
{
    UnitCounters now;
    const bool told = unitcounters::fromReply(reply, unitcounters::nowMs(), &now);
    switch (unitcounters::between(before, told ? &now : nullptr)) {
    case unitcounters::Evidence::Restarted:
        finish(true);
        return;
    case unitcounters::Evidence::CannotTell:
        qCWarning(app_d).noquote() << "UnitRestart: an answer that cannot tell the restart: asked again";
        notRestartedOnce = false;
        readCountersAgain();
        return;
    case unitcounters::Evidence::NotRestarted:
        break;
    }
    if (!notRestartedOnce) {
        notRestartedOnce = true;
        readCountersAgain();
        return;
    }
    if (notRestartedShown)
        notRestartedShown(now);
    if (restartsSent >= restartSends) {
        qCCritical(app_d).noquote() << "UnitRestart: Error! the unit answers, and its counters show no restart";
        finish(false, QCoreApplication::translate("unitrestart", "it answers, and its counters show no restart"));
        return;
    }
    qCWarning(app_d).noquote() << "UnitRestart: the unit answers, and its counters show no restart: asked again";
    // Asked again once the unit answering is compared: the restart is a write.
    if (endpoint)
        endpoint->writeGate.revoke("the unit's restart did not come");
    QTimer::singleShot(0, this, [this, at = generation] {
        if (active && at == generation)
            sendWhereAllowed();
    });
}

void UnitRestart::sendWhereAllowed()
{
    // Where the counters could not tell whether the unit restarted since it stored, the
    // login may have ended with it: the flag is read as on a road that holds none.
    if (!beforeUntold && (!loginHeld || loginHeld())) {
        sendRestart();
        return;
    }
    // The road holds no login of the unit (it claimed none, or its programming sent the flag
    // cleared): another tool may have logged in since, and a restart would end its session.
    UnitAskBounds bounds;
    bounds.sends = UnitCheck::maxTries;
    // Read from the unit that took the programming, compared first.
    bounds.compared = true;
    ask.ask(
        endpoint, settingsframes::systemRequest(),
        [this, at = generation](uint8_t *reply) {
            const bool clear = unitcheck::flagReadClear(endpoint, reply);
            QTimer::singleShot(0, this, [this, at, clear] {
                if (!active || at != generation)
                    return;
                if (clear) {
                    sendRestart();
                    return;
                }
                if (beforeUntold && loginHeld && loginHeld()) {
                    qCWarning(app_d).noquote() << "UnitRestart: a restart since it stored is not known, and its login "
                                                  "flag is set: no restart";
                    // What lets the login go reads the counters first: this reading told nothing.
                    if (endpoint)
                        endpoint->writeGate.revoke("whether the unit restarted is not known");
                    finish(false, QCoreApplication::translate("unitrestart",
                                                              "its counters cannot tell whether it restarted since it "
                                                              "stored, and its login flag is set"));
                    return;
                }
                qCWarning(app_d).noquote() << "UnitRestart: another tool holds the unit's login: no restart";
                finish(false, QCoreApplication::translate("unitrestart", "another tool logged in to it since"));
            });
        },
        [this](const QString &why) {
            qCWarning(app_d).noquote() << "UnitRestart: the login flag before the restart was not read:" << why;
            notSent(why);
        },
        units, bounds);
}

QString UnitRestart::checkText()
{
    return QCoreApplication::translate("unitrestart", "Restarting the dialer: waiting for it to answer ...");
}

QString UnitRestart::wentText() const
{
    return unseen ? QString() : QCoreApplication::translate("KL_EditSettings", "The dialer is restarting ...");
}

QString UnitRestart::notKnownText() const
{
    if (!unseen)
        return QString();
    return QCoreApplication::translate("unitrestart",
                                       "The dialer was told to restart at %1 and has not answered since: whether it "
                                       "restarted is not known. Select it again once it answers.")
        .arg(restartAt.toString(QStringLiteral("HH:mm:ss")));
}

void UnitRestart::finish(bool seen, const QString &notRestartedWhy)
{
    unseen = unseenSilent || (!seen && notRestartedWhy.isEmpty() && countersBefore && restartsSent > 0);
    unseenSilent = false;
    const auto done = restarted;
    const auto notDone = notRestarted;
    const quint64 at = generation;
    stop();
    // Told from the event loop: the ask that called here is still on the stack.
    QTimer::singleShot(0, this, [done, notDone, seen, notRestartedWhy, at, this] {
        if (at + 1 != generation)
            return; // started anew or stopped since
        if (notRestartedWhy.isEmpty()) {
            if (done)
                done(seen);
        } else if (notDone) {
            notDone(notRestartedWhy);
        }
    });
}

namespace unitrestart {

QString notRestarted(const QString &why)
{
    return QCoreApplication::translate("unitrestart",
                                       "The dialer holds the new settings but was not restarted (%1): it runs on "
                                       "with its old ones. Restart it yourself (switch it off and on), then select "
                                       "it again.")
        .arg(why);
}

QString heldWithoutRestart()
{
    return QCoreApplication::translate("unitrestart", "The dialer holds the new settings and was not restarted.");
}

} // namespace unitrestart
