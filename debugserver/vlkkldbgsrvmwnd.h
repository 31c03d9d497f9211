#pragma once
// The one window of the debug server program and its endpoints: a UDP listener for a
// unit's debug text (time-stamped, shown, written to the trace file, forwarded), a CLI
// TCP server whose clients' text is shown and forwarded, and a forward TCP server whose
// clients receive every shown line as UTF-8 with CR LF.
#include "debugserver/debuglinesplitter.h"
#include "frame/lostlines.h"
#include "debugserver/senderqueues.h"
#include "frame/trafficcount.h"

#include <QHostAddress>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>
#include <memory>

namespace Ui {
class VlkKlDbgSrvMwnd;
}
class NetAdapterProvider;
class Options;
class QTcpServer;
class ReadTurn;
class RefusalReport;
class QLabel;
class QTimer;
class QTcpSocket;
class QUdpSocket;
struct ArchiveResult;

class VlkKlDbgSrvMwnd : public QMainWindow
{
    Q_OBJECT
public:
    // Reads the command line of the application and the system's adapters.
    explicit VlkKlDbgSrvMwnd(QWidget *parent = nullptr);
    VlkKlDbgSrvMwnd(const QStringList &arguments, std::unique_ptr<NetAdapterProvider> adapters,
                    QWidget *parent = nullptr);
    ~VlkKlDbgSrvMwnd() override;

    // Shows one line (or holds it back while "Scroll to bottom" is off) and sends it to
    // every forward client.
    void showLine(const QString &line);

    // Time-stamps, shows and writes to the trace file every complete line of the text
    // received so far; the unterminated rest waits for the next datagram.
    void writeDbgLines(QString &text);

    // Takes the chosen file as the completion file and rebuilds the completer from it.
    void importCliCommands(const QString &chosen);

    // Sets applDataDir (created when missing) and logDir.
    void initApplDataDir();

    // Written by the Options dialog; used at the next start of the servers.
    void setCliTcpListenPort(quint16 port) { cliTcpListenPort = port; }
    void setDbgUdpListenPort(quint16 port) { dbgUdpListenPort = port; }
    void setDbgTcpForwardDestination(const QHostAddress &destination) { dbgTcpForwardDestination = destination; }

    quint16 cliPort() const { return cliTcpListenPort; }
    quint16 udpPort() const { return dbgUdpListenPort; }
    quint16 forwardPort() const { return dbgTcpForwardListenPort; }
    QHostAddress forwardDestination() const { return dbgTcpForwardDestination; }
    QString tracedSerial() const { return tracedUnitSerial; }
    QString traceFile() const { return traceLogFile; }
    QString logDirectory() const { return logDir; }
    const QTcpServer *cliServer() const { return cliTcpServer; }
    const QTcpServer *forwardServer() const { return dbgTcpForwardServer; }
    const QUdpSocket *debugSocket() const { return dbgUdpSocket; }
    int cliClientCount() const { return cliClients.size(); }
    int forwardClientCount() const { return dbgForwardClients.size(); }
    int heldBackLineCount() const { return heldBackLines.size(); }

    // Lines the view shows at most; the oldest give way (they went to the trace file and
    // the forward clients). Every shown line costs memory, a few KB, and layout time.
    static constexpr int maxViewLines = 2000;
    // Characters the view shows at most: long lines cost memory and layout by their length.
    static constexpr int maxViewCharacters = 512 * 1024;
    // Lines held back while "Scroll to bottom" is off; older ones give way to newer ones.
    // Fewer than the view shows, so the note on those given way stays in view with them.
    static constexpr int maxHeldBackLines = 1000;
    // Text a CLI client sends at once is shown in lines of at most this many bytes.
    static constexpr int maxCliChunk = DebugLineSplitter::maxLineLength;
    // What a CLI client's socket takes in before it is read, and what one turn of the event
    // loop reads of all CLI clients together: a flooding client waits (TCP holds it) and
    // the unit's debug datagrams and the other clients get their turns in between.
    static constexpr qint64 cliReadBuffer = 64 * 1024;
    // Connections the servers take at once; further ones are closed at once.
    static constexpr int maxCliClients = 16;
    static constexpr int maxForwardClients = 8;
    // Debug datagrams taken in from the system in one turn of the event loop, and shown in
    // one turn. Taken-in datagrams wait in a queue for each sender, shown one of each
    // sender in turn; a sender with senderBacklog bytes waiting, or one more than
    // maxSenders with datagrams waiting, loses its further datagrams.
    static constexpr int datagramsPerTurn = 1024;
    static constexpr int shownDatagramsPerTurn = 16;
    static constexpr int maxSenders = 16;
    static constexpr qint64 senderBacklog = 64 * 1024;
    // The system's receive buffer asked for the UDP listener: room for the datagrams that
    // come while the window is busy or the process waits for the processor (the system may
    // give less).
    static constexpr int udpReceiveBuffer = 4 * 1024 * 1024;
    // Bytes that may wait for one forward client; a client that lets more pile up does
    // not read and is dropped.
    static constexpr qint64 maxForwardBacklog = 1024 * 1024;
    // The system's send buffer asked for a forward client's socket. Left to itself the
    // system lets it grow to megabytes, which would hide a client that does not read for
    // that much more of a flood (the system may double it).
    static constexpr int forwardSendBuffer = 64 * 1024;
    // While another process holds the UDP port, the listener tries again this often.
    static constexpr int udpRetryMs = 3000;

    QString applDataDir;

public slots:
    void on_actionExit_triggered();
    void on_actionStop_servers_triggered();
    void on_actionOptions_triggered();
    void on_actionStart_servers_triggered();
    void on_actionCli_commands_triggered();
    void newCliSckConnection();
    void newDbgTcpFwdConnection();
    void readCliSckCltData();
    void cliSckCltDisconnected();
    void dbgFwdCltDisconnected();
    void readDbgData();
    void on_actionOpen_log_trace_file_triggered();
    // A later start of the program (Tarn's "Start (new) server") ends at once and lands
    // here: the window comes to the front and starts its servers again as the shared
    // settings now name them (port, traced unit), as a new process would have done.
    void anotherStartRequested();

private:
    QString prefix(const char *method) const;
    void appendToView(const QString &line);
    void readPortSettings();
    // Writes the keys into the shared settings store, without losing what Tarn wrote.
    void storeShared(const QVariantMap &values);
    void applyPortOptions(const QStringList &arguments);
    void loadCliCommands();
    void setCompleterEntries(const QStringList &entries);
    // Keeps the server when it listens on address:port, else replaces it by one that does
    // (none for port 0): the new one listens before the old one closes.
    void startTcpServer(QTcpServer **server, QVector<QTcpSocket *> *clients, quint16 port, const QHostAddress &address,
                        const char *started, const char *failed, const char *stopped,
                        void (VlkKlDbgSrvMwnd::*onNewConnection)());
    void stopTcpServer(QTcpServer **server, QVector<QTcpSocket *> *clients, const char *stopped);
    QHostAddress adapterAddress();
    // The same for the UDP listener at udpListenAddress; a port another process holds is
    // said and tried again.
    void startUdpListener();
    void sayUdpPortHeld();
    void stopUdpListener();
    void sayWhyNothingListens();
    void forwardLine(const QString &line);
    void startTraceLog();
    void traceLines(const QStringList &lines);
    void tellTraceLoss(const char *method, const char *where);
    QTcpSocket *findClient(QVector<QTcpSocket *> &clients, QObject *object, int *index);
    void dropClient(QVector<QTcpSocket *> &clients, QObject *object);
    bool hasRoomFor(QVector<QTcpSocket *> &clients, int cap, QTcpSocket *client, RefusalReport *refusals,
                    const char *what);
    void refuse(RefusalReport *report, QTcpSocket *client, const QString &line);
    RefusalReport *newRefusalReport(const QString &what);
    bool showCliData(QTcpSocket *client, qint64 share);
    void showDatagrams();
    void tellArchived(const QString &path, const ArchiveResult &archived);

    Ui::VlkKlDbgSrvMwnd *ui;
    Options *options = nullptr;
    QTcpServer *cliTcpServer = nullptr;
    quint16 cliTcpListenPort = 0;
    QVector<QTcpSocket *> cliClients;
    ReadTurn *cliReadTurn = nullptr;
    RefusalReport *cliRefusals = nullptr;
    RefusalReport *cliConnections = nullptr;
    QUdpSocket *dbgUdpSocket = nullptr;
    quint16 dbgUdpListenPort = 0;
    QHostAddress udpListenAddress; // null: no UDP listener wanted
    QTimer *udpRetry = nullptr;    // binds again while another process holds the port
    QString udpPortHolder;         // who held it when last said; empty while nobody does
    // The held port on the status line, beside the ordinary texts, until the port is the
    // server's or the servers stop; empty text: none.
    void showHeldNotice(const QString &text);
    QLabel *heldNotice = nullptr;
    QTcpServer *dbgTcpForwardServer = nullptr;
    quint16 dbgTcpForwardListenPort = 0;
    QHostAddress dbgTcpForwardDestination; // null: forward to this PC only
    QVector<QTcpSocket *> dbgForwardClients;
    RefusalReport *forwardRefusals = nullptr;
    // Peers the forward port does not serve (other users, other hosts), bounded apart so that
    // their flood folds none of the user's own refusals into its count.
    RefusalReport *forwardPeerRefusals = nullptr;
    SenderQueues dbgDatagrams{maxSenders, senderBacklog};
    QTimer *datagramTurn = nullptr;
    TrafficCount droppedDatagrams;
    QString traceLogFile;
    LostLines traceLoss;
    QString logDir;
    QStringList heldBackLines;
    int droppedHeldBackLines = 0;
    bool viewHasLines = false;
    QTimer *heapTrim = nullptr;
    bool heapTrimDue = false;
    QString tracedUnitSerial;
    // The unterminated tail of the debug text; kept across stop and start.
    DebugLineSplitter dbgCarryOver;
};
