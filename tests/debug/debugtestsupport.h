#pragma once
// The pieces of the debug relay tests: a unit session on a loopback adapter, a relay on
// ports the system chooses, the console as a WebSocket client of the tool's own origin, and
// the unit's two channels as plain sockets.
#include "debug/debugsockets.h"
#include "session/chosenadapter.h"
#include "session/unitsession.h"
#include "tests/support/networkisolation.h"
#include "tests/support/storeimage.h"

#include <QHostAddress>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QWebSocket>

#include <functional>
#include <memory>

namespace debugtest {

// Runs the event loop until pred holds or timeoutMs passed; returns pred's last value.
bool waitFor(const std::function<bool()> &pred, int timeoutMs = 5000);
// Runs the event loop for ms.
void spin(int ms);

class LoopbackAdapter : public ChosenAdapter
{
public:
    QString ip;

    QString adapterDescription() const override { return QStringLiteral("Loopback test adapter"); }
    QString adapterNetShName() const override { return QString(); }
    QString adapterBroadcastAddr() const override { return QString(); }
    QString adapterIpAddress() override { return ip; }
    QString adapterGatewayAddress() override { return QString(); }
    bool adapterDhcpEnabled() override { return false; }
    bool adapterCableConnected() override { return true; }
    void refreshAdapter(bool) override {}
};

// The web application's console: a WebSocket client that keeps what it receives.
class Console
{
public:
    explicit Console(const QString &origin = QStringLiteral("http://127.0.0.1:8888"));
    // Opens the connection; true once it is open, false when it was refused or timed out.
    bool open(quint16 port);
    bool waitForMessages(int count, int timeoutMs = 5000);
    bool waitForClose(int timeoutMs = 5000);

    QWebSocket socket;
    QStringList messages;
    bool closed = false;
};

// A console that speaks the WebSocket protocol by hand: it can announce any frame and send
// as much of its payload as it likes, and it can stop reading (its buffer then stays small
// and the relay's bytes wait on the relay's side).
class RawConsole
{
public:
    // Opens the connection with the tool's own origin; true once the relay accepted it.
    // A console that does not read takes in no more than a few kilobytes after that.
    bool open(quint16 port, bool reads = true);
    // A frame header from a client (masked, with a zero mask, so the payload goes as it is).
    void sendFrameHeader(quint8 finAndOpcode, quint64 length);
    // Writes bytes and waits until they left or the connection ended; false when it ended.
    bool send(const QByteArray &bytes);
    bool isOpen() const { return socket.state() == QAbstractSocket::ConnectedState; }

    QTcpSocket socket;
};

// The resident memory of this process in bytes, after the freed memory went back to the
// system; 0 when it cannot be read.
qint64 residentBytes();

// A unit's command-line connection to the relay.
class UnitCli
{
public:
    // from, when given, is the loopback address the connection comes from.
    bool connect(const QString &address, quint16 port, const QString &from = QString());
    // Writes bytes and waits until they left; false when they did not.
    bool send(const QByteArray &bytes);
    // Reads what has arrived until it holds `expected` or the time is up.
    bool waitForData(const QByteArray &expected, int timeoutMs = 5000);

    QTcpSocket socket;
    QByteArray received;
};

// A receiver of datagrams on a loopback address, port chosen by the system.
class DatagramCatcher
{
public:
    explicit DatagramCatcher(const QString &address, quint16 port = 0);
    quint16 port() const { return socket.localPort(); }
    bool waitForDatagrams(int count, int timeoutMs = 5000);
    QList<QByteArray> datagrams;

private:
    void drain();
    QUdpSocket socket;
};

// A unit session with its application-data folder, a loopback adapter at
// loopbackAddress(1), a settings image for the unit's Ethernet keys and the relay.
class DebugRelayTest : public NetworkIsolatedTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Selects a unit Tarn configures with this serial number at unitIp, as the session does.
    void selectUnit(const QString &serial);
    // Sends a debug datagram from the unit to the relay.
    void sendDebug(const QByteArray &datagram);
    // Writes the unit's debug and command-line server keys (2012 to 2015) and reports them read.
    void setDebugTargets(const QString &debugIp, quint16 debugPort, const QString &cliIp, quint16 cliPort);
    // The log file's text.
    QByteArray logText() const;

    QTemporaryDir applData;
    LoopbackAdapter adapter;
    std::unique_ptr<UnitSession> session;
    std::unique_ptr<DebugSockets> relay;
    StoreImage store;
    QUdpSocket unitDebug; // the unit's debug output, from unitIp
    QString unitIp;
};

} // namespace debugtest
