#include "endpoint/unitsockets.h"

#include "endpoint/klnbp.h"
#include "endpoint/unitportbind.h"
#include "frame/tarnconstants.h"
#include "platform/net/udpportholder.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace {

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

bool UnitSockets::isBindableIpv4(const QHostAddress &address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol && address != QHostAddress(QHostAddress::AnyIPv4)
        && address != QHostAddress(QHostAddress::Broadcast) && !address.isMulticast();
}

UnitSockets::Fit UnitSockets::fit(QPointer<QUdpSocket> &slot, const QHostAddress &address, quint16 port)
{
    Fit result;
    if (slot && isBoundTo(*slot, address, port)) {
        result.bound = true;
        return result;
    }
    auto *fresh = new QUdpSocket(this);
    const bool everyAddress = &slot == &broadcastSocket; // bound to every address on purpose
    if (!everyAddress && !isBindableIpv4(address)) {
        // Left unbound: Qt would bind a socket written to unbound to every interface.
        result.failure = QStringLiteral("no usable adapter address: %1").arg(address.toString());
    } else {
        // The reply port on the adapter's address and on every address: the two share it.
        result.bound = bindOwnUdpPort(fresh, address, port, &result.failure, &result.inUse,
                                      {senderSocket, receiverSocket, broadcastSocket});
    }
    if (result.inUse) {
        result.holder = holderOf(
            address == QHostAddress(QHostAddress::AnyIPv4) ? QHostAddress(QHostAddress::Broadcast) : address, port);
        result.failure += QStringLiteral(", held by %1").arg(result.holder);
    }
    // Only now the old socket goes: the port was not let go in between.
    if (slot) {
        slot->close();
        slot->deleteLater();
    }
    slot = fresh;
    return result;
}

QString UnitSockets::holderOf(const QHostAddress &address, quint16 port)
{
    UdpPortHolder::Holder holder = UdpPortHolder::find(address, port);
    if (!holder.found || holder.inode == 0)
        return UdpPortHolder::describe(holder);
    const auto known = holders.constFind(holder.inode);
    if (known != holders.constEnd())
        return *known;
    UdpPortHolder::findProcess(&holder);
    if (holders.size() >= 16)
        holders.clear();
    return *holders.insert(holder.inode, UdpPortHolder::describe(holder));
}

UnitSockets::Opened UnitSockets::open(const QHostAddress &address, quint16 sendPort)
{
    Opened opened;
    QStringList held;
    const auto heldPort = [&](const Fit &fitted, quint16 port, const QString &where) {
        if (fitted.inUse)
            held << tr("the unit port %1 on %2 (%3)").arg(port).arg(where, fitted.holder);
    };

    Fit fitted = fit(senderSocket, address, sendPort);
    opened.sender = fitted.bound;
    opened.senderFailure = fitted.failure;
    heldPort(fitted, sendPort, address.toString());

    fitted = fit(receiverSocket, address, KLCP_RECEIVE_PORT);
    opened.receiver = fitted.bound;
    opened.receiverFailure = fitted.failure;
    heldPort(fitted, KLCP_RECEIVE_PORT, address.toString());

    if (isBindableIpv4(address)) {
        fitted = fit(broadcastSocket, QHostAddress(QHostAddress::AnyIPv4), KLCP_RECEIVE_PORT);
        opened.broadcastReceiver = fitted.bound;
        opened.broadcastFailure = fitted.failure;
        heldPort(fitted, KLCP_RECEIVE_PORT, tr("every address"));
    } else {
        opened.broadcastReceiver = broadcastSocket && broadcastSocket->state() == QAbstractSocket::BoundState;
    }
    sayHeld(held);
    const QString failures = QStringList{opened.senderFailure, opened.receiverFailure, opened.broadcastFailure}.join(
        QLatin1Char('\n'));
    opened.failuresChanged = failures != lastFailures;
    lastFailures = failures;
    return opened;
}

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

void UnitSockets::close()
{
    for (QPointer<QUdpSocket> *slot : {&senderSocket, &receiverSocket, &broadcastSocket}) {
        if (*slot) {
            (*slot)->close();
            (*slot)->deleteLater();
        }
        *slot = nullptr;
    }
}

bool UnitSockets::allBound() const
{
    for (const QUdpSocket *socket : {senderSocket.data(), receiverSocket.data(), broadcastSocket.data()})
        if (!socket || socket->state() != QAbstractSocket::BoundState)
            return false;
    return true;
}

int UnitSockets::dropPending()
{
    int dropped = 0;
    for (QUdpSocket *socket : {receiverSocket.data(), broadcastSocket.data()})
        while (socket && dropped < dropLimit && socket->hasPendingDatagrams()) {
            socket->receiveDatagram(0);
            ++dropped;
        }
    return dropped;
}
