/*
 * Keeps the sender, the receiver and up to two broadcast sockets bound while their readers come
 * and go. open() fits each slot to the wanted address and port: a socket already bound there
 * stays, another is replaced. It may therefore be called again and again to retry what failed, and
 * it signals portsHeld or portsFree when the state of the ports changes. dropPending() throws away
 * what waits on the receiving sockets, and close() lets all ports go.
 */
#include "endpoint/unitsockets.h"

#include "endpoint/klnbp.h"
#include "endpoint/unitportbind.h"
#include "frame/tarnconstants.h"
#include "platform/net/udpportholder.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <algorithm>

namespace {

// The unbound socket that a failed fit leaves in its slot does not pass, so the next open() tries
// that slot again.
bool isBoundTo(const QUdpSocket &socket, const QHostAddress &address, quint16 port)
{
    return socket.state() == QAbstractSocket::BoundState && socket.localAddress() == address
        && socket.localPort() == port;
}

// At most this many waiting datagrams are dropped at once; the rest go to the new reader.
constexpr int dropLimit = 1024;

} // namespace

UnitSockets::UnitSockets(QObject *parent)
    : QObject(parent)
{
}

UnitSockets::~UnitSockets()
{
    close();
}

// A null address fails as well, since its protocol is not IPv4. The wildcard address is refused
// because it would listen on every interface.
bool UnitSockets::isBindableIpv4(const QHostAddress &address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol && address != QHostAddress(QHostAddress::AnyIPv4)
        && address != QHostAddress(QHostAddress::Broadcast) && !address.isMulticast();
}

// The slot holds a socket afterwards in every case, but after a failure an unbound one: callers
// must go by `bound`, not by the pointer.
UnitSockets::Fit UnitSockets::fit(QPointer<QUdpSocket> &slot, const QHostAddress &address, quint16 port, bool usable)
{
    Fit result;
    if (slot && isBoundTo(*slot, address, port)) {
        result.bound = true;
        return result;
    }
    auto *fresh = new QUdpSocket(this);
    if (!usable) {
        // Left unbound: Qt would bind a socket written to unbound to every interface.
        result.failure = QStringLiteral("no usable adapter address: %1").arg(address.toString());
    } else {
        result.bound = bindOwnUdpPort(fresh, address, port, &result.failure, &result.inUse);
    }
    if (result.inUse) {
        // The socket that takes what is sent there is the one in the way.
        result.holder = holderOf(address, port);
        result.failure += QStringLiteral(", held by %1").arg(result.holder);
    }
    // Only now the old socket goes: the port was not let go in between.
    if (slot) {
        slot->close();
        // Deletion waits for the event loop, since this may run inside a handler called from the
        // old socket's own signal.
        slot->deleteLater();
    }
    slot = fresh;
    return result;
}

// The process behind a socket is searched once per inode and its text kept, as open() may ask
// again at each retry. Without an inode there is no key, so that text is not kept.
QString UnitSockets::holderOf(const QHostAddress &address, quint16 port)
{
    UdpPortHolder::Holder holder = UdpPortHolder::find(address, port);
    if (!holder.found || holder.inode == 0)
        return UdpPortHolder::describe(holder);
    const auto known = holders.constFind(holder.inode);
    if (known != holders.constEnd())
        return *known;
    UdpPortHolder::findProcess(&holder);
    // Emptied whole at 16 entries, so the table does not grow beyond that.
    if (holders.size() >= 16)
        holders.clear();
    return *holders.insert(holder.inode, UdpPortHolder::describe(holder));
}

// Only rules out what cannot be a network's broadcast address; the netmask is not known here. The
// limited broadcast is excluded because it has a slot of its own.
bool UnitSockets::isNetworkBroadcast(const QHostAddress &address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol && address != QHostAddress(QHostAddress::AnyIPv4)
        && address != QHostAddress(QHostAddress::Broadcast);
}

UnitSockets::Opened UnitSockets::open(const QHostAddress &address, const QHostAddress &networkBroadcast,
                                      quint16 sendPort)
{
    Opened opened;
    // Each port and holder once, with every address it holds of Tarn's.
    struct Held
    {
        quint16 port;
        QString holder;
        QStringList where;
    };
    QVector<Held> held;
    // If one program holds the receive port on the adapter's address and on the limited broadcast,
    // this gives one entry with two addresses; a second holder of that port gets its own entry.
    const auto heldPort = [&](const Fit &fitted, quint16 port, const QHostAddress &where) {
        if (!fitted.inUse)
            return;
        auto entry = std::find_if(held.begin(), held.end(),
                                  [&](const Held &one) { return one.port == port && one.holder == fitted.holder; });
        if (entry == held.end())
            entry = held.insert(held.end(), Held{port, fitted.holder, {}});
        entry->where << where.toString();
    };
    const bool usable = isBindableIpv4(address);

    Fit fitted = fit(senderSocket, address, sendPort, usable);
    opened.sender = fitted.bound;
    opened.senderFailure = fitted.failure;
    heldPort(fitted, sendPort, address);

    fitted = fit(receiverSocket, address, KLCP_RECEIVE_PORT, usable);
    opened.receiver = fitted.bound;
    opened.receiverFailure = fitted.failure;
    heldPort(fitted, KLCP_RECEIVE_PORT, address);

    if (usable) {
        const QHostAddress limited(QHostAddress::Broadcast);
        fitted = fit(broadcastSocket, limited, KLCP_RECEIVE_PORT, true);
        opened.broadcastReceiver = fitted.bound;
        opened.broadcastFailure = fitted.failure;
        heldPort(fitted, KLCP_RECEIVE_PORT, limited);
        // A broadcast address equal to the adapter's own would ask for the address and port that
        // receiverSocket already uses.
        networkBroadcastWanted = isNetworkBroadcast(networkBroadcast) && networkBroadcast != address;
        if (networkBroadcastWanted) {
            fitted = fit(networkBroadcastSocket, networkBroadcast, KLCP_RECEIVE_PORT, true);
            opened.broadcastReceiver = opened.broadcastReceiver && fitted.bound;
            if (!fitted.bound)
                opened.broadcastFailure += (opened.broadcastFailure.isEmpty() ? QString() : QStringLiteral("; "))
                                           + fitted.failure;
            heldPort(fitted, KLCP_RECEIVE_PORT, networkBroadcast);
        } else if (networkBroadcastSocket) {
            // Another adapter without a broadcast address: nothing comes there for it.
            networkBroadcastSocket->close();
            networkBroadcastSocket->deleteLater();
            networkBroadcastSocket = nullptr;
        }
    } else {
        // Without a usable adapter address the broadcast sockets stay as they were, and only the
        // limited one is reported.
        opened.broadcastReceiver = broadcastSocket && broadcastSocket->state() == QAbstractSocket::BoundState;
    }
    QStringList heldTexts;
    for (const Held &one : held)
        heldTexts << tr("the unit port %1 on %2 (%3)").arg(one.port).arg(one.where.join(QStringLiteral(", ")), one.holder);
    sayHeld(heldTexts);
    const QString failures = QStringList{opened.senderFailure, opened.receiverFailure, opened.broadcastFailure}.join(
        QLatin1Char('\n'));
    // The three texts are compared as one, so a retry that fails with the same texts reports no
    // change.
    opened.failuresChanged = failures != lastFailures;
    lastFailures = failures;
    return opened;
}

// saidHeld is the last message sent: the same text is not repeated, a changed one goes out at
// once. An empty list alone does not mean free ports, because a bind can also fail for another
// reason; portsFree waits until allBound() agrees.
void UnitSockets::sayHeld(const QStringList &held)
{
    if (held.isEmpty()) {
        if (!saidHeld.isEmpty() && allBound()) {
            saidHeld.clear();
            emit portsFree(tr("The unit ports are free again: this Tarn now works with the units."));
        }
        return;
    }
    const QString text = tr("Another program holds %1: this Tarn hears no unit there until it is free, and tries "
                            "again every 2 seconds.")
                             .arg(held.join(QStringLiteral("; ")));
    if (text == saidHeld)
        return;
    saidHeld = text;
    emit portsHeld(text);
}

// Leaves every slot null, so the next open() makes new sockets.
void UnitSockets::close()
{
    for (QPointer<QUdpSocket> *slot : {&senderSocket, &receiverSocket, &broadcastSocket, &networkBroadcastSocket}) {
        if (*slot) {
            (*slot)->close();
            (*slot)->deleteLater();
        }
        *slot = nullptr;
    }
}

// The network broadcast socket counts only if the last open() with a usable address wanted one;
// otherwise three bound sockets are enough.
bool UnitSockets::allBound() const
{
    for (const QUdpSocket *socket : {senderSocket.data(), receiverSocket.data(), broadcastSocket.data()})
        if (!socket || socket->state() != QAbstractSocket::BoundState)
            return false;
    return !networkBroadcastWanted
        || (networkBroadcastSocket && networkBroadcastSocket->state() == QAbstractSocket::BoundState);
}

// The limit is shared: after 1000 datagrams from the receiver, at most 24 more go from the two
// broadcast sockets together.
int UnitSockets::dropPending()
{
    int dropped = 0;
    for (QUdpSocket *socket : {receiverSocket.data(), broadcastSocket.data(), networkBroadcastSocket.data()})
        while (socket && dropped < dropLimit && socket->hasPendingDatagrams()) {
            // A maximum size of 0 discards the datagram but still takes it off the queue, so the
            // loop moves on.
            socket->receiveDatagram(0);
            ++dropped;
        }
    return dropped;
}
