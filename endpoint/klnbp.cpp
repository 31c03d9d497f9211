// KlnBp: life cycle, sockets, sending and the discovery broadcast.
#include "endpoint/klnbp.h"

#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "protocol/klcpbytes.h"
#include "protocol/klcpdiscovery.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"
#include "endpoint/klnbphost.h"
#include "endpoint/klnbptrace.h"
#include "endpoint/unitsockets.h"
#include "settings/settingtexts.h"

#include <QNetworkInterface>
#include <QUdpSocket>
#include <QTimer>

#include <algorithm>

#include <cstring>

namespace {

const QString mainObjectName = QStringLiteral("TarnMain");
// These texts are matched by signature at run time, so a changed parameter list in either class
// still compiles and shows only as a failed connect.
const char *const dialerDiscoveredSignal =
    SIGNAL(sigDialerDiscovered(QString &, QString &, QString &, QString &, QString &, QString &, bool, DbStatus));
const char *const dialerDiscoveredSlot =
    SLOT(dialerDiscovered(QString &, QString &, QString &, QString &, QString &, QString &, bool, DbStatus));
const char *const discoverDoneSignal = SIGNAL(sigBroadcastDiscoverDone());
const char *const checkDialersSlot = SLOT(startCheckDialersTmr());

// Used only while no live host answers; otherwise the host's own time-out counts.
constexpr quint16 defaultResponseTimeoutMs = 10000;
constexpr int reinitDelayMs = 2000;
constexpr int holdBackMs = 1500;
// Must be at least KLCP_DISCOVER_SIZE, or createDiscover refuses the buffer and no discovery is
// sent.
constexpr unsigned discoverBufferSize = 16;

bool isBindableIpv4(const QHostAddress &address)
{
    return UnitSockets::isBindableIpv4(address);
}

} // namespace

// The order matters: the host must be attached before takeUnitSockets asks it for its sockets, and
// both must be in place before initialiseSockets reads the adapter address and binds. A missing
// broadcast receiver is enough to start the retries, even when initialiseSockets returned true.
KlnBp::KlnBp(QString bcaText, QString nwBindAddrText, QObject *parent, KlnBpHost *givenHost)
    : QObject(parent)
    , bca(bcaText)
    , nwBindAddr(nwBindAddrText)
{
    setObjectName(QStringLiteral("KlnBp"));
    askHostForLogins();
    attachHost(givenHost);
    takeUnitSockets();
    if (!initialiseSockets() || needsRetry())
        QTimer::singleShot(TarnConfig::scaledMs(reinitDelayMs), this, &KlnBp::re_initSockets);
}

KlnBp::KlnBp(QString bcaText, QString nwBindAddrText, QObject *parent)
    : QObject(parent)
    , bca(bcaText)
    , nwBindAddr(nwBindAddrText)
{
    setObjectName(QStringLiteral("KlnBp"));
    askHostForLogins();
    findHostAmongAncestors();
    takeUnitSockets();
    if (!initialiseSockets() || needsRetry())
        QTimer::singleShot(TarnConfig::scaledMs(reinitDelayMs), this, &KlnBp::re_initSockets);
}

// Both callbacks look the host up at each call instead of capturing it, so they stay valid when
// the host goes first. Without a host the login check returns a reason, and a reason means
// refusal.
void KlnBp::askHostForLogins()
{
    writeGate.setLoginCheck([this](const QString &mac, const uint8_t *plain) {
        const KlnBpHost *h = liveHost();
        return h ? h->loginRefusal(mac, plain) : QStringLiteral("no session keeps what is known of its login");
    });
    writeGate.setRestartNote([this](const QString &mac, bool sent) {
        if (KlnBpHost *h = liveHost())
            h->restartSent(mac, sent);
    });
}

void KlnBp::attachHost(KlnBpHost *givenHost)
{
    if (!givenHost) {
        qCCritical(klnbp_d).noquote() << "Error! main not found!";
        return;
    }
    host = givenHost;
    // KlnBpHost is an interface and not itself handled as a QObject here, hence the cross cast.
    // For a host that is no QObject mainWnd stays null, and liveHost then treats the endpoint as
    // having no host.
    mainWnd = dynamic_cast<QObject *>(givenHost);
    hostMetaObject = mainWnd ? mainWnd->metaObject() : nullptr;
    host->setCurrentKlnBp(this);
}

void KlnBp::findHostAmongAncestors()
{
    // The nearest ancestor with the name wins. The loop starts at the parent, so the endpoint
    // itself is never considered.
    for (QObject *ancestor = parent(); ancestor; ancestor = ancestor->parent()) {
        if (ancestor->objectName() == mainObjectName) {
            mainWnd = ancestor;
            break;
        }
    }
    if (!mainWnd) {
        qCCritical(klnbp_d).noquote() << "Error! main not found!";
        return;
    }
    // Remembers the class of the whole object. liveHost compares against it later, because the
    // meta-object changes as soon as the derived part has been destroyed.
    hostMetaObject = mainWnd->metaObject();
    host = dynamic_cast<KlnBpHost *>(mainWnd.data());
    if (host)
        host->setCurrentKlnBp(this);
    else
        qCCritical(klnbp_d).noquote() << logPrefix("KlnBp")
                                      << "Error! main window offers no endpoint access; adapter address"
                                      << nwBindAddr.toString() << "and the default response time-out are used";
    // By signature, as the main window declares its slots.
    discoveredConnection = connect(this, dialerDiscoveredSignal, mainWnd, dialerDiscoveredSlot);
    discoverDoneConnection = connect(this, discoverDoneSignal, mainWnd, checkDialersSlot);
}

KlnBp::~KlnBp()
{
    qCDebug(klnbp_d).noquote() << "~KlnBp";
    // Must come before closeSockets, which clears bcstSender; anything still held back would then
    // be lost. No answer is awaited, since this object is about to go.
    sendHeldBack("~KlnBp", false);
    closeSockets();
    // The connections end with either object; they are dropped here so that a main window
    // that outlives this endpoint hears nothing more from it.
    disconnect(discoveredConnection);
    disconnect(discoverDoneConnection);
    if (KlnBpHost *h = liveHost()) {
        // Only our own entry: a newer endpoint may already have taken the main window's slot.
        if (h->currentKlnBp() == this)
            h->setCurrentKlnBp(nullptr);
    }
}

QString KlnBp::logPrefix(const char *method) const
{
    return QStringLiteral("%1::%2():").arg(objectName(), QLatin1String(method));
}

// Ask for the host anew before each use and check for null; a kept pointer could outlive the
// host's own class part.
KlnBpHost *KlnBp::liveHost() const
{
    // While the host is destroyed its children go last; by then its own class part is
    // gone, which shows in its meta-object (or the guard is cleared already).
    if (!host || !mainWnd || mainWnd->metaObject() != hostMetaObject)
        return nullptr;
    return host;
}

quint16 KlnBp::sendPort() const
{
    if (KlnBpHost *h = liveHost())
        return h->sendPort();
    return KLCP_SEND_PORT;
}

quint16 KlnBp::responseTimeoutMs() const
{
    if (KlnBpHost *h = liveHost())
        return h->unitResponseTimeout();
    return defaultResponseTimeoutMs;
}

// Brings the endpoint to a fresh state: permits revoked, adapter address read again, sockets
// fitted, old input dropped and held-back output sent. The result covers the sender and the
// unicast receiver only; needsRetry also looks at the broadcast receivers.
bool KlnBp::initialiseSockets()
{
    qCDebug(klnbp_d).noquote() << logPrefix("initialiseSockets") << "bca=" << bca.toString() << "nwBindAddr="
                               << nwBindAddr.toString();
    socketsOk = true;
    // Every road sets the sockets up anew after a time-out or a fault: the unit that answers
    // next may be another one, so nothing is written to it before it is compared again.
    writeGate.revoke("the sockets are set up anew");

    // The host's present address replaces the one given at construction. When it reports nothing
    // bindable, the last usable address stays in force.
    if (KlnBpHost *h = liveHost()) {
        const QString adapterText = h->adapterIpAddress();
        const QHostAddress adapter(adapterText);
        if (isBindableIpv4(adapter))
            nwBindAddr = adapter;
        else
            qCWarning(klnbp_d).noquote() << logPrefix("initialiseSockets") << "adapter reports no address ("
                                         << adapterText << "), keeping" << nwBindAddr.toString();
    }
    // Must follow the address update, as it searches for nwBindAddr, and precede fitSockets, which
    // uses the broadcast address found here.
    lookUpAdapter();

    fitSockets();
    // What waited was meant for what was asked before.
    if (const int dropped = unitPorts->dropPending())
        qCDebug(klnbp_d).noquote() << logPrefix("initialiseSockets") << "dropped" << dropped << "waiting datagrams";

    // Cleared before the held-back bytes go out, because sending them may set it again through
    // armAfterSend.
    waitAck = false;
    // What was held back for an answer that will no longer come goes out now: a restart or
    // a logout among it must reach its unit.
    sendHeldBack("initialiseSockets", true);
    return socketsOk;
}

void KlnBp::fitSockets()
{
    // The guarded pointer is null once the host's UnitSockets is destroyed. The replacement is a
    // child of this endpoint and is deleted with it.
    if (!unitPorts) // the host's went with it
        unitPorts = ownUnitPorts = new UnitSockets(this);
    // The broadcast address found on the interface is preferred; the constructor's bca serves only
    // when the lookup found none.
    const UnitSockets::Opened opened =
        unitPorts->open(nwBindAddr, adapterBroadcast.isNull() ? bca : adapterBroadcast, sendPort());
    bcstSender = unitPorts->sender();
    bcstReceiver = unitPorts->receiver();
    bcstBroadcastReceiver = unitPorts->broadcastReceiver();
    bcstNetworkBroadcastReceiver = unitPorts->networkBroadcastReceiver();
    // Each failure once, not at every try while a port stays held.
    if (!opened.sender && opened.failuresChanged)
        qCCritical(klnbp_d).noquote() << logPrefix("initialiseSockets") << "Error! bind Sender" << opened.senderFailure;
    if (!opened.receiver && opened.failuresChanged)
        qCCritical(klnbp_d).noquote() << logPrefix("initialiseSockets") << "Error! bind Reciever"
                                      << opened.receiverFailure;
    socketsOk = opened.sender && opened.receiver;
    // Broadcast answers of the units. Without it unicast still works, so a failure here is
    // reported but does not count against socketsOk.
    if (!opened.broadcastReceiver && opened.failuresChanged && isBindableIpv4(nwBindAddr))
        qCCritical(klnbp_d).noquote() << logPrefix("initialiseSockets") << "Error! bind broadcast receiver"
                                      << opened.broadcastFailure;

    // The newest endpoint alone reads them.
    for (QUdpSocket *socket : {bcstReceiver.data(), bcstBroadcastReceiver.data(), bcstNetworkBroadcastReceiver.data()})
        if (socket)
            disconnect(socket, &QUdpSocket::readyRead, nullptr, nullptr);
    // Connected after the general disconnect above, so repeated fitting leaves exactly one
    // connection and a datagram is not announced twice.
    if (bcstReceiver)
        connect(bcstReceiver, &QUdpSocket::readyRead, this, &KlnBp::processReceiveData);
    for (QUdpSocket *socket : {bcstBroadcastReceiver.data(), bcstNetworkBroadcastReceiver.data()})
        if (socket)
            connect(socket, &QUdpSocket::readyRead, this, &KlnBp::processBroadcastData);
}

// Stricter than socketsOk: a missing broadcast receiver lets unicast work go on but still keeps
// the retries running.
bool KlnBp::needsRetry() const
{
    return !socketsOk || !unitPorts || !unitPorts->allBound();
}

void KlnBp::takeUnitSockets()
{
    if (KlnBpHost *h = liveHost())
        unitPorts = h->unitSockets();
    if (!unitPorts)
        unitPorts = ownUnitPorts = new UnitSockets(this);
}

void KlnBp::lookUpAdapter()
{
    // Reset first, so that values of a former adapter do not survive when no interface carries
    // nwBindAddr any more. Index 0 then means unknown.
    adapterBroadcast = QHostAddress();
    adapterInterfaceIndex = 0;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (entry.ip() == nwBindAddr) {
                adapterBroadcast = entry.broadcast();
                adapterInterfaceIndex = interface.index();
                return;
            }
        }
    }
}

// Only this endpoint's own connections are cut, so a newer endpoint already reading the same
// sockets is not disturbed. The sockets are not deleted here; they belong to the UnitSockets that
// opened them.
void KlnBp::detachSockets()
{
    if (bcstReceiver)
        disconnect(bcstReceiver, &QUdpSocket::readyRead, this, &KlnBp::processReceiveData);
    for (QUdpSocket *socket : {bcstBroadcastReceiver.data(), bcstNetworkBroadcastReceiver.data()})
        if (socket)
            disconnect(socket, &QUdpSocket::readyRead, this, &KlnBp::processBroadcastData);
    bcstSender = nullptr;
    bcstReceiver = nullptr;
    bcstBroadcastReceiver = nullptr;
    bcstNetworkBroadcastReceiver = nullptr;
}

void KlnBp::closeSockets()
{
    if (bcstSender)
        qCDebug(klnbp_d).noquote() << "bcstSender";
    if (bcstReceiver)
        qCDebug(klnbp_d).noquote() << "bcstReceiver";
    detachSockets();
    // Nothing reaches them from here after this; the host's stay bound for the next endpoint.
    if (ownUnitPorts)
        ownUnitPorts->close();
}

// Repeats itself every reinitDelayMs (scaled) until needsRetry is false. The two branches differ
// in what they cost: fitSockets alone keeps the write permits, the waiting input and the held-back
// packet, while initialiseSockets gives these up or sends them.
void KlnBp::re_initSockets()
{
    qCDebug(klnbp_d).noquote() << logPrefix("re_initSockets");
    if (socketsOk) {
        // Only the broadcast receiver is missing: what is under way goes on.
        fitSockets();
    } else {
        waitAck = false;
        initialiseSockets();
    }
    if (needsRetry())
        QTimer::singleShot(TarnConfig::scaledMs(reinitDelayMs), this, &KlnBp::re_initSockets);
}

QHostAddress KlnBp::destination(bool broadcast) const
{
    // While staticKlInNw is set, packets meant for one unit also take the broadcast address.
    if (broadcast || staticKlInNw)
        return QHostAddress(TarnConfig::broadcastAddress());
    return unitAddress;
}

int KlnBp::writeDatagram(const QByteArray &bytes, const QHostAddress &to, const char *method)
{
    if (!bcstSender || bcstSender->state() != QAbstractSocket::BoundState) {
        qCCritical(klnbp_d).noquote() << logPrefix(method) << "Error! bcstSender not bound, nothing sent";
        return -1;
    }
    // A null QHostAddress is not IPv4, so nothing leaves while no unit address has been set.
    if (to.protocol() != QAbstractSocket::IPv4Protocol) {
        qCCritical(klnbp_d).noquote() << logPrefix(method) << "Error! no destination address, nothing sent";
        return -1;
    }
    return int(bcstSender->writeDatagram(bytes, to, sendPort()));
}

// Records that a packet has left: an answer is awaited unless the subtype is 3, and a check of the
// receive socket is scheduled in either case.
void KlnBp::armAfterSend(uint8_t subtype)
{
    // Byte 7 equal to 3 is sent without waiting for an answer, whatever the packet's type.
    if (subtype != 3)
        waitAck = true;
    // Created at the first send. The clock is started once and not restarted, since the due times
    // in the list are milliseconds counted from that moment.
    if (!receiveCheckTimer) {
        receiveCheckTimer = new QTimer(this);
        receiveCheckTimer->setSingleShot(true);
        connect(receiveCheckTimer, &QTimer::timeout, this, &KlnBp::runDueReceiveChecks);
        receiveCheckClock.start();
    }
    // Time-outs may differ between sends, so the list is kept in order of due time.
    const qint64 due = receiveCheckClock.elapsed() + TarnConfig::scaledMs(responseTimeoutMs());
    // Inserting behind equal values keeps the list sorted. With 10000 and 12000 waiting, a new due
    // time of 11000 goes between them.
    receiveChecksDue.insert(std::upper_bound(receiveChecksDue.begin(), receiveChecksDue.end(), due), due);
    // The timer is restarted only when the new entry is the earliest. In the example above 10000
    // stays in front, so the running timer is already right.
    if (receiveChecksDue.front() == due)
        receiveCheckTimer->start(int(due - receiveCheckClock.elapsed()));
}

void KlnBp::runDueReceiveChecks()
{
    while (!receiveChecksDue.empty() && receiveChecksDue.front() <= receiveCheckClock.elapsed()) {
        // Removed before the check runs, so that the list is consistent should the check lead to
        // another send, which inserts into the same list.
        receiveChecksDue.pop_front();
        checkReceivedData();
    }
    // The front entry may fall due between the loop's last test and this line. The lower bound of
    // 0 then makes the timer fire at once instead of getting a negative interval.
    if (!receiveChecksDue.empty())
        receiveCheckTimer->start(int(std::max<qint64>(0, receiveChecksDue.front() - receiveCheckClock.elapsed())));
}

int KlnBp::sendMessage(uint8_t *data, int len, bool broadcast)
{
    if (!bcstSender) {
        qCCritical(klnbp_d).noquote() << "Error! bcstSender not set";
        return 0;
    }
    if (!data || len < int(KLCP_MIN_PACKET_SIZE)) {
        qCCritical(klnbp_d).noquote() << logPrefix("sendMessage") << "Error! no complete packet, len=" << len;
        return -1;
    }
    // Tested before the hold-back below, so a refused frame never enters the queue. sendHeldBack
    // does not ask the gate again.
    if (!passesGate(data, len, broadcast))
        return -1;
    if (waitAck) {
        qCDebug(klnbp_d).noquote() << "Unexpected send msg waitAck=" << "true";
        // Each held-back packet starts its own timer, but the first to fire sends the whole
        // buffer. With unscaled times, packets of 9 and 21 bytes held back at 0 and 500 ms leave
        // together as 30 bytes at 1500 ms, and the timer at 2000 ms finds nothing to send.
        QTimer::singleShot(TarnConfig::scaledMs(holdBackMs), this, &KlnBp::sendDelayedMsgDueWaitAckSetTo);
        delayedMsg.append(reinterpret_cast<const char *>(data), len);
        delayedMsgBroadcast = broadcast;
        delayedMsgTo = destination(broadcast);
        return 0;
    }

    const QHostAddress to = destination(broadcast);
    const QByteArray bytes(reinterpret_cast<const char *>(data), len);
    qCDebug(klnbp_d).noquote() << logPrefix("sendMessage") << describePacket(data) << "data=" << klnbpTraceBytes(bytes, true)
                               << " sendAddr=" << to.toString() << "port=" << sendPort() << "nb=" << len
                               << "bind addr" << nwBindAddr.toString();
    const int result = writeDatagram(bytes, to, "sendMessage");
    armAfterSend(data[7]);
    return result;
}

bool KlnBp::passesGate(const uint8_t *data, int len, bool broadcast)
{
    // The gate needs the plain form, while the caller's bytes must go out as they are, so a copy
    // is unscrambled. Its length is capped at the buffer size.
    uint8_t plain[KLCP_MAX_PACKET_SIZE];
    const int n = std::min(len, int(KLCP_MAX_PACKET_SIZE));
    memcpy(plain, data, size_t(n));
    klcpUnscrambleIfEnabled(plain, size_t(n));
    // Frames that write nothing pass without a permit, broadcast or not; discovery depends on
    // this.
    if (!UnitWriteGate::writes(plain))
        return true;
    // A write goes to the unit compared, never to every unit of the network at once.
    const QString refused = broadcast ? QStringLiteral("a write is never broadcast") : writeGate.refusal(unitAddress, plain);
    // An empty text means permitted; any other text is the reason that goes into the log.
    if (refused.isEmpty()) {
        writeGate.sent(plain);
        return true;
    }
    qCCritical(klnbp_d).noquote() << logPrefix("sendMessage") << "Error! refused:" << refused << "-"
                                  << describePacket(plain);
    return false;
}

// Clearing waitAck is what gets the packet past the hold-back in sendMessage. The size check and
// the write gate still apply, and packets already held back stay queued for their own timer.
int KlnBp::sendMessageNow(uint8_t *data, int len, bool broadcast)
{
    waitAck = false;
    return sendMessage(data, len, broadcast);
}

void KlnBp::sendDelayedMsgDueWaitAckSetTo()
{
    sendHeldBack("sendDelayedMsgDueWaitAckSetTo", true);
}

void KlnBp::sendHeldBack(const char *method, bool waitForAnswer)
{
    if (delayedMsg.isEmpty())
        return;
    // Copied and cleared before the write, so the buffer is empty whatever the outcome and the
    // remaining timers do not send the same bytes twice.
    const QByteArray bytes = delayedMsg;
    const QHostAddress to = delayedMsgTo;
    delayedMsg.clear();
    delayedMsgBroadcast = false;
    delayedMsgTo.clear();
    qCDebug(klnbp_d).noquote() << logPrefix(method) << "data=" << klnbpTraceBytes(bytes, true)
                               << " sendAddr=" << to.toString() << "port=" << sendPort() << "nb=" << bytes.size()
                               << "bind addr" << nwBindAddr.toString();
    // A result of -1 and a short count are both treated as loss. The bytes are not queued again,
    // and no answer is awaited for them.
    if (writeDatagram(bytes, to, method) != bytes.size()) {
        qCCritical(klnbp_d).noquote() << logPrefix(method) << "Error! held-back frames lost:"
                                      << describePacket(reinterpret_cast<const uint8_t *>(bytes.constData()))
                                      << "nb=" << bytes.size();
        return;
    }
    if (waitForAnswer)
        armAfterSend(uint8_t(bytes.at(7)));
}

quint32 KlnBp::bindIpv4() const
{
    return textToIpv4(nwBindAddr.toString());
}

// Returns false, with length 0, only for a buffer that is too small; a packet that fails the
// validation is logged.
bool KlnBp::createDiscover(uint8_t *buf, unsigned bufSize, int *len, const char *ipText)
{
    if (bufSize < KLCP_DISCOVER_SIZE) {
        *len = 0;
        return false;
    }
    // Host byte order, unlike bindIpv4; a text that is no IPv4 address gives 0.
    const quint32 toolIp = QHostAddress(QString::fromLatin1(ipText)).toIPv4Address();
    *len = klcpBuildDiscover(buf, toolIp);

    // The test needs the plain form; the builder has scrambled it when scrambling is on.
    uint8_t plain[KLCP_DISCOVER_SIZE];
    memcpy(plain, buf, KLCP_DISCOVER_SIZE);
    klcpUnscrambleIfEnabled(plain, KLCP_DISCOVER_SIZE);
    if (!klcpValidate(plain, KLCP_DISCOVER_SIZE))
        qCCritical(klnbp_d).noquote() << logPrefix("createDiscover") << "invalid package result=" << "false"
                                      << "len=" << *len;
    return true;
}

void KlnBp::broadcastDiscovery()
{
    qCDebug(klnbp_d).noquote() << logPrefix("broadcastDiscovery");
    uint8_t buf[discoverBufferSize];
    int len = 0;
    const QByteArray ipText = ipv4ToText(bindIpv4()).toLatin1();
    if (createDiscover(buf, sizeof buf, &len, ipText.constData())) {
        // While an answer is awaited, the discovery is held back like any other packet and leaves
        // later, still to the broadcast address.
        sendMessage(buf, len, true);
        // From here on packets for a single unit go by unicast again, until the flag is set anew.
        staticKlInNw = false;
    }
    // Emitted even when no packet was built or sent, so whoever waits for the end of the discovery
    // is not left hanging.
    emit sigBroadcastDiscoverDone();
}

bool KlnBp::buildAddressPacket(uint8_t *buf, int *len, const char *ipText1, const char *ipText2, uint8_t byte,
                               quint16 value1, const char *ipText3, quint16 value2)
{
    auto address = [](const char *text) { return QHostAddress(QString::fromLatin1(text)).toIPv4Address(); };
    // Layout by offset: total length 21 at 0, the constant 3 at 2, the first address at 3, the
    // second at 7, byte at 11, value1 at 12, the third address at 14, value2 at 18 and the
    // checksum at 20. The caller must provide 21 bytes, as nothing is checked here.
    uint8_t *p = putU16Be(buf, 21);
    p = putU8(p, 3);
    p = putU32Be(p, address(ipText1));
    p = putU32Be(p, address(ipText2));
    p = putU8(p, byte);
    p = putU16Be(p, value1);
    p = putU32Be(p, address(ipText3));
    p = putU16Be(p, value2);
    // Covers bytes 0 to 19 in their plain form, so it has to be computed after all fields are
    // written and before scrambling.
    putU8(p, klcpChecksum(buf, 20));
    klcpScrambleIfEnabled(buf, 21);
    *len = 21;
    return true;
}

bool KlnBp::createAddressPacket(uint8_t *buf, unsigned bufSize, int *len, const char *ipText1, const char *ipText2,
                                uint8_t byte, quint16 value1, const char *ipText3, quint16 value2)
{
    // The packet needs 21 bytes: a buffer of 20 is refused, one of 21 is just enough.
    if (bufSize <= 20) {
        *len = 0;
        return false;
    }
    return buildAddressPacket(buf, len, ipText1, ipText2, byte, value1, ipText3, value2);
}

// Puts the tool's own address first and the caller's two addresses second and third. It is sent to
// the selected unit through sendMessage, so it can be held back or refused like any other packet.
int KlnBp::sendAddressPacket(const char *ipText1, const char *ipText2, quint16 value)
{
    uint8_t buf[32];
    int len = 0;
    const QByteArray own = ipv4ToText(bindIpv4()).toLatin1();
    if (!createAddressPacket(buf, sizeof buf, &len, own.constData(), ipText1, 7, 123, ipText2, value))
        return 0;
    return sendMessage(buf, len, false);
}
