#include "statemachine/programming/programmingengine.h"

#include "endpoint/klnbp.h"
#include "endpoint/unitwritegate.h"
#include "frame/tarnconfig.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "statemachine/programming/readback.h"
#include "statemachine/requests/replymatch.h"
#include "statemachine/requests/unitframes.h"
#include "store/dbschema.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

namespace {

const uint8_t *bytesOf(const QByteArray &frame)
{
    return reinterpret_cast<const uint8_t *>(frame.constData());
}

// The response that says the unit took the frame.
uint8_t acceptanceOf(const QByteArray &plain)
{
    const uint8_t type = klcpGetType(bytesOf(plain));
    const uint8_t kind = klcpGetSubtype(bytesOf(plain));
    if (type == TP_COMMAND && kind == CMD_PROG_SETTINGS)
        return RESP_ACK_PROG_SETTINGS;
    if (type == TP_SETTINGS && kind == PUT_FIXED)
        return RESP_ACK_PUT_FIXED;
    return RESP_ACK;
}

// True when reply answers the frame (plain): as replyAnswers says, and for data with at least
// one pair, since an answer without any holds none of what was asked for.
bool answers(const QByteArray &plain, const uint8_t *reply)
{
    return replyAnswers(plain, reply)
        && (klcpGetType(reply) == TP_RESPONSE || klcpGetLength(reply) > KLCP_MIN_PACKET_SIZE);
}

// The status line's texts, in the engine's translation context.
const char *const refusedText = QT_TRANSLATE_NOOP("ProgrammingEngine", "Programming failed: the dialer refused %1");
const char *const unconfirmedText =
    QT_TRANSLATE_NOOP("ProgrammingEngine", "Programming failed: the dialer did not confirm %1");
const char *const unansweredText = QT_TRANSLATE_NOOP("ProgrammingEngine", "Programming failed: the dialer did not answer %1");
const char *const outOfTurnText =
    QT_TRANSLATE_NOOP("ProgrammingEngine", "Programming failed: the dialer did not answer %1 in turn");
const char *const notHeldText = QT_TRANSLATE_NOOP("ProgrammingEngine", "Programming failed: the dialer does not hold %1");
const char *const partHeldText = QT_TRANSLATE_NOOP("ProgrammingEngine", "The dialer may hold part of the changes.");
const char *const oldHeldText = QT_TRANSLATE_NOOP("ProgrammingEngine", "The dialer holds its old values.");
const char *const newOrOldHeldText =
    QT_TRANSLATE_NOOP("ProgrammingEngine", "The dialer holds the new values or the old.");
const char *const newOldOrPartHeldText =
    QT_TRANSLATE_NOOP("ProgrammingEngine", "The dialer holds the new values, the old, or part of the changes.");

QString translated(const char *text)
{
    return QCoreApplication::translate("ProgrammingEngine", text);
}

// True when the frame (as sent) may change what the unit holds: a settings PUT, or the
// command that makes the unit keep what it was sent. The opening command changes nothing.
bool changesTheUnit(const QByteArray &frame)
{
    return unitframes::isSettingsPut(frame) || unitframes::isCommand(frame, CMD_STOP_SETTINGS)
        || unitframes::isCommand(frame, CMD_PROG_SETTINGS);
}

// The command that makes the unit keep what it was sent.
bool closesTheProgramming(const QByteArray &frame)
{
    return unitframes::isCommand(frame, CMD_STOP_SETTINGS) || unitframes::isCommand(frame, CMD_PROG_SETTINGS);
}

} // namespace

ProgrammingEngine::ProgrammingEngine(Category logCategory, QObject *parent)
    : QObject(parent)
    , category(logCategory)
{
    responseTimer.setSingleShot(true);
    quietTimer.setSingleShot(true);
    connect(&responseTimer, &QTimer::timeout, this, &ProgrammingEngine::responseTimedOut);
    connect(&quietTimer, &QTimer::timeout, this, &ProgrammingEngine::quietReached);
}

void ProgrammingEngine::setEndpoint(KlnBp *endpoint)
{
    klnBp = endpoint;
}

int ProgrammingEngine::responseTimeoutMs()
{
    return TarnConfig::scaledMs(responseTimeout());
}

void ProgrammingEngine::start(const QList<QByteArray> &programFrames, bool quietFirst)
{
    stop();
    setFrames(programFrames);
    active = true;
    passCount = 0;
    partMayBeHeld = false;
    changeSent = false;
    closingCommandSent = false;
    earlierChangeSent = changesRecord && *changesRecord;
    voided = quietFirst;
    heardSinceVoid = false;
    qCDebug(category()).noquote() << "ProgrammingEngine: start, frames=" << frames.size() << "quietFirst=" << quietFirst;
    if (quietFirst) {
        quiet = true;
        sinceVoid.start();
        quietTimer.start(responseTimeoutMs());
        return;
    }
    startPass();
}

void ProgrammingEngine::setFrames(const QList<QByteArray> &programFrames)
{
    frames.clear();
    writtenBy.clear();
    const int version = altSettingsGetSchemaType();
    // Each group written, once, read back as the last write of it left it.
    QList<QByteArray> requests;
    QList<QByteArray> writes;
    bool readBackDone = false;
    for (const QByteArray &frame : programFrames) {
        frames << frame;
        writtenBy << QByteArray();
        if (readBackDone)
            continue;
        if (closesTheProgramming(frame)) {
            // The unit has stored what it took: what it answers now is what it holds.
            for (int i = 0; i < requests.size(); ++i) {
                frames << requests.at(i);
                writtenBy << writes.at(i);
            }
            readBackDone = true;
            continue;
        }
        const QByteArray request = readback::requestFor(frame, version);
        if (request.isEmpty())
            continue;
        const int known = requests.indexOf(request);
        if (known >= 0) {
            writes[known] = frame;
        } else {
            requests << request;
            writes << frame;
        }
    }
}

void ProgrammingEngine::stop()
{
    ++generation;
    active = false;
    inFlight = false;
    checking = false;
    comparing = false;
    quiet = false;
    responseTimer.stop();
    quietTimer.stop();
}

void ProgrammingEngine::startPass()
{
    ++passCount;
    index = 0;
    nacks = 0;
    comparing = false;
    if (frames.isEmpty()) {
        stop();
        emit done();
        return;
    }
    qCDebug(category()).noquote() << "ProgrammingEngine: pass" << passCount;
    sendCurrent();
}

KlnBp *ProgrammingEngine::endpoint() const
{
    return klnBp;
}

QString ProgrammingEngine::heldBack() const
{
    const QByteArray plain = unitframes::plainOf(current());
    if (!klnBp || plain.size() < int(KLCP_MIN_PACKET_SIZE) || !UnitWriteGate::writes(bytesOf(plain)))
        return QString();
    return klnBp->writeGate.refusal(klnBp->unitAddress, bytesOf(plain));
}

bool ProgrammingEngine::permitEnded() const
{
    return !heldBack().isEmpty();
}

bool ProgrammingEngine::opensWithComparison() const
{
    const QByteArray plain = unitframes::plainOf(frames.value(0));
    return plain.size() >= int(KLCP_MIN_PACKET_SIZE) && klcpGetType(bytesOf(plain)) == TP_SETTINGS
        && klcpGetSubtype(bytesOf(plain)) == GET_FIXED;
}

void ProgrammingEngine::sendCurrent()
{
    if (index > 0 && permitEnded() && opensWithComparison()) {
        // A wait past a response time-out (a read-back's) set the sockets up anew and ended
        // the permit: the write in turn goes once the unit is compared again, as at the
        // pass's opening.
        qCDebug(category()).noquote() << "ProgrammingEngine: the unit is compared again before"
                                      << unitframes::frameName(current());
        comparing = true;
        inFlight = true;
        askClock.start();
        readBackRenewals = 0;
        sendFrame(frames.at(0));
        return;
    }
    if (unitframes::isSettingsPut(current()) && index + 1 < frames.size())
        partMayBeHeld = true;
    if (changesTheUnit(current())) {
        changeSent = true;
        if (changesRecord)
            *changesRecord = true;
    }
    if (closesTheProgramming(current()))
        closingCommandSent = true;
    inFlight = true;
    askClock.start();
    readBackRenewals = 0;
    if (readingBack()) {
        sendFrame(current(), TarnConfig::scaledMs(readBackRepeatMs));
        return;
    }
    sendFrame(current());
}

void ProgrammingEngine::sendFrame(const QByteArray &frame, int waitMs, bool now)
{
    uint8_t packet[KLCP_MAX_PACKET_SIZE];
    const int length = qMin(frame.size(), int(KLCP_MAX_PACKET_SIZE));
    memcpy(packet, frame.constData(), size_t(length));
    if (klnBp && now)
        klnBp->sendMessageNow(packet, length, false);
    else if (klnBp)
        klnBp->sendMessage(packet, length, false);
    else
        qCCritical(category()).noquote() << "ProgrammingEngine: no endpoint, nothing sent";
    responseTimer.start(waitMs < 0 ? responseTimeoutMs() : waitMs);
    emit frameSent(unitframes::plainOf(frame));
}

bool ProgrammingEngine::take(const uint8_t *packet)
{
    if (!active || !packet)
        return false;
    const bool response = klcpGetType(packet) == TP_RESPONSE;
    // Status data and the like answer nothing the programming sends: they neither delay the
    // next pass nor keep a unit that answers nothing from being given up.
    if (quiet) {
        qCDebug(category()).noquote() << "ProgrammingEngine: dropped while the unit settles:"
                                      << KlnBp::describePacket(packet);
        if (!mayAnswerAFrame(packet))
            return true;
        // An answer owed to the voided pass: the unit is not quiet yet.
        heardSinceVoid = true;
        if (sinceVoid.elapsed() >= maxQuietWaits * qint64(responseTimeoutMs())) {
            fail(failureText(outOfTurnText));
            return true;
        }
        quietTimer.start(responseTimeoutMs());
        return true;
    }
    // Looked at until the first answer of the pass: all that counts is whether one came.
    if (!heardSinceVoid && mayAnswerAFrame(packet))
        heardSinceVoid = true;
    if (checking) {
        takeWhileChecking(packet);
        return true;
    }
    if (!inFlight)
        return true;
    const QByteArray plain = unitframes::plainOf(inFlightFrame());
    if (!answers(plain, packet)) {
        if (response) {
            // An acknowledgement names no request: one that fits nothing asked may stand for
            // an answer owed elsewhere, and so may the next one that seems to fit.
            qCWarning(category()).noquote() << "ProgrammingEngine: answer out of turn, code="
                                            << klcpGetResponseCode(packet) << "while"
                                            << unitframes::frameName(inFlightFrame()) << "is in flight";
            voidPass("an answer out of turn", outOfTurnText);
        } else {
            dropNotAwaited(packet);
        }
        return true;
    }
    responseTimer.stop();
    inFlight = false;
    if (comparing) {
        comparing = false;
        const quint64 run = generation;
        emit answered(frames.at(0), packet);
        if (run != generation)
            return true;
        if (const QString why = heldBack(); !why.isEmpty()) {
            qCDebug(category()).noquote() << "ProgrammingEngine: the gate holds back"
                                          << unitframes::frameName(current()) << ":" << why;
            voidPass("the unit answering was not confirmed", unconfirmedText);
            return true;
        }
        sendCurrent();
        return true;
    }
    if (response) {
        const uint8_t code = klcpGetResponseCode(packet);
        if (code == RESP_NACK) {
            qCCritical(category()).noquote() << "ProgrammingEngine: RESP_NACK" << unitframes::frameName(current());
            if (++nacks > maxNacks) {
                fail(failureText(refusedText));
                return true;
            }
            qCDebug(category()).noquote() << "ProgrammingEngine: refused, again:" << unitframes::frameName(current());
            if (klnBp)
                klnBp->writeGate.refused();
            sendCurrent();
            return true;
        }
        if (code != acceptanceOf(plain)) {
            // An acknowledgement of the wrong kind may answer another frame as well.
            qCWarning(category()).noquote() << "ProgrammingEngine: answer code=" << code << "does not confirm"
                                            << unitframes::frameName(current());
            voidPass("an answer that does not confirm", unconfirmedText);
            return true;
        }
    }
    nacks = 0;
    if (!writtenBy.at(index).isEmpty()) {
        if (!holdsWhatWasWritten(packet))
            return true;
        const quint64 run = generation;
        emit writeHeld(writtenBy.at(index));
        if (run != generation)
            return true;
    } else {
        const quint64 run = generation;
        emit answered(current(), packet);
        if (run != generation)
            return true;
    }
    if (index + 1 < frames.size()) {
        ++index;
        sendCurrent();
        return true;
    }
    lastFrameTaken();
    return true;
}

bool ProgrammingEngine::holdsWhatWasWritten(const uint8_t *reply)
{
    const QString differ = readback::differences(writtenBy.at(index), reply, altSettingsGetSchemaType());
    if (differ.isEmpty())
        return true;
    // The write was lost, and the acknowledgement taken for it belonged to another.
    qCWarning(category()).noquote() << "ProgrammingEngine: the unit does not hold"
                                    << unitframes::frameName(writtenBy.at(index)) << ":" << differ;
    voidPass("the unit does not hold what was written", notHeldText);
    return false;
}

void ProgrammingEngine::lastFrameTaken()
{
    if (closingCheck.isEmpty()) {
        finish();
        return;
    }
    qCDebug(category()).noquote() << "ProgrammingEngine: closing check in pass" << passCount;
    checking = true;
    sendFrame(closingCheck);
}

bool ProgrammingEngine::mayAnswerAFrame(const uint8_t *packet) const
{
    if (klcpGetType(packet) == TP_RESPONSE)
        return true;
    if (!closingCheck.isEmpty() && answers(unitframes::plainOf(closingCheck), packet))
        return true;
    for (const QByteArray &frame : frames) {
        if (answers(unitframes::plainOf(frame), packet))
            return true;
    }
    return false;
}

void ProgrammingEngine::takeWhileChecking(const uint8_t *packet)
{
    if (klcpGetType(packet) == TP_RESPONSE) {
        qCWarning(category()).noquote() << "ProgrammingEngine: an answer after the last frame was taken, code="
                                        << klcpGetResponseCode(packet);
        checking = false;
        voidPass("an answer owed to a frame taken as answered", outOfTurnText);
        return;
    }
    if (!answers(unitframes::plainOf(closingCheck), packet)) {
        dropNotAwaited(packet);
        return;
    }
    finish();
}

void ProgrammingEngine::dropNotAwaited(const uint8_t *packet) const
{
    for (int i = 0; i < frames.size(); ++i) {
        if (!writtenBy.at(i).isEmpty() && answers(unitframes::plainOf(frames.at(i)), packet)) {
            // A read-back is asked again until answered: a copy's answer may come late.
            qCDebug(category()).noquote() << "ProgrammingEngine: the answer to a copy of a read-back, dropped:"
                                          << KlnBp::describePacket(packet);
            return;
        }
    }
    qCWarning(category()).noquote() << "ProgrammingEngine: not the answer awaited, dropped:"
                                    << KlnBp::describePacket(packet);
}

void ProgrammingEngine::finish()
{
    qCDebug(category()).noquote() << "ProgrammingEngine: done in pass" << passCount;
    stop();
    emit done();
}

void ProgrammingEngine::responseTimedOut()
{
    if (!active)
        return;
    if (checking) {
        // Nothing came after the last answer: no answer was owed. A unit that stores and
        // restarts on the closing command is on its way down.
        qCDebug(category()).noquote() << "ProgrammingEngine: the closing check went unanswered, nothing was owed";
        finish();
        return;
    }
    if (!inFlight)
        return;
    if ((readingBack() || opening()) && askAgain())
        return;
    inFlight = false;
    qCWarning(category()).noquote() << "ProgrammingEngine: no answer to" << unitframes::frameName(inFlightFrame())
                                    << "in pass" << passCount;
    // The answer may be lost on its way in: the sockets are made anew.
    if (klnBp)
        klnBp->initialiseSockets();
    if (voided && !heardSinceVoid) {
        fail(failureText(unansweredText));
        return;
    }
    voidPass("no answer", unansweredText);
}

bool ProgrammingEngine::opening() const
{
    if (!inFlight || (index != 0 && !comparing))
        return false;
    const QByteArray plain = unitframes::plainOf(inFlightFrame());
    return plain.size() >= int(KLCP_MIN_PACKET_SIZE) && klcpGetType(bytesOf(plain)) == TP_SETTINGS
        && klcpGetSubtype(bytesOf(plain)) == GET_FIXED;
}

bool ProgrammingEngine::askAgain()
{
    const qint64 timeoutMs = responseTimeoutMs();
    const qint64 waited = askClock.elapsed();
    const bool readBack = readingBack();
    const qint64 left = (readBack ? maxQuietWaits : openingSends) * timeoutMs - waited;
    // The opening's last wait is over (a coarse timer may fire a little early).
    if (left <= (readBack ? 0 : timeoutMs / 10))
        return false;
    // A unit that restarts once it stored is silent for a while, then answers: asked often,
    // the read-back is answered as soon as the unit is back.
    const int timeOuts = int(waited / qMax<qint64>(timeoutMs, 1));
    if (timeOuts > readBackRenewals) {
        readBackRenewals = timeOuts;
        qCDebug(category()).noquote() << "ProgrammingEngine: no answer to" << unitframes::frameName(inFlightFrame())
                                      << "for" << waited << "ms, asked again";
        // The answer may be lost on its way in: the sockets are made anew.
        if (klnBp)
            klnBp->initialiseSockets();
    }
    // Not held back behind the copy before, which the unit may never answer.
    const qint64 repeatMs = readBack ? TarnConfig::scaledMs(readBackRepeatMs) : timeoutMs;
    sendFrame(inFlightFrame(), int(qMin<qint64>(repeatMs, left)), true);
    return true;
}

void ProgrammingEngine::voidPass(const char *reason, const char *failure)
{
    responseTimer.stop();
    inFlight = false;
    if (passCount >= maxPasses) {
        fail(failureText(failure));
        return;
    }
    comparing = false;
    qCDebug(category()).noquote() << "ProgrammingEngine: pass" << passCount << "void:" << reason;
    // What answers after the quiet may be another unit: the next pass compares it first.
    if (klnBp)
        klnBp->writeGate.revoke("a programming pass is void");
    voided = true;
    heardSinceVoid = false;
    quiet = true;
    sinceVoid.start();
    quietTimer.start(responseTimeoutMs());
}

void ProgrammingEngine::quietReached()
{
    if (!active || !quiet)
        return;
    quiet = false;
    startPass();
}

QString ProgrammingEngine::heldIfBrokenOff() const
{
    if (!active || std::none_of(frames.begin(), frames.end(), changesTheUnit))
        return QString();
    if (!changeSent)
        return heldBeforeAnyFrame(earlierChangeSent);
    // What an earlier programming left may be part of this one's changes.
    return translated(partMayBeHeld || earlierChangeSent ? newOldOrPartHeldText : newOrOldHeldText);
}

QString ProgrammingEngine::heldBeforeAnyFrame(bool earlierChangesSent)
{
    return translated(earlierChangesSent ? newOldOrPartHeldText : oldHeldText);
}

QString ProgrammingEngine::failureText(const char *what) const
{
    // A read-back names the write it checks.
    const QByteArray &named = comparing || writtenBy.value(index).isEmpty() ? inFlightFrame() : writtenBy.at(index);
    QString text = translated(what).arg(unitframes::frameName(named));
    if (partMayBeHeld)
        text += QLatin1Char(' ') + translated(partHeldText);
    return text;
}

void ProgrammingEngine::fail(const QString &why)
{
    qCCritical(category()).noquote() << "ProgrammingEngine:" << why << "pass" << passCount;
    stop();
    emit failed(why);
}
