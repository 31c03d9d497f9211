#pragma once
// The sockets on which Tarn works with the units: the sending socket on the adapter's
// address and the send port, the receiving socket on the adapter's address and the unit
// reply port, and for the units' broadcasts (which a socket on a unicast address does not
// get) one on the reply port of the limited broadcast address and one on that of the
// adapter's network broadcast address. These addresses are distinct, so each socket is
// bound alone and none is ever opened to sharing: no other program, the user's own
// included, can bind the port on them or on every address at any moment.
//
// Another program may bind a port in the moment Tarn lets it go, and would then take the
// units' answers; none can bind beside them (bindOwnUdpPort). So these sockets are never
// closed and bound again while Tarn works with the units: each re-opening keeps a socket
// that is still bound as asked, and one that must change is replaced by binding the new one
// before the old one is closed. The unit session
// holds them across its endpoints; an endpoint without a session holds its own.
//
// A port that another process holds is said once, naming the port and, as far as the
// kernel tells, that process and its user; each re-opening tries it again.
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUdpSocket>


class UnitSockets : public QObject
{
    Q_OBJECT

public:
    explicit UnitSockets(QObject *parent = nullptr);
    ~UnitSockets() override;

    struct Opened
    {
        bool sender = false;
        bool receiver = false;
        bool broadcastReceiver = false; // every broadcast receiver wanted
        QString senderFailure; // why a socket is not bound, with its holder when held
        QString receiverFailure;
        QString broadcastFailure;
        // The failures differ from those of the open before: a held port is logged once
        // per holder, not at every try.
        bool failuresChanged = false;
    };

    // Fits the sockets to the adapter's `address`, its `networkBroadcast` (null when it has
    // none) and the `sendPort`. A socket that is not bound is left in place unbound (never
    // written to). The broadcast receivers are not touched while the address is unusable.
    Opened open(const QHostAddress &address, const QHostAddress &networkBroadcast, quint16 sendPort);
    // Lets the sockets go: only when Tarn is done with the units.
    void close();

    QUdpSocket *sender() const { return senderSocket; }
    QUdpSocket *receiver() const { return receiverSocket; }
    // The limited broadcast's receiver, and the network broadcast's (null without one).
    QUdpSocket *broadcastReceiver() const { return broadcastSocket; }
    QUdpSocket *networkBroadcastReceiver() const { return networkBroadcastSocket; }
    // All are bound.
    bool allBound() const;
    // Reads and drops what waits on the receivers: answers to what was asked before.
    int dropPending();

    // A usable local IPv4 address to bind to: not null, not the any-address, no broadcast.
    static bool isBindableIpv4(const QHostAddress &address);
    // An IPv4 broadcast address of a network: neither the any-address nor the limited one.
    static bool isNetworkBroadcast(const QHostAddress &address);

signals:
    // Ports the units need are held by other processes; `text` names them and who holds
    // them. Said again only when that changes.
    void portsHeld(const QString &text);
    // The ports said held are Tarn's now.
    void portsFree(const QString &text);

private:
    struct Fit
    {
        bool bound = false;
        bool inUse = false;
        QString failure;
        QString holder; // who holds the port, when it is in use
    };
    // `usable`: the address may be bound; else the slot gets an unbound socket.
    Fit fit(QPointer<QUdpSocket> &slot, const QHostAddress &address, quint16 port, bool usable);
    void sayHeld(const QStringList &held);
    // Who holds address:port; the process is looked for once per holding socket.
    QString holderOf(const QHostAddress &address, quint16 port);

    QPointer<QUdpSocket> senderSocket;
    QPointer<QUdpSocket> receiverSocket;
    QPointer<QUdpSocket> broadcastSocket;
    QPointer<QUdpSocket> networkBroadcastSocket;
    QString saidHeld; // what was last said of held ports; empty while none is
    QString lastFailures; // the failures of the open before
    QHash<quint32, QString> holders; // by the holding socket's inode
    bool networkBroadcastWanted = false; // the adapter has a network broadcast address
};
