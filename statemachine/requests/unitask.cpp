/*
 * Drives one request at a time through comparing, sending, waiting and repeating, until a callback
 * reports the outcome or stop() drops the run. send() counts a try and reaches transmit() at once
 * or after the comparison; transmit() puts the frame out and arms the timer, and then replyRcvd()
 * or timedOut() decides what follows. An outcome copies its callback and calls stop() before
 * calling it, so the callback may start a new ask on the same object. generation, raised by each
 * stop(), lets delayed calls see that their run is over.
 */
#include "statemachine/requests/unitask.h"

#include "endpoint/klnbp.h"
#include "endpoint/unitwritegate.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "statemachine/editing/settingsframes.h"
#include "statemachine/requests/replymatch.h"
#include "statemachine/requests/unitframes.h"

#include <QTimer>

#include <algorithm>

UnitAsk::UnitAsk(QObject *parent)
    : QObject(parent)
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &UnitAsk::timedOut);
}

UnitAsk::~UnitAsk()
{
    stop();
}

void UnitAsk::ask(KlnBp *klnBp, const QByteArray &bytes, Answered onAnswer, Failed onFailure,
                  const unitidentity::Identity &compared, Bounds limits)
{
    ask(klnBp, bytes, std::move(onAnswer), std::move(onFailure), QList<unitidentity::Identity>{compared}, limits);
}

void UnitAsk::ask(KlnBp *klnBp, const QByteArray &bytes, Answered onAnswer, Failed onFailure,
                  const QList<unitidentity::Identity> &compared, Bounds limits)
{
    stop();
    endpoint = klnBp;
    frame = bytes;
    plain = unitframes::plainOf(bytes);
    units = compared;
    bounds = limits;
    // The size is tested before writes() is given a raw pointer into plain. A read without
    // limits.compared leaves this false and goes out with no comparison.
    comparedFirst = plain.size() >= 9
        && (limits.compared || UnitWriteGate::writes(reinterpret_cast<const uint8_t *>(plain.constData())));
    otherUnit = false;
    answered = std::move(onAnswer);
    failed = std::move(onFailure);
    sent = 0;
    address = endpoint ? endpoint->unitAddress : QHostAddress();
    if (!endpoint || plain.size() < 9) {
        QTimer::singleShot(0, this, [this] { fail(tr("no connection to the dialer")); });
        return;
    }
    // Any of the three signals may bring the answer; replyRcvd() picks out the one that matches.
    // The connections are kept so that stop() cuts just these and leaves the endpoint's other
    // receivers alone.
    for (auto signal : {&KlnBp::sigSettingsDataRcvd, &KlnBp::sigResponseRcvd, &KlnBp::sigUpdateDataRcvd})
        replies << connect(endpoint, signal, this, &UnitAsk::replyRcvd);
    send();
}

// Ends the run silently: neither callback is called. It may also be called with nothing under way.
void UnitAsk::stop()
{
    ++generation;
    timer.stop();
    check.stop();
    if (flagRead)
        flagRead->stop();
    for (const QMetaObject::Connection &connection : replies)
        disconnect(connection);
    replies.clear();
    awaiting = false;
    // A default-built QDeadlineTimer has already expired, so with awaiting false as well no later
    // packet passes the test in replyRcvd().
    answerCounts = QDeadlineTimer();
    failing.clear();
    answered = nullptr;
    failed = nullptr;
}

int UnitAsk::waitMs() const
{
    // Only the fallback is scaled here. The result can therefore be handed on as another ask's
    // waitMs, as readFlagThenTransmit() does, without being scaled twice.
    return bounds.waitMs > 0 ? bounds.waitMs : TarnConfig::scaledMs(responseTimeout());
}

void UnitAsk::send()
{
    if (!endpoint) {
        fail(tr("no connection to the dialer"));
        return;
    }
    // Asked of one unit: another one chosen since gets none of it.
    if (endpoint->unitAddress != address) {
        fail(tr("another dialer is addressed now"));
        return;
    }
    // Counted before the comparison: with sends at 3, three comparisons without an answer end the
    // ask although the frame itself never went out.
    ++sent;
    if (!comparedFirst || endpoint->writeGate.admits(endpoint->unitAddress)) {
        transmit();
        return;
    }
    // A write goes only to the unit compared right before; a comparison unanswered counts
    // as a send unanswered.
    check.start(endpoint, units, [this](const QString &why) {
        if (why.isEmpty())
            transmit();
        else if (check.unitAnswered())
            fail(why, true);
        else
            timedOut();
    }, 1, waitMs());
}

void UnitAsk::transmit()
{
    // endpoint is a QPointer and may have become null while the comparison or the flag read was
    // out.
    if (!endpoint) {
        fail(tr("no connection to the dialer"));
        return;
    }
    if (waitsForFlag()) {
        readFlagThenTransmit();
        return;
    }
    // Past what the endpoint holds back: the frame asked again is the one awaited, and a
    // release at the program's end cannot wait.
    QByteArray bytes = frame;
    // sendMessageNow() takes a writable pointer, so it gets a copy and frame stays as built for
    // the next try.
    const bool left = endpoint->sendMessageNow(reinterpret_cast<uint8_t *>(bytes.data()), bytes.size(), false)
        == bytes.size();
    if (!bounds.answered) {
        // Nothing answers it: done once it left, said after the call as every outcome is.
        QTimer::singleShot(0, this, [this, left, run = generation] {
            if (run != generation)
                return;
            if (!left) {
                fail(tr("it could not be sent"));
                return;
            }
            const Answered done = answered;
            stop();
            if (done)
                done(nullptr);
        });
        return;
    }
    awaiting = true;
    // With a wait of 1000 ms and answerWithinMs at 3000, the timer starts the next try after 1 s,
    // yet an answer to this send counts for 3 s. The maximum keeps the window from closing before
    // the wait is over.
    answerCounts.setRemainingTime(std::max(waitMs(), bounds.answerWithinMs));
    timer.start(waitMs());
}

bool UnitAsk::waitsForFlag() const
{
    // plain has at least 9 bytes here, since ask() fails a shorter frame before send() is reached.
    const auto *bytes = reinterpret_cast<const uint8_t *>(plain.constData());
    return endpoint && UnitWriteGate::writes(bytes) && endpoint->writeGate.admits(endpoint->unitAddress)
        && !endpoint->writeGate.refusal(endpoint->unitAddress, bytes).isEmpty();
}

void UnitAsk::readFlagThenTransmit()
{
    if (!flagRead)
        flagRead = new UnitAsk(this);
    // The inner ask sends once only, so repeats are counted by the outer one alone: its timedOut()
    // goes back to send().
    UnitAskBounds once;
    once.sends = 1;
    once.waitMs = waitMs();
    qCDebug(app_d).noquote() << "UnitAsk: the login flag is read before" << unitframes::frameName(frame);
    flagRead->ask(
        endpoint, settingsframes::systemRequest(),
        [this, run = generation](uint8_t *reply) {
            // reply is valid only during this call, so the flag is evaluated now and just the
            // verdict is carried into the delayed call.
            const bool clear = unitcheck::flagReadClear(endpoint, reply);
            QTimer::singleShot(0, this, [this, run, clear] {
                if (run != generation)
                    return;
                if (clear)
                    transmit();
                else
                    fail(tr("another tool holds its login"));
            });
        },
        [this, run = generation](const QString &) {
            // Unanswered as the frame's own send would be: asked again within its bounds.
            if (run == generation)
                timedOut();
        },
        unitidentity::Identity(), once);
}

void UnitAsk::replyRcvd(uint8_t *data)
{
    // An answer to a send counts within its window, also while the next is compared.
    if (!data || !(awaiting || !answerCounts.hasExpired()) || !replyAnswers(plain, data))
        return;
    const Answered done = answered;
    stop();
    if (done)
        done(data);
}

void UnitAsk::timedOut()
{
    // running() goes by failed, so an ask needs that callback for its time-outs to take effect.
    if (!running())
        return;
    // failing is set only when the tries are used up, so this time-out ends the extra time left
    // for a late answer.
    if (!failing.isEmpty()) {
        fail(failing);
        return;
    }
    awaiting = false;
    if (sent >= bounds.sends) {
        failOnceAnswerWindowEnds(tr("it does not answer"));
        return;
    }
    qCDebug(app_d).noquote() << "UnitAsk: no answer to" << unitframes::frameName(frame) << "after" << sent
                             << "sends, asked again";
    // The unit may have restarted as another meanwhile: it is compared again first.
    if (comparedFirst && endpoint)
        endpoint->writeGate.revoke("an answer did not come");
    send();
}

void UnitAsk::failOnceAnswerWindowEnds(const QString &why)
{
    // After a last send with a 1000 ms wait and a 3000 ms window, about 2000 ms are left. The
    // timer runs once more for those, and a matching reply within them still ends the ask as
    // answered.
    const qint64 left = answerCounts.remainingTime();
    if (left <= 0) {
        fail(why);
        return;
    }
    failing = why;
    timer.start(int(left));
}

void UnitAsk::fail(QString why, bool anotherUnit) // a copy: stop() clears what it may refer to
{
    const Failed done = failed;
    stop();
    // Set after stop() and before the callback, which can then ask otherUnitAnswered(). The value
    // stays until the next ask() resets it.
    otherUnit = anotherUnit;
    if (done)
        done(why);
}
