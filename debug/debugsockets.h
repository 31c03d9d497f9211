#pragma once
// The debug relay. It carries the units' debug channels to the web application's console
// and to the debug servers that the selected unit names in its Ethernet settings:
//   - a WebSocket server on 127.0.0.1 for the console, open only to the tool's own pages;
//   - a TCP server on the chosen adapter's address for the units' command-line connections;
//   - a UDP socket on the chosen adapter's address for the units' debug datagrams;
//   - an outgoing TCP connection to the unit's command-line server (keys 2014/2015);
//   - an outgoing UDP socket that forwards the datagrams to its debug server (2012/2013).
// What a unit sends also goes to the unit's debug log and to traceLines, which the web
// application fetches. Debug datagrams and command-line data count only when they come from
// the selected unit's address, and what the console types goes only to the unit's
// command-line connections; with no unit selected nothing is relayed. Every peer is
// bounded: a console message is short; a console that lets more than maxPendingBytes wait
// for it misses lines (counted, and told once it caught up), and only one that took nothing
// for consoleStallMs is closed; a command-line peer that lets more than maxPendingBytes wait
// for it is dropped. Every input is read a bounded amount per turn of the event loop, so a
// flood on one holds up neither the others nor the REST answers, and the log tells the
// traffic once a second, not once a message. The listeners have caps: a further
// command-line connection is closed at once unless it comes from the selected unit's
// address (any host that reaches the adapter's address may connect): then the peer that has
// sent nothing for the longest time, another host's first, gives way; a further console
// takes the place of the one that has been idle longest (typed and took nothing), so a
// console that reads stays. The unit session drives the relay: every selection starts with
// klSelected(false), a unit Tarn configures then gets klSelected(true), and the editing
// state's reading of the Ethernet settings calls ethernetSettings(). A port of the
// command-line server or the debug socket that another process holds is said and tried
// again until it is free.
#include "debug/debugports.h"
#include "debug/tracebound.h"
#include "frame/trafficcount.h"
#include "debug/unitdebuglog.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class HeldPort;
class QTcpServer;
class QTcpSocket;
class QTimer;
class ReadTurn;
class RefusalReport;
class QUdpSocket;
class QUrl;
class QWebSocket;
class QWebSocketCorsAuthenticator;
class QWebSocketServer;
class UnitSession;

class DebugSockets : public QObject
{
    Q_OBJECT

public:
    // Opens a local file in the desktop's default application; true when the desktop took it.
    using FileOpener = std::function<bool(const QUrl &file)>;

    // traceLines keeps at most this many lines and this many bytes of text (two a
    // character); the oldest go first.
    static constexpr int maxTraceLines = 10000;
    static constexpr qint64 maxTraceBytes = 4 * 1024 * 1024;
    // Console commands are short: a longer frame or message drops the console.
    static constexpr quint64 maxConsoleMessage = 64 * 1024;
    // A console with more than this waiting for it misses lines until it has caught up; a
    // command-line peer is dropped.
    static constexpr qint64 maxPendingBytes = 4 * 1024 * 1024;
    // A console that takes nothing of what waits for it for this long (scaled by the
    // program's timer factor) is closed.
    static constexpr int consoleStallMs = 30000;
    // The web application needs a console or two; each costs memory. A further one takes
    // the place of the console that has typed and taken nothing for the longest time.
    static constexpr int maxConsoles = 8;
    // Units connect their command line one each; more connections are closed at once, but
    // for the selected unit's, which takes the place of the peer idle longest.
    static constexpr int maxCliClients = 16;
    // What one turn of the event loop reads of the command-line connections, shared among
    // those with data waiting; a console message carries at most one such read.
    static constexpr qint64 cliBytesPerTurn = 64 * 1024;
    // What a connection's socket takes in before it is read; a flooding peer then waits,
    // held back by TCP.
    static constexpr qint64 socketReadBuffer = 64 * 1024;
    // Debug datagrams taken in one turn of the event loop; the rest wait for the next.
    static constexpr int datagramsPerTurn = 64;

    // Without a session the relay stays inert: no servers, no sockets.
    explicit DebugSockets(UnitSession *session, QObject *parent = nullptr, const DebugPorts &ports = DebugPorts());
    ~DebugSockets() override;

    // Opens the selected unit's log in the desktop's default application; false when there
    // is no log file or the desktop refused it.
    bool openLogFile();
    // Replaces the desktop (tests).
    void setFileOpener(FileOpener opener) { fileOpener = std::move(opener); }

    // The selected unit's log file; empty until a unit Tarn configures was selected.
    QString logFilePath() const { return unitLog.path(); }

    // The ports the endpoints actually use (0 when the endpoint is not open).
    quint16 webSocketPort() const;
    quint16 cliServerPort() const;
    quint16 debugDatagramPort() const;
    int consoleCount() const { return webSckClients.size(); }
    int cliClientCount() const { return cliSckClients.size(); }
    bool hasExternalCli() const { return extCliSck != nullptr; }
    bool hasExternalDebugServer() const { return extDbgSck != nullptr; }

    // Log lines not fetched yet, "dd-MM hh:mm:ss <line>\r", oldest first; the web route
    // empties it when it hands them out.
    QStringList traceLines;

public slots:
    // false: the unit is left (console and command-line clients closed, outgoing endpoints
    // and trace lines dropped, debug socket closed); true: a unit Tarn configures is
    // selected (debug socket bound anew on the adapter, its log archived and started).
    void klSelected(bool selected);
    // The unit's Ethernet settings are in the store: the outgoing endpoints follow them.
    void ethernetSettings();
    // The user chose another adapter: the command-line server and the debug socket move to
    // its address.
    void adapterChanged();

private slots:
    // The console's TCP connections: those of this user's processes go on to the WebSocket
    // handshake, any other is closed at once and logged.
    void takeConsoleConnections();
    void newWebSckConnection();
    void webSckCltDisconnected();
    void processTextMsg(const QString &msg);
    void consoleTookBytes();
    void newCliSckConnection();
    void cliSckCltDisconnected();
    void readCliSckCltData();
    void readDbgData();
    void readExternalCliSckCltData();
    void checkConsoleOrigin(QWebSocketCorsAuthenticator *authenticator);

private:
    QString logPrefix(const char *method) const;
    QString adapterAddress() const;
    void listenCliServer();
    void configUpdSocket(bool open);
    void closeDebugSocket(QUdpSocket *socket);
    // Closes the debug socket at the end of this turn, unless a unit is selected first.
    void leaveDebugPort();
    void closeExternalSockets();
    void closeClients();
    bool isUnitAddress(const QHostAddress &address) const;
    bool isFromUnit(const QHostAddress &sender);
    QTcpSocket *findCliClient(const QList<QTcpSocket *> &list, QObject *sender) const;
    void makeRoomForConsole();
    void makeRoomForUnit();
    void markConsoleActive(QWebSocket *console);
    void closeStalledConsoles();
    bool relayCliData(QTcpSocket *client, qint64 share);
    void dropForeignCliData(QTcpSocket *client, qint64 share);
    void sendToConsole(const QString &text);
    void writeToCliClients(const QByteArray &bytes, const char *sizeLabel);
    void writeLogLines(const QString &text);

    UnitSession *const session;
    QWebSocketServer *webSckSrv = nullptr; // the handshake and the consoles; it does not listen
    QTcpServer *consoleTcpSrv = nullptr;   // where the consoles connect
    QList<QWebSocket *> webSckClients; // the one quiet longest (typed and took nothing) first
    QTimer *consoleWatch = nullptr;    // looks for stalled consoles while there are any
    QTcpServer *cliTcpSrv = nullptr;
    quint16 cliTcpPort = 0;
    HeldPort *cliPortHeld = nullptr;
    QList<QTcpSocket *> cliSckClients; // the one that sent nothing for the longest time first
    ReadTurn *cliReadTurn = nullptr; // reads the command-line connections a share per turn
    QUdpSocket *dbgUdpSck = nullptr;
    quint16 dbgUdpPort = 0;
    HeldPort *dbgPortHeld = nullptr;
    bool debugPortLeaving = false; // no unit is selected: dbgUdpSck goes at the end of the turn
    QHostAddress unitAddress; // of the selected unit; null while none is selected
    bool foreignDatagramReported = false;
    UnitDebugLog unitLog;
    TraceBound traceBound;
    // What outside clients cause, told at a bounded rate; other users' connections apart,
    // so their flood folds none of the user's own refusals into its count.
    RefusalReport *consoleRefusals;
    RefusalReport *consolePeerRefusals;
    RefusalReport *cliRefusals;
    RefusalReport *cliComings;
    bool logFileErrorReported = false;
    QTcpSocket *extCliSck = nullptr;
    QString extCliIpAddr;
    quint16 extCliPort = 0;
    bool extCliConnected = false;
    QUdpSocket *extDbgSck = nullptr;
    QString extDbgIpAddr;
    quint16 extDbgPort = 0;
    bool extDbgConnected = false;
    FileOpener fileOpener;
    TrafficCount cliTraffic;
    TrafficCount foreignCliData;
    TrafficCount consoleTraffic;
    TrafficCount consolesGivingWay;
    TrafficCount consoleLinesDropped;
    TrafficCount datagramTraffic;
    TrafficCount forwardedDatagrams;
    TrafficCount extCliTraffic;
};
