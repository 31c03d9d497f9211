#pragma once
// The simulated unit on the network: listens on its address, splits each datagram into its
// packets, reports every frame on the control channel, hands requests to the dispatcher
// and sends the answers as the current scenario says.
#include "simunitconfig.h"
#include "simunitdispatcher.h"

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

#include <functional>

enum class SimReplyMode {
    Normal,           // answer as a unit does
    Silent,           // never answer
    Nack,             // answer every request but the discover with RESP_NACK
    Damaged,          // answer with a wrong checksum
    Foreign,          // answer from the foreign address
    Broadcast,        // answer to the broadcast address
    WrongDestination, // answer with another tool's address in the destination field
};

class SimUnit : public QObject
{
    Q_OBJECT

public:
    // report receives each line for the control channel.
    SimUnit(SimUnitConfig &config, std::function<void(const QString &)> report, QObject *parent = nullptr);

    bool start(QString *error);
    SimUnitDispatcher &dispatcher() { return requestDispatcher; }

    SimReplyMode mode = SimReplyMode::Normal;
    int replyDelayMs = 0;
    // The tool that asked last (the address in its discover, else the sender).
    QHostAddress toolAddress;

    // Sends bytes as they are (no scrambling) from the unit's address (or from `from`) to
    // the tool's receive port (or to `to`). False when nothing could be sent.
    bool sendRaw(const QByteArray &bytes, const QHostAddress &from = QHostAddress(),
                 const QHostAddress &to = QHostAddress());
    // Builds a 9-byte packet of the given type and subtype to the tool, scrambled when the
    // unit scrambles, and sends it unasked.
    bool sendUnsolicited(uint8_t type, uint8_t subtype);

private slots:
    void readDatagrams();

private:
    void handleDatagram(QByteArray bytes, const QHostAddress &from);
    void handleFrame(const uint8_t *frame, int length, const QHostAddress &from);
    void sendReplies(const SimReplies &plain);
    QByteArray finishForSending(QByteArray plain) const;
    void setDestinationForReplies();

    SimUnitConfig &config;
    std::function<void(const QString &)> report;
    SimUnitDispatcher requestDispatcher;
    QUdpSocket socket;
    quint64 datagramCount = 0;
};
