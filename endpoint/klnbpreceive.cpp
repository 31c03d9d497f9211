// KlnBp: receiving, validation, dispatch, offers and the packet descriptions of the log.
#include "endpoint/klnbp.h"
#include "endpoint/klnbptrace.h"

#include "frame/tarnconstants.h"
#include "protocol/klcpdiscovery.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"

#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

namespace {

// Datagrams of this size or less are left to the receiver's own notification.
constexpr qint64 pendingReadThreshold = 32;
// How often the sockets are read while a box holds the program inside a datagram's handling.
constexpr int nestedReadMs = 10;

} // namespace

// Runs one round of reading with dispatchDepth raised. A round begun from the event loop takes the
// depth from 0 to 1 and starts the timer; a round the timer begins inside a box takes it from 1 to
// 2 and back, so it neither restarts nor stops the timer. Only the return to 0 stops it.
template <typename Handle>
void KlnBp::dispatching(Handle handle)
{
    // A slot may re-create the sockets or delete this endpoint while it handles a packet.
    const QPointer<KlnBp> alive(this);
    // Made at the first round and then kept as a child of the endpoint; later rounds only start
    // and stop it.
    if (!nestedReadTimer) {
        nestedReadTimer = new QTimer(this);
        nestedReadTimer->setInterval(nestedReadMs);
        connect(nestedReadTimer, &QTimer::timeout, this, &KlnBp::readWhileNested);
    }
    // The timer fires only in an event loop entered while a datagram is handled: a box the
    // handling opened. Without it the unit's answers would wait there unread (a release's
    // comparison among them) until the box closes.
    if (dispatchDepth++ == 0)
        nestedReadTimer->start();
    handle(alive);
    // The endpoint may be gone once `handle` returns, so no member is touched before `alive` is
    // tested. Its child timer went with it.
    if (alive && --dispatchDepth == 0)
        nestedReadTimer->stop();
}

// Works at each tick of nestedReadTimer. Both readers go through dispatching again, so the depth
// counts this inner round too; the pending tests keep an idle tick from starting one.
void KlnBp::readWhileNested()
{
    if (bcstReceiver && bcstReceiver->hasPendingDatagrams())
        processReceiveData();
    if ((bcstBroadcastReceiver && bcstBroadcastReceiver->hasPendingDatagrams())
        || (bcstNetworkBroadcastReceiver && bcstNetworkBroadcastReceiver->hasPendingDatagrams()))
        processBroadcastData();
}

void KlnBp::processReceiveData()
{
    dispatching([this](const QPointer<KlnBp> &alive) { readUnicasts(alive); });
}

// Empties the receiver's queue, one messageHandler call per datagram. The round stays with the
// socket it began with: if a handler puts another one into bcstReceiver, that one is left to a
// later round. Both guards are tested before each read, since any handler may delete the endpoint
// or the socket.
void KlnBp::readUnicasts(const QPointer<KlnBp> &alive)
{
    const QPointer<QUdpSocket> socket(bcstReceiver);
    while (alive && socket && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        // messageHandler unscrambles in place, so it needs bytes that may be written to.
        QByteArray bytes = datagram.data();
        // The bytes may still be scrambled; messageHandler traces the plain packet.
        qCDebug(klnbp_l).noquote() << logPrefix("processReceiveData") << "nb=" << bytes.size() << "from"
                                   << datagram.senderAddress().toString();
        messageHandler(reinterpret_cast<uint8_t *>(bytes.data()), bytes.size(), datagram.senderAddress());
    }
}

void KlnBp::processBroadcastData()
{
    dispatching([this](const QPointer<KlnBp> &alive) { readBroadcasts(alive); });
}

void KlnBp::readBroadcasts(const QPointer<KlnBp> &alive)
{
    // The list copies both pointers before the first read, so a socket that a handler creates
    // meanwhile is not read in this round.
    for (const QPointer<QUdpSocket> &socket : {bcstBroadcastReceiver, bcstNetworkBroadcastReceiver}) {
        while (alive && socket && socket->hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket->receiveDatagram();
            // isAddressedToThisTool unscrambles a copy of its own. These bytes therefore reach
            // messageHandler as they were received and are unscrambled once, there.
            QByteArray bytes = datagram.data();
            // Only the broadcasts of the adapter's network that are addressed to this tool
            // count as received here.
            if (!isAdapterBroadcast(datagram.destinationAddress(), datagram.interfaceIndex())
                || !isAddressedToThisTool(bytes)) {
                qCDebug(klnbp_l).noquote() << logPrefix("processBroadcastData") << "not for this tool, from"
                                           << datagram.senderAddress().toString() << "to"
                                           << datagram.destinationAddress().toString();
                // messageHandler is not reached, so a broadcast meant for another tool leaves
                // waitAck as it is and does not release the next packet.
                continue;
            }
            qCDebug(klnbp_l).noquote() << logPrefix("processBroadcastData") << "nb=" << bytes.size() << "from"
                                       << datagram.senderAddress().toString();
            messageHandler(reinterpret_cast<uint8_t *>(bytes.data()), bytes.size(), datagram.senderAddress());
        }
    }
}

// The interface indexes are compared only when both are known, that is above 0. With 3 for the
// adapter and 5 for the datagram the answer is false even for the limited broadcast address; with
// 0 on either side the destination address alone decides.
bool KlnBp::isAdapterBroadcast(const QHostAddress &to, int interfaceIndex) const
{
    if (adapterInterfaceIndex > 0 && interfaceIndex > 0 && interfaceIndex != adapterInterfaceIndex)
        return false;
    // Without a reported destination the datagram cannot be told from a unicast, so it does not
    // count as a broadcast.
    if (to.isNull())
        return false;
    return to == QHostAddress(QHostAddress::Broadcast) || (!bca.isNull() && to == bca)
        || (!adapterBroadcast.isNull() && to == adapterBroadcast);
}

// Judges by the destination field alone; the length field and validity are left to messageHandler.
bool KlnBp::isAddressedToThisTool(const QByteArray &datagram) const
{
    if (datagram.size() < int(KLCP_MIN_PACKET_SIZE))
        return false;
    // The copy shares its bytes with `datagram` until data() detaches it, so the unscrambling does
    // not reach the caller's bytes.
    QByteArray plain = datagram;
    klcpUnscrambleIfEnabled(reinterpret_cast<uint8_t *>(plain.data()), size_t(plain.size()));
    return klcpGetDestIp(reinterpret_cast<const uint8_t *>(plain.constData())) == bindIpv4();
}

// Reads without waiting for a notification. The size is that of the first waiting datagram, not of
// the queue: one of 33 bytes starts a round that empties the queue, while one of 32 does not, even
// if longer ones wait behind it.
void KlnBp::checkReceivedData()
{
    const bool pending = bcstReceiver && bcstReceiver->hasPendingDatagrams();
    const qint64 waiting = pending ? bcstReceiver->pendingDatagramSize() : 0;
    qCDebug(klnbp_d).noquote() << logPrefix("checkReceivedData") << "pendingData=" << (pending ? "true" : "false")
                               << "#b=" << waiting;
    if (waiting > pendingReadThreshold)
        processReceiveData();
}

// The null sender skips the comparison with the unit in session; the other checks stay.
int KlnBp::messageHandler(uint8_t *data, int len)
{
    return messageHandler(data, len, QHostAddress());
}

// Takes one datagram through unscrambling, validation, the destination check and the sender check,
// then dispatches it by type. Returns -1 for a packet dropped by a check and 0 otherwise, also for
// an unknown type or an offer that handleOffer drops. The buffer stays the caller's and is changed
// in place; the signals pass a pointer into it, which is good only as long as the caller keeps it.
int KlnBp::messageHandler(uint8_t *data, int len, const QHostAddress &sender)
{
    // Null data or a negative length becomes length 0, which the size test below refuses before a
    // header field is read.
    if (!data || len < 0)
        len = 0;
    if (len >= int(KLCP_MIN_PACKET_SIZE))
        klcpUnscrambleIfEnabled(data, size_t(len));
    // fromRawData makes no copy: the view shows the bytes after unscrambling and must not outlive
    // `data`.
    const QByteArray view = QByteArray::fromRawData(reinterpret_cast<const char *>(data), len);
    qCDebug(klnbp_l).noquote() << logPrefix("messageHandler") << klnbpTraceBytes(view);

    // Any datagram, valid or not, lets the next packet go out at once.
    waitAck = false;

    // The order matters: the length field is read only once the minimum size is there, and
    // klcpValidate runs only when the declared length fits the datagram.
    if (len < int(KLCP_MIN_PACKET_SIZE) || klcpGetLength(data) < KLCP_MIN_PACKET_SIZE
        || klcpGetLength(data) > unsigned(len) || !klcpValidate(data, size_t(len))) {
        qCCritical(klnbp_d).noquote() << "Package invalid";
        return -1;
    }

    const quint32 msgIp = klcpGetDestIp(data);
    const quint32 tarnIp = bindIpv4();
    qCDebug(klnbp_l).noquote() << logPrefix("messageHandler") << "msgIp=" << msgIp << "tarnIp=" << tarnIp;
    if (msgIp != tarnIp)
        return -1;

    // TolerantConversion below lets a sender in IPv4-mapped IPv6 form match the unit's plain IPv4
    // address; a strict comparison would drop that unit's answers.
    const uint8_t type = klcpGetType(data);
    // Offers come from any unit; everything else only from the unit in session.
    if (type != TP_OFFER && !unitAddress.isNull() && !sender.isNull()
        && !sender.isEqual(unitAddress, QHostAddress::TolerantConversion)) {
        qCWarning(klnbp_d).noquote() << logPrefix("messageHandler") << "packet from" << sender.toString()
                                     << "dropped, the unit in session is" << unitAddress.toString();
        return -1;
    }

    qCDebug(klnbp_d).noquote() << logPrefix("messageHandler") << "KLCP:" << describePacket(data);
    // A slot connected directly runs inside the emit and may delete this endpoint, so no member is
    // used after one.
    switch (type) {
    // These two are valid packets but start nothing here; listing them keeps them out of the
    // unknown-type error.
    case TP_DISCOVER:
    case TP_COMMAND:
        break;
    case TP_OFFER:
        handleOffer(data, len);
        break;
    case TP_RESPONSE:
        emit sigResponseRcvd(data);
        break;
    case TP_SETTINGS:
    case TP_ALL_STATUS:
        emit sigSettingsDataRcvd(data);
        break;
    case TP_SW_UPDATE:
        emit sigUpdateDataRcvd(data);
        break;
    default:
        qCCritical(klnbp_d).noquote() << logPrefix("messageHandler") << "KLCP Type: UNKNOWN";
        break;
    }
    return 0;
}

void KlnBp::handleOffer(uint8_t *data, int len)
{
    Q_UNUSED(len)
    char unitIp[KLCP_IPV4_TEXT_SIZE + 1] = {};
    // Each buffer has one byte more than its field and starts zeroed, which leaves room for the
    // end mark that fromLatin1 looks for.
    char secondIp[KLCP_IPV4_TEXT_SIZE + 1] = {};
    char location[KLCP_OFFER_LOCATION_SIZE + 1] = {};
    char serial[KLCP_OFFER_SERIAL_SIZE + 1] = {};
    char unitType[KLCP_OFFER_TYPE_SIZE + 1] = {};
    char mac[KLCP_OFFER_MAC_SIZE + 1] = {};
    uint16_t portNumber = 0;
    uint8_t reachable = 0;
    uint8_t passwordNeeded = 0;
    uint8_t dbStatus = 0;
    // The parser refuses an offer whose length field is shorter than the offer layout.
    if (klcpParseOffer(data, unitIp, secondIp, location, serial, unitType, mac, &portNumber, &reachable,
                       &passwordNeeded, &dbStatus)
        != 0) {
        qCCritical(klnbp_d).noquote() << logPrefix("handleOffer") << "Error! offer too short, dropped";
        return;
    }

    // Set by the first offer whose reachable field is 0; later offers do not clear it here.
    if (!staticKlInNw)
        staticKlInNw = reachable == 0;
    // Port 0 in an offer is announced as 80, the usual HTTP port.
    if (portNumber == 0)
        portNumber = 80;

    QString locText = QString::fromLatin1(location);
    QString typeText = QString::fromLatin1(unitType);
    QString serialText = QString::fromLatin1(serial);
    QString ipText = QString::fromLatin1(unitIp);
    QString macText = QString::fromLatin1(mac);
    QString portText = QString::number(portNumber);
    const bool passwdNeeded = passwordNeeded != 0;

    qCDebug(klnbp_d).noquote() << logPrefix("handleOffer") << "ip:" << ipText << "loc:" << locText
                               << "serial:" << serialText << "mac:" << macText << "port:" << portText
                               << "staticKlInNw" << (staticKlInNw ? "true" : "false")
                               << "pwdNeeded=" << (passwdNeeded ? "true" : "false") << "dbStatus=" << dbStatus;
    emit sigDialerDiscovered(locText, typeText, serialText, ipText, macText, portText, passwdNeeded,
                             DbStatus(dbStatus));
}

// Reads byte 7, the subtype, without a size check, so the packet must have been validated first,
// as in messageHandler. The type picks the table in which the subtype is looked up; a type without
// a table ends in a bare colon.
QString KlnBp::describePacket(const uint8_t *data)
{
    const uint8_t type = klcpGetType(data);
    const unsigned subtype = data[7];
    QString subtypeName;
    switch (type) {
    case TP_COMMAND:
        subtypeName = commandName(subtype);
        break;
    case TP_SETTINGS:
        subtypeName = settingsKindName(subtype);
        break;
    case TP_ALL_STATUS:
        subtypeName = allStatusKindName(subtype);
        break;
    default:
        break;
    }
    // Both texts go in with one arg call, so a percent sign in the second could not be taken for a
    // place marker.
    return QStringLiteral("%1, %2")
        .arg(QStringLiteral("destIp=%1").arg(klcpGetDestIp(data)), tpTypeName(type) + QLatin1Char(':') + subtypeName);
}

// The cast alone would cut 257 to 1 and give the name of type 1; a value above 255 is looked up as
// 0 instead. The three lookups below keep the same rule.
QString KlnBp::tpTypeName(unsigned value)
{
    return QString::fromLatin1(value <= 0xFF ? klcpTypeName(uint8_t(value)) : klcpTypeName(0));
}

QString KlnBp::commandName(unsigned value)
{
    return QString::fromLatin1(value <= 0xFF ? klcpCommandName(uint8_t(value)) : klcpCommandName(0));
}

QString KlnBp::settingsKindName(unsigned value)
{
    return QString::fromLatin1(value <= 0xFF ? klcpSettingsKindName(uint8_t(value)) : klcpSettingsKindName(0));
}

QString KlnBp::allStatusKindName(unsigned value)
{
    return QString::fromLatin1(value <= 0xFF ? klcpAllStatusKindName(uint8_t(value)) : klcpAllStatusKindName(0));
}
