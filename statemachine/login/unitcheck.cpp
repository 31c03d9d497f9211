/*
 * Compares a unit's fixed settings with an expected identity and grants or revokes the endpoint's
 * write permit accordingly. The confirm functions work on a reply the caller already has, and all
 * of them end in settle(). UnitCheck fetches the reply itself: start() revokes the permit and
 * queues ask(), then settingsRcvd() or timedOut() leads to finish(), which gives the verdict. The
 * stored verdict doubles as the running state, so clearing it ends a check.
 */
#include "statemachine/login/unitcheck.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "statemachine/programming/fixedframes.h"

#include <cstring>

namespace unitcheck {

unitidentity::Identity named(const unitidentity::Identity &unit)
{
    unitidentity::Identity named = unit;
    named.remove(KEY_SETTINGS_VERSION);
    return named;
}

namespace {

QString settle(KlnBp *endpoint, const uint8_t *fixedReply, const QString &changed)
{
    if (!endpoint)
        return changed;
    // The permit is tied to the address and to the MAC address taken from the reply just compared.
    // A mismatch also ends a permit that an earlier comparison gave.
    if (changed.isEmpty())
        endpoint->writeGate.grant(endpoint->unitAddress, unitidentity::values(fixedReply).value(KEY_MAC).value);
    else
        endpoint->writeGate.revoke("another unit answers");
    return changed;
}

} // namespace

QString confirm(KlnBp *endpoint, const uint8_t *fixedReply, const unitidentity::Identity &unit)
{
    // Nothing known of the unit names none: nothing to compare, nothing permitted.
    return settle(endpoint, fixedReply, unit.isEmpty() ? QStringLiteral("the unit worked with is not known")
                                           : unitidentity::changes(fixedReply, unit));
}

QString confirm(KlnBp *endpoint, const uint8_t *fixedReply, const QList<unitidentity::Identity> &units)
{
    for (const unitidentity::Identity &unit : units) {
        if (!unit.isEmpty() && unitidentity::changes(fixedReply, unit).isEmpty())
            return confirm(endpoint, fixedReply, unit);
    }
    // No candidate matched, so this call revokes the permit and names the differences from the
    // first. An empty list yields an empty identity here, which is reported as a unit not known.
    return confirm(endpoint, fixedReply, units.value(0));
}

QString confirmSelected(KlnBp *endpoint, const uint8_t *fixedReply, const QString &mac, const QString &serial)
{
    return settle(endpoint, fixedReply, mac.isEmpty() ? QStringLiteral("no unit is selected")
                                          : unitidentity::otherThanSelected(fixedReply, mac, serial));
}

bool flagReadClear(KlnBp *endpoint, const uint8_t *systemReply)
{
    // A flag that is held or unreadable leaves the gate as it was; nothing is revoked here.
    if (!unitidentity::loginFlagClear(systemReply))
        return false;
    if (endpoint)
        endpoint->writeGate.flagAllowsWrites();
    return true;
}

} // namespace unitcheck

UnitCheck::UnitCheck(QObject *parent)
    : QObject(parent)
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &UnitCheck::timedOut);
}

UnitCheck::~UnitCheck()
{
    // What waited for the verdict (a release among it) is not sent: that is said.
    if (running())
        qCCritical(app_d).noquote() << "UnitCheck: ended before the unit was compared, nothing written to it";
}

void UnitCheck::start(KlnBp *klnBp, const unitidentity::Identity &compared, Verdict done, int requests, int waitMs)
{
    start(klnBp, QList<unitidentity::Identity>{compared}, std::move(done), requests, waitMs);
}

void UnitCheck::start(KlnBp *klnBp, const QList<unitidentity::Identity> &compared, Verdict done, int requests,
                      int waitMs)
{
    stop();
    maxRequests = requests;
    wait = waitMs;
    endpoint = klnBp;
    units = compared;
    verdict = std::move(done);
    tries = 0;
    answered = false;
    // Remembered because the endpoint can be pointed at another unit while the request is out;
    // ask() and settingsRcvd() both compare against it.
    address = endpoint ? endpoint->unitAddress : QHostAddress();
    if (endpoint) {
        // Taken away before asking, so a permit from an earlier comparison does not last through
        // this one.
        endpoint->writeGate.revoke("the unit is compared again");
        replies = connect(endpoint, &KlnBp::sigSettingsDataRcvd, this, &UnitCheck::settingsRcvd);
    }
    // The verdict never comes within start: its caller finishes what it does first.
    QTimer::singleShot(0, this, [this, run = ++generation] {
        if (running() && run == generation)
            ask();
    });
}

void UnitCheck::stop()
{
    ++generation;
    timer.stop();
    disconnect(replies);
    verdict = nullptr;
}

void UnitCheck::ask()
{
    if (!endpoint) {
        finish(tr("no connection to the dialer"));
        return;
    }
    if (endpoint->unitAddress != address) {
        finish(tr("another dialer is addressed now"));
        return;
    }
    ++tries;
    QByteArray frame = fixedframes::getFixed(false);
    if (frame.isEmpty()) {
        finish(tr("its fixed settings cannot be asked for"));
        return;
    }
    // Past what the endpoint holds back: a release at the program's end cannot wait for it.
    endpoint->sendMessageNow(reinterpret_cast<uint8_t *>(frame.data()), frame.size(), false);
    // A given wait is used unscaled. With 3 requests and waitMs 2000, a silent unit gets its
    // verdict after about 6000 ms.
    timer.start(wait > 0 ? wait : TarnConfig::scaledMs(responseTimeout()));
}

void UnitCheck::settingsRcvd(uint8_t *data)
{
    // The signal also brings replies to other requests; they are passed over and leave the timer
    // running.
    if (!data || !running() || klcpGetType(data) != TP_SETTINGS || klcpGetSettingsKind(data) != GET_FIXED)
        return;
    // The answer may be that of the unit addressed since.
    if (!endpoint || endpoint->unitAddress != address) {
        finish(tr("another dialer is addressed now"));
        return;
    }
    // Set for a mismatch too, so unitAnswered() separates another unit from a silent one. stop()
    // leaves it alone, so it can be read inside the verdict.
    answered = true;
    finish(unitcheck::confirm(endpoint, data, units));
}

void UnitCheck::timedOut()
{
    if (!running())
        return;
    if (tries < maxRequests) {
        // The sockets are set up afresh before each repeat, so that a stale link does not use up
        // all the tries.
        if (endpoint)
            endpoint->initialiseSockets();
        ask();
        return;
    }
    finish(tr("it does not answer"));
}

void UnitCheck::finish(const QString &why)
{
    // Copied first because stop() clears the member. Stopping before the call lets the verdict
    // start a new check without having it cancelled afterwards.
    const Verdict done = verdict;
    stop();
    if (done)
        done(why);
}
