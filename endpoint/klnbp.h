#pragma once
// KlnBp, the endpoint through which Tarn exchanges KLCP datagrams with the units on the
// chosen network adapter. Two sockets bound to the adapter's IPv4 address: bcstSender
// sends every packet (from the host's send port to the same port of the unit),
// bcstReceiver receives the answers on port 57986. A packet sent while an earlier one is
// unanswered is held back for 1500 ms and then sent together with any later ones. Every
// received datagram is unscrambled, validated, matched against the tool's own address and
// dispatched as a signal that carries a pointer to the packet, valid only during the call.
//
// On Linux a socket bound to a unicast address receives no broadcast datagrams, so sockets
// on the receive port of the limited broadcast address and of the adapter's network
// broadcast address take the broadcasts of the adapter's network and pass on those
// addressed to this tool.
#include "endpoint/unitwritegate.h"
#include "store/dbstore.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUdpSocket>

#include <cstdint>
#include <deque>

class KlnBpHost;
class QTimer;
class UnitSockets;

// The send port of the unit protocol without a "-udp_broadcast_nr" offset.
constexpr quint16 KLCP_SEND_PORT = 57985;
// The port on which the units' answers arrive.
constexpr quint16 KLCP_RECEIVE_PORT = 57986;

class KlnBp : public QObject
{
    Q_OBJECT

public:
    // bca: the adapter's broadcast address; nwBindAddr: its IPv4 address (dotted texts).
    // The owning state is the parent. The host (the unit session) is given by the creator,
    // who also connects the discovery signals; it becomes the host's current endpoint.
    KlnBp(QString bca, QString nwBindAddr, QObject *parent, KlnBpHost *host);
    // Without a given host: the ancestor named "TarnMain" is the host, and its slots
    // dialerDiscovered(...) and startCheckDialersTmr() are connected by signature.
    KlnBp(QString bca, QString nwBindAddr, QObject *parent);
    ~KlnBp() override;

    // Fits the sockets to the adapter's current address: a socket still bound as asked is
    // kept, one that must change is bound anew before the old one closes (never a gap in
    // which another process could take the port). What waited on the receivers is dropped.
    // True when both were bound.
    bool initialiseSockets();
    // Lets the sockets go from this endpoint: its own are closed; those its host keeps for
    // the next endpoint stay bound.
    void closeSockets();

    // Sends one complete packet (at least 9 bytes), or holds it back while an earlier one
    // waits for an answer. Bytes sent, -1 on a failure or a frame that writes the unit
    // without the gate's permit for it, 0 when the packet was queued or there is no sending
    // socket.
    int sendMessage(uint8_t *data, int len, bool broadcast);
    // Sends the packet at once, even while an earlier one waits for its answer (a frame that
    // must leave before its sender goes away). Bytes sent, -1 on a failure, 0 when there is
    // no sending socket.
    int sendMessageNow(uint8_t *data, int len, bool broadcast);
    bool createDiscover(uint8_t *buf, unsigned bufSize, int *len, const char *ipText);
    void broadcastDiscovery();
    // nwBindAddr as an inet_addr value (first octet in the lowest byte); 0 when unusable.
    quint32 bindIpv4() const;
    // The port packets are sent from and to: the host's, else KLCP_SEND_PORT.
    quint16 sendPort() const;
    int sendAddressPacket(const char *ipText1, const char *ipText2, quint16 value);

    // Receiving. messageHandler unscrambles the datagram in place; 0 when it was for this
    // tool, -1 when it was invalid, addressed elsewhere or came from a foreign address.
    int messageHandler(uint8_t *data, int len);
    int messageHandler(uint8_t *data, int len, const QHostAddress &sender);
    void handleOffer(uint8_t *data, int len);

    // "destIp=<n>, <type>:<subtype>" of a packet of at least 8 bytes.
    static QString describePacket(const uint8_t *data);
    static QString tpTypeName(unsigned value);
    static QString commandName(unsigned value);
    static QString settingsKindName(unsigned value);
    static QString allStatusKindName(unsigned value);

    // The 21-byte address packet (scrambled when scrambling is on). Length 21, or false and
    // length 0 for a buffer of 20 bytes or less.
    static bool buildAddressPacket(uint8_t *buf, int *len, const char *ipText1, const char *ipText2,
                                   uint8_t byte, quint16 value1, const char *ipText3, quint16 value2);
    static bool createAddressPacket(uint8_t *buf, unsigned bufSize, int *len, const char *ipText1,
                                    const char *ipText2, uint8_t byte, quint16 value1, const char *ipText3,
                                    quint16 value2);

    QPointer<QObject> mainWnd; // the host as an object (given, or the ancestor named "TarnMain"); not owned
    QHostAddress bca;
    QHostAddress unitAddress; // the selected unit; set by the states that talk to it
    QHostAddress nwBindAddr;
    // The sockets in use, from the host's or the endpoint's own UnitSockets.
    QPointer<QUdpSocket> bcstSender;
    QPointer<QUdpSocket> bcstReceiver;
    // Broadcasts of the adapter's network: to 255.255.255.255, and to its broadcast address.
    QPointer<QUdpSocket> bcstBroadcastReceiver;
    QPointer<QUdpSocket> bcstNetworkBroadcastReceiver;
    bool socketsOk = false;
    bool staticKlInNw = false; // a unit cannot be reached by unicast: send by broadcast
    bool waitAck = false;
    QByteArray delayedMsg;
    bool delayedMsgBroadcast = false;
    // Where the held-back datagram goes: fixed when a packet is held back, so a unit chosen
    // in the meantime never receives what was meant for another.
    QHostAddress delayedMsgTo;
    // Whether a frame that writes may go to unitAddress now.
    UnitWriteGate writeGate;

signals:
    void sigDialerDiscovered(QString &locName, QString &type, QString &serial, QString &ip, QString &mac,
                             QString &port, bool passwdNeeded, DbStatus dbStatus);
    void sigSettingsDataRcvd(uint8_t *data);
    void sigResponseRcvd(uint8_t *data);
    void sigUpdateDataRcvd(uint8_t *data);
    void sigBroadcastDiscoverDone();

public slots:
    void processReceiveData();
    void re_initSockets();
    void checkReceivedData();
    void sendDelayedMsgDueWaitAckSetTo();

private slots:
    void processBroadcastData();
    // Reads what a nested event loop (a box opened while a datagram was handled) would
    // otherwise leave waiting: a socket does not signal again while its own signal is handled.
    void readWhileNested();

private:
    // Runs handle() with the nested-loop reading on while it lasts.
    template <typename Handle>
    void dispatching(Handle handle);
    void readUnicasts(const QPointer<KlnBp> &alive);
    void readBroadcasts(const QPointer<KlnBp> &alive);
    void attachHost(KlnBpHost *givenHost);
    // Takes the host's unit sockets, or makes the endpoint's own.
    void takeUnitSockets();
    // Binds what must be bound (UnitSockets::open), takes the sockets and reads them.
    void fitSockets();
    // Not every socket is bound: the constructor's retries go on.
    bool needsRetry() const;
    // Stops reading the sockets it took.
    void detachSockets();
    void findHostAmongAncestors();
    QString logPrefix(const char *method) const;
    // The host interface while the host is whole; null once its destruction has begun
    // (its children, this endpoint among them, go last).
    KlnBpHost *liveHost() const;
    quint16 responseTimeoutMs() const;
    QHostAddress destination(bool broadcast) const;
    // Writes one datagram from bcstSender; -1 when the socket is missing or unbound or the
    // destination is unusable.
    int writeDatagram(const QByteArray &bytes, const QHostAddress &to, const char *method);
    // False (logged) for a frame that writes a unit the gate has no permit for.
    // A frame that passed is told to the gate as sent.
    bool passesGate(const uint8_t *data, int len, bool broadcast);
    // The gate asks the host what it knows of the unit's login.
    void askHostForLogins();
    void armAfterSend(uint8_t subtype);
    // Sends what is held back, at once; its loss is logged as an error. waitForAnswer: the
    // send counts as one that awaits an answer, as any other.
    void sendHeldBack(const char *method, bool waitForAnswer);
    // Runs checkReceivedData for every send whose response time-out has passed, then waits
    // for the next one.
    void runDueReceiveChecks();
    void lookUpAdapter();
    bool isAdapterBroadcast(const QHostAddress &to, int interfaceIndex) const;
    bool isAddressedToThisTool(const QByteArray &datagram) const;

    KlnBpHost *host = nullptr;
    QPointer<UnitSockets> unitPorts; // the host's, or ownUnitPorts
    UnitSockets *ownUnitPorts = nullptr;
    const QMetaObject *hostMetaObject = nullptr; // the host's class at construction
    QMetaObject::Connection discoveredConnection;
    QMetaObject::Connection discoverDoneConnection;
    QHostAddress adapterBroadcast; // the adapter's own broadcast address, when it has one
    int adapterInterfaceIndex = 0; // 0: unknown
    // Every send is followed by one check of the receive socket a response time-out later.
    // The due times wait in order behind one timer rather than as a timer each: a firmware
    // update sends thousands of packets within one time-out, and every further timer made
    // each start of another dearer.
    QTimer *receiveCheckTimer = nullptr;
    // Datagrams being handled, one within another when a box opened meanwhile; while any is,
    // nestedReadTimer reads the sockets.
    int dispatchDepth = 0;
    QTimer *nestedReadTimer = nullptr;
    QElapsedTimer receiveCheckClock;
    std::deque<qint64> receiveChecksDue;
};
