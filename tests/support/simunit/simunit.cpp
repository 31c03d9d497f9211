/*
 * Takes datagrams from one or two UDP sockets, passes them through the weather object, splits them
 * into packets and answers them, with faults mixed in on demand. Faults such as a lost answer or a
 * NACK are armed by small setters and used up in handleFrame when a frame of the matching type and
 * subtype arrives. Replies stay plain while queued and are damaged, scrambled and addressed only
 * as they leave through sendReplies and sendRaw. One timer serves the queue of delayed answers,
 * where the largest qint64 stands for an answer with no release time yet.
 */
#include "simunit.h"

#include "protocol/klcpcommand.h"
#include "protocol/klcpdiscovery.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"
#include "settings/settingtexts.h"

#include <QNetworkDatagram>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// Destination field of the "wrong destination" answers: a loopback address no tool uses.
const QHostAddress otherTool(QStringLiteral("127.254.254.254"));

QString hex(const uint8_t *bytes, int length)
{
    // fromRawData does not copy, but toHex builds a new array, so the string does not depend on
    // the caller's buffer.
    return QString::fromLatin1(QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), length).toHex());
}

// The codec's scrambling flag stays off in this program: packets are built plain and
// scrambled here, so the scenarios can damage them first.
int unscramble(uint8_t *bytes, size_t available)
{
    klcpSetEncrypt(1);
    const int result = klcpUnscramble(bytes, 0, klcpGetScrambleSeed(), available);
    klcpSetEncrypt(0);
    return result;
}

// The frame's kind for the report: its type, and for settings and commands also the
// subtype ("TP_SETTINGS/GET_FIXED"), as the codec names them.
QString kindName(uint8_t type, uint8_t subtype)
{
    QString name = QString::fromLatin1(klcpTypeName(type));
    if (type == TP_SETTINGS)
        name += QLatin1Char('/') + QString::fromLatin1(klcpSettingsKindName(subtype));
    else if (type == TP_COMMAND)
        name += QLatin1Char('/') + QString::fromLatin1(klcpCommandName(subtype));
    else if (type == TP_ALL_STATUS)
        name += QLatin1Char('/') + QString::fromLatin1(klcpAllStatusKindName(subtype));
    return name;
}

} // namespace

SimUnit::SimUnit(SimUnitConfig &unitConfig, std::function<void(const QString &)> reportLine, QObject *parent)
    : QObject(parent)
    , weather([this](const QString &line) { report(line); })
    , config(unitConfig)
    , report(std::move(reportLine))
{
    klcpSetEncrypt(0);
    // Due times of answers and the end of a silence are milliseconds on this clock, so they can be
    // compared directly.
    clock.start();
    answerTimer.setSingleShot(true);
    // Qt's default coarse timers may be off by about five percent, which would blur the delays a
    // test asks for.
    answerTimer.setTimerType(Qt::PreciseTimer);
    connect(&answerTimer, &QTimer::timeout, this, &SimUnit::sendDueAnswers);
}

bool SimUnit::start(QString *error)
{
    if (!socket.bind(config.address, config.listenPort)) {
        *error = QStringLiteral("cannot bind %1:%2: %3")
                     .arg(config.address.toString())
                     .arg(config.listenPort)
                     .arg(socket.errorString());
        return false;
    }
    connect(&socket, &QUdpSocket::readyRead, this, [this] { readDatagrams(socket); });
    // The second socket is left unbound when its address would repeat the main one.
    if (!config.discoveryAddress.isNull() && config.discoveryAddress != config.address) {
        // ShareAddress sets SO_REUSEADDR: every unit naming the address binds it too.
        if (!discoverySocket.bind(config.discoveryAddress, config.listenPort,
                                  QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
            *error = QStringLiteral("cannot bind %1:%2: %3")
                         .arg(config.discoveryAddress.toString())
                         .arg(config.listenPort)
                         .arg(discoverySocket.errorString());
            return false;
        }
        connect(&discoverySocket, &QUdpSocket::readyRead, this, [this] { readDatagrams(discoverySocket); });
    }
    return true;
}

void SimUnit::readWaitingDatagrams()
{
    readDatagrams(socket);
    // start may have left this socket unbound, and only a bound one is read.
    if (discoverySocket.state() == QAbstractSocket::BoundState)
        readDatagrams(discoverySocket);
}

void SimUnit::readDatagrams(QUdpSocket &receiver)
{
    // Each socket is bound to one address, so its own address is where the datagram went.
    const QHostAddress at = receiver.localAddress();
    // Reads until nothing is pending, because Qt does not signal readyRead again for datagrams
    // left unread.
    while (receiver.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = receiver.receiveDatagram();
        // The callback holds its own copies of the bytes and both addresses, so it can run after
        // this loop has moved on.
        weather.carry(SimUnitWeather::Direction::ToUnit, datagram.data(),
                      [this, bytes = datagram.data(), from = datagram.senderAddress(), at] {
                          handleDatagram(bytes, from, at);
                      });
    }
}

void SimUnit::handleDatagram(QByteArray bytes, const QHostAddress &from, const QHostAddress &at)
{
    ++datagramCount;
    // Reported before unscrambling changes the buffer in place, so the hex shows the bytes as they
    // travelled. An empty datagram gets "-" to keep the number of fields constant.
    report(QStringLiteral("dgram %1 %2 %3 %4 %5")
               .arg(datagramCount)
               .arg(from.toString())
               .arg(bytes.size())
               .arg(bytes.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(bytes.toHex()), at.toString()));
    // Packets held back by the tool travel back to back in one datagram.
    auto *pos = reinterpret_cast<uint8_t *>(bytes.data());
    int remaining = bytes.size();
    while (remaining > 0) {
        // The order matters: the size check comes before unscrambling, and validation needs plain
        // bytes. The length is read only from a valid packet, so after a bad one the next start is
        // unknown and the rest of the datagram is dropped.
        if (remaining < int(KLCP_MIN_PACKET_SIZE)
            || (config.encrypt && unscramble(pos, size_t(remaining)) != 0)
            || !klcpValidate(pos, size_t(remaining))) {
            report(QStringLiteral("rxbad %1 %2 %3 %4")
                       .arg(datagramCount)
                       .arg(from.toString(), hex(pos, remaining), at.toString()));
            return;
        }
        const int length = klcpGetLength(pos);
        handleFrame(pos, length, from, at);
        // With a first packet of 16 bytes in a datagram of 40, the next pass starts at offset 16
        // with 24 bytes remaining.
        pos += length;
        remaining -= length;
    }
}

void SimUnit::handleFrame(const uint8_t *frame, int length, const QHostAddress &from, const QHostAddress &at)
{
    const uint8_t type = klcpGetType(frame);
    const uint8_t subtype = klcpGetSubtype(frame);
    report(QStringLiteral("rx %1 %2 %3 %4 %5 %6 %7")
               .arg(datagramCount)
               .arg(from.toString())
               .arg(type)
               .arg(subtype)
               .arg(hex(frame, length), kindName(type, subtype), at.toString()));

    // A discover packet may name the address to answer; zero or a failed parse falls back to the
    // sender. The choice also serves later unsolicited packets, until another frame replaces it.
    uint32_t discoverIp = 0;
    if (type == TP_DISCOVER && klcpParseDiscover(frame, &discoverIp) == 0 && discoverIp != 0)
        toolAddress = QHostAddress(discoverIp);
    else
        toolAddress = from;
    // A late copy of an earlier answer reaches the tool behind this request, whatever the
    // unit does with it.
    if (!lateCopy.isEmpty() && (!lateCopyOnSameKind || (lateCopyType == type && lateCopySubtype == subtype)))
        sendReplies(std::exchange(lateCopy, SimReplies()));

    if (dropRequest.fires(type, subtype)) {
        // While repeats are left, the trigger is armed again for the same type and subtype, so a
        // resent request can be dropped too.
        if (dropRepeats > 0) {
            --dropRepeats;
            dropRequest = {true, type, subtype, 0};
        }
        report(QStringLiteral("dropped %1 %2").arg(type).arg(subtype));
        return;
    }
    // The counter drops only on a matching frame. For the third match it starts at 2, is seen as
    // 2, 1 and 0, and fires on the 0; that third frame already falls into the silence.
    if (silenceWhile.armed && silenceWhile.type == type && silenceWhile.subtype == subtype
        && silenceWhile.before-- == 0) {
        silenceWhile.armed = false;
        silentUntilMs = clock.elapsed() + silenceWhile.ms;
        report(QStringLiteral("silent %1 %2 %3").arg(type).arg(subtype).arg(silenceWhile.ms));
    }
    // Leaves before frameTaken, so a frame in a timed silence is not witnessed, unlike one that
    // meets the Silent mode below.
    if (clock.elapsed() < silentUntilMs)
        return;
    if (frameTaken)
        frameTaken(frame);
    if (silence.armed && silence.type == type && silence.subtype == subtype) {
        // The trigger is used up, but the mode it sets lasts until it is changed again. This frame
        // gets no answer either.
        silence.armed = false;
        mode = SimReplyMode::Silent;
    }
    if (mode == SimReplyMode::Silent)
        return;
    // Must come before the stray ACK, the NACK and the handlers, because they build packets and
    // the codec's destination is shared state.
    setDestinationForReplies();
    sendStrayAckFor(type, subtype);
    SimReplies replies;
    const bool nackThis = nackNext.count > 0 && nackNext.type == type && nackNext.subtype == subtype;
    if (nackThis)
        --nackNext.count;
    // The Nack mode spares discovery, so the unit can still be found, while a counted NACK applies
    // to whatever type it names. In both cases the handler is not run, so a refused request
    // changes nothing.
    if ((mode == SimReplyMode::Nack && type != TP_DISCOVER) || nackThis) {
        uint8_t nack[KLCP_RESPONSE_SIZE];
        replies << QByteArray(reinterpret_cast<const char *>(nack), klcpBuildResponse(nack, RESP_NACK));
    } else if (!requestDispatcher.dispatch(SimRequest{frame, length, from}, &replies)) {
        report(QStringLiteral("unhandled %1 %2").arg(type).arg(subtype));
        return;
    }
    // Comes before this request's own delay is worked out, so a request cannot release the answer
    // it is about to have held.
    releaseHeldAnswerOn(type, subtype);
    // Checked after dispatch: the handler has done its work and only the answer goes missing. With
    // skip at 1, the first match is answered and the second loses its answer.
    if (loseAnswer.armed && loseAnswer.type == type && loseAnswer.subtype == subtype && loseAnswer.skip-- == 0) {
        loseAnswer.armed = false;
        report(QStringLiteral("lost %1 %2").arg(type).arg(subtype));
        if (loseAnswer.silentMs > 0) {
            silentUntilMs = clock.elapsed() + loseAnswer.silentMs;
            report(QStringLiteral("silent %1 %2 %3").arg(type).arg(subtype).arg(loseAnswer.silentMs));
        }
        return;
    }
    if (doubleAnswer.fires(type, subtype)) {
        report(QStringLiteral("doubled %1 %2").arg(type).arg(subtype));
        if (doubleCopyLate) {
            // The copy is kept plain, so it takes on the reply mode and tool address in force when
            // a later frame sends it.
            lateCopy = replies;
            lateCopyType = type;
            lateCopySubtype = subtype;
        }
        else
            replies += SimReplies(replies);
    }
    const int delay = replyDelayFor(type, subtype);
    if (delay == heldMs)
        held = {type, subtype, heldOnAnyRequest};
    // A held answer gets the largest possible time, which no clock reading reaches, so only
    // releaseHeldAnswerOn can free it.
    const qint64 due = delay == heldMs ? std::numeric_limits<qint64>::max() : clock.elapsed() + delay;
    // The short cut needs an empty queue. At 200 ms, an undelayed answer behind one due at 500 is
    // queued for 500 too, and behind a held one it is held as well.
    if (pendingAnswers.isEmpty() && due <= clock.elapsed()) {
        sendReplies(replies);
        return;
    }
    // Never before an answer that is still to go out.
    pendingAnswers.append({pendingAnswers.isEmpty() ? due : std::max(due, pendingAnswers.last().dueMs), replies});
    // A running timer is already set for the front of the queue, which appending does not change.
    // A held front needs no timer.
    if (!answerTimer.isActive() && pendingAnswers.first().dueMs != std::numeric_limits<qint64>::max())
        answerTimer.start(int(std::max<qint64>(0, pendingAnswers.first().dueMs - clock.elapsed())));
}

void SimUnit::releaseHeldAnswerOn(uint8_t type, uint8_t subtype)
{
    const bool repeat = held.type == type && held.subtype == subtype;
    // A negative type means nothing is held. Otherwise a repeat of the held kind releases it, or
    // any request except discovery when onAnyRequest is set.
    if (held.type < 0 || !(repeat || (held.onAnyRequest && type != TP_DISCOVER)))
        return;
    held = {};
    // Answers queued behind the held one took over its endless due time, so all of them are made
    // due together and keep their order.
    for (PendingAnswer &answer : pendingAnswers) {
        if (answer.dueMs == std::numeric_limits<qint64>::max())
            answer.dueMs = clock.elapsed();
    }
    answerTimer.stop();
    // Sending waits for the event loop, so the current request's own answer is queued behind the
    // released ones first.
    answerTimer.start(0);
}

void SimUnit::sendDueAnswers()
{
    // Stops at the first answer not yet due, even if a later one is, which keeps answers in
    // request order.
    while (!pendingAnswers.isEmpty() && pendingAnswers.first().dueMs <= clock.elapsed())
        sendReplies(pendingAnswers.takeFirst().replies);
    if (!pendingAnswers.isEmpty() && pendingAnswers.first().dueMs != std::numeric_limits<qint64>::max())
        answerTimer.start(int(std::max<qint64>(0, pendingAnswers.first().dueMs - clock.elapsed())));
}

void SimUnit::answerLateOnce(int ms, int type, int subtype)
{
    // A negative type or subtype matches any. The delay serves one answer and is used up in
    // replyDelayFor.
    lateAnswer = {true, ms, type, subtype};
}

void SimUnit::answerWhenAskedAgain(int type, int subtype, bool onAnyRequest)
{
    // heldMs is a marker in place of a delay: the answer waits for a further request, not for a
    // time.
    lateAnswer = {true, heldMs, type, subtype, onAnyRequest};
}

void SimUnit::silenceAt(int type, int subtype)
{
    silence = {true, type, subtype};
}

void SimUnit::silenceFor(int ms, int type, int subtype, int nth)
{
    // nth counts from 1 and is stored as the number of matches to let pass first, so 1 becomes 0
    // and the first match fires.
    silenceWhile = {true, ms, type, subtype, nth - 1};
}

void SimUnit::dropLinkFor(int ms)
{
    // Starts at once without waiting for a frame, and replaces the end of a silence already
    // running, even with an earlier one.
    silentUntilMs = clock.elapsed() + ms;
    report(QStringLiteral("silent link %1").arg(ms));
}

void SimUnit::loseAnswerAt(int type, int subtype, int nth, int silentMs)
{
    loseAnswer = {true, type, subtype, nth - 1, silentMs};
}

void SimUnit::nackAt(int type, int subtype, int count)
{
    nackNext = {count, type, subtype};
}

void SimUnit::strayAckAt(int type, int subtype)
{
    strayAck = {true, type, subtype};
}

void SimUnit::sendStrayAckFor(uint8_t type, uint8_t subtype)
{
    if (!strayAck.armed || strayAck.type != type || strayAck.subtype != subtype)
        return;
    // Disarmed after one use. The ACK leaves before the request is dispatched, so it goes ahead of
    // the real answer.
    strayAck.armed = false;
    uint8_t ack[KLCP_RESPONSE_SIZE];
    report(QStringLiteral("stray %1 %2").arg(type).arg(subtype));
    sendReplies({QByteArray(reinterpret_cast<const char *>(ack), klcpBuildResponse(ack, RESP_ACK))});
}

int SimUnit::replyDelayFor(uint8_t type, uint8_t subtype)
{
    if (lateAnswer.armed && (lateAnswer.type < 0 || lateAnswer.type == type)
        && (lateAnswer.subtype < 0 || lateAnswer.subtype == subtype)) {
        lateAnswer.armed = false;
        // handleFrame reads this right after the call, when it records what may release the held
        // answer.
        heldOnAnyRequest = lateAnswer.onAnyRequest;
        report(QStringLiteral("late %1 %2 %3")
                   .arg(type)
                   .arg(subtype)
                   .arg(lateAnswer.ms == heldMs ? QStringLiteral("again") : QString::number(lateAnswer.ms)));
        return lateAnswer.ms;
    }
    return replyDelayMs;
}

void SimUnit::setDestinationForReplies()
{
    const QHostAddress field = mode == SimReplyMode::WrongDestination ? otherTool : toolAddress;
    klcpSetDestIp(nullptr, textToIpv4(field.toString()));
}

QByteArray SimUnit::finishForSending(QByteArray plain) const
{
    auto *bytes = reinterpret_cast<uint8_t *>(plain.data());
    // Changing the last byte before scrambling lets the packet unscramble normally and fail only
    // on its contents. The value always differs, as 255 wraps to 0.
    if (mode == SimReplyMode::Damaged)
        bytes[plain.size() - 1] = uint8_t(bytes[plain.size() - 1] + 1);
    if (config.encrypt)
        klcpScramble(bytes, size_t(plain.size()), klcpGetScrambleSeed());
    return plain;
}

void SimUnit::sendReplies(const SimReplies &plain)
{
    for (const QByteArray &packet : plain) {
        // Also protects finishForSending, which indexes the last byte and so needs a packet that
        // is not empty.
        if (packet.size() < int(KLCP_MIN_PACKET_SIZE)) {
            report(QStringLiteral("error no answer built"));
            continue;
        }
        // A null address stands for the default: the unit's own socket as source, the tool as
        // destination.
        const QHostAddress from = mode == SimReplyMode::Foreign ? config.foreignAddress : QHostAddress();
        const QHostAddress to = mode == SimReplyMode::Broadcast ? config.broadcastAddress : QHostAddress();
        sendRaw(finishForSending(packet), from, to);
    }
}

bool SimUnit::sendUnsolicited(uint8_t type, uint8_t subtype)
{
    setDestinationForReplies();
    uint8_t buf[KLCP_COMMAND_SIZE];
    klcpBuildCommand(buf, subtype); // a bare header, then the type of choice
    buf[6] = type;
    // Recomputed after the type byte is replaced, since the built checksum covered the old type.
    // It spans all bytes but the last, where it is stored.
    buf[KLCP_COMMAND_SIZE - 1] = klcpChecksum(buf, KLCP_COMMAND_SIZE - 1);
    return sendRaw(finishForSending(QByteArray(reinterpret_cast<const char *>(buf), KLCP_COMMAND_SIZE)));
}

bool SimUnit::sendRaw(const QByteArray &bytes, const QHostAddress &from, const QHostAddress &to)
{
    const QHostAddress destination = to.isNull() ? toolAddress : to;
    if (destination.isNull()) {
        report(QStringLiteral("error no tool address"));
        return false;
    }
    // In calm weather the result is that of the write itself. Otherwise true only means the packet
    // was handed to the weather, and a later write failure shows just in the report.
    if (weather.isCalm())
        return writeNow(bytes, from, destination);
    weather.carry(SimUnitWeather::Direction::FromUnit, bytes,
                  [this, bytes, from, destination] { writeNow(bytes, from, destination); });
    return true;
}

bool SimUnit::writeNow(const QByteArray &bytes, const QHostAddress &from, const QHostAddress &destination)
{
    qint64 written = -1;
    if (from.isNull() || from == config.address) {
        written = socket.writeDatagram(bytes, destination, config.replyPort);
    } else {
        // A datagram's source address comes from its socket, so another address needs a socket of
        // its own. Port 0 lets the system choose the source port, and the socket closes on leaving
        // the block.
        QUdpSocket other;
        if (!other.bind(from, 0)) {
            report(QStringLiteral("error cannot bind %1").arg(from.toString()));
            return false;
        }
        written = other.writeDatagram(bytes, destination, config.replyPort);
    }
    report(QStringLiteral("tx %1 %2 %3")
               .arg(destination.toString())
               .arg(written)
               .arg(QString::fromLatin1(bytes.toHex())));
    return written == bytes.size();
}
