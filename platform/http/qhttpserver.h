#pragma once
// HTTP/1.1 server on QTcpServer and http-parser. Every request whose headers are complete
// is announced with a request and a response object; the response's done() tells that
// the answer is out (or that the client has gone), after which both are deleted later.
// A client that ends its sending (shutdown of its side, as HTTP/1.0 clients may do) still
// gets the answers to every request it sent, then the connection closes; gone is a client
// that resets, fails a write, or ends its sending within a request.
#include "platform/http/qhttpfwd.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QSocketNotifier;
class QTcpServer;

namespace qhttp {
namespace server {

class QHttpServer : public QObject
{
    Q_OBJECT
public:
    using TServerHandler = std::function<void(QHttpRequest *, QHttpResponse *)>;

    explicit QHttpServer(QObject *parent = nullptr);
    // Ends every connection; a response still waiting for its answer emits done() first.
    // From inside a handler or a request's signal, use deleteLater() instead of delete.
    ~QHttpServer() override;

    // Listens on address and port (0 picks a free port). With a handler, each request goes
    // to it; with an empty one, each request is announced by newRequest. A failure is
    // logged and returned as false (see errorString()).
    bool listen(const QHostAddress &address, quint16 port, const TServerHandler &handler = nullptr);
    bool isListening() const;
    quint16 serverPort() const;
    QString errorString() const;
    // Stops accepting connections. Open connections finish the request in flight and close.
    void stopListening();

    // Where this server, its connections and their responses log: the library's own
    // category "qhttp" until the creator passes its own; null restores "qhttp". A response
    // keeps the category of the moment its request was announced.
    void setLoggingCategory(TLoggingCategory category);
    TLoggingCategory loggingCategory() const { return m_log; }

    // Body size limit when the creator sets none. The program passes its configured
    // size to setMaxBodySize().
    static constexpr qint64 kDefaultMaxBodySize = 8 * 1024 * 1024;

    // Connections open at once when the creator sets none.
    static constexpr int kDefaultMaxConnections = 256;
    // How long a new connection counts as busy, not idle, when room is made: its first
    // request may be on its way, or read but not yet parsed.
    static constexpr int kDefaultNewConnectionGrace = 1000;

    // Limits. Header size counts the request line and all header lines (default 16 KiB,
    // larger: 431, or 414 when the request target alone is larger; the parser itself
    // allows no more than 80 KiB). Body size defaults to kDefaultMaxBodySize (larger: 413);
    // a negative size restores the default.
    // Idle time-out: a connection that sends nothing for that long while no answer is
    // pending is closed (default 30 s; mid-request it is answered 408 first). Head
    // time-out: a request whose line and headers are not complete that long after their
    // first byte is answered 408, however steadily its bytes come (default 20 s; 0 turns
    // it off). Request time-out: the same for the whole request, head and body (default
    // 60 s; 0 turns it off). Answer time-out: a request whose handler has not answered
    // that long after its body was complete is answered 503 (default 60 s; 0 turns it off).
    // Send time-out: an answer of which the client takes no byte for that long ends its
    // connection (default 30 s; 0 turns it off).
    // Connections: beyond the maximum (default kDefaultMaxConnections; 0 or less: no
    // limit) the oldest connection without a request in flight is closed for the new one
    // (answered 503 when it had sent part of a request), once it has had its grace (default
    // kDefaultNewConnectionGrace) to send its first request; failing that, a stalled
    // transfer: a request body that has stopped coming or comes too slowly to be complete
    // within the request time-out, a chunked one counted as long as the body limit
    // (answered 503), or an answer the client has stopped taking (reset), chosen by the rule
    // in connectionToEvict(); failing that, the request its handler has held longest
    // (answered 503 in the handler's place). When none of these is there, the new one is
    // closed at once.
    void setMaxHeaderSize(int bytes);
    int maxHeaderSize() const;
    void setMaxBodySize(qint64 bytes);
    qint64 maxBodySize() const;
    void setTimeOut(int ms);
    int timeOut() const;
    void setHeadTimeOut(int ms);
    int headTimeOut() const;
    void setRequestTimeOut(int ms);
    int requestTimeOut() const;
    void setAnswerTimeOut(int ms);
    int answerTimeOut() const;
    void setSendTimeOut(int ms);
    int sendTimeOut() const;
    void setMaxConnections(int count);
    int maxConnections() const;
    void setNewConnectionGrace(int ms);
    int newConnectionGrace() const;

    // Who may connect: with a check set, a connection it refuses is closed as it is
    // accepted, before a byte is read, and logged with the check's `who` (whose the peer
    // is). The check gets the connection's descriptor. None by default: every peer.
    using TPeerCheck = std::function<bool(int descriptor, QString *who)>;
    void setPeerCheck(const TPeerCheck &check);

    // Where the lines go that a client causes, one per event (a refused peer, a request
    // that cannot be parsed or is not complete in time, an answer it does not take): by
    // default warnings on the logging category; an owner that bounds their rate sets its own.
    using TClientEventLog = std::function<void(const QString &line)>;
    void setClientEventLog(const TClientEventLog &log);
    // Where the lines of peers the check refused go, when not with the other events: the
    // events of the peers let in (the owner's own) then keep a bound of their own.
    void setRefusedPeerLog(const TClientEventLog &log);

    // Open client connections (tests and diagnostics).
    int connectionCount() const;
    // Bytes read from clients and not yet parsed, over all connections (tests and
    // diagnostics): at most 64 KiB a connection.
    qint64 bufferedBytes() const;

signals:
    // Emitted when a request's headers are complete. Connect directly: the request's
    // data() and end() may follow before control returns to the event loop. The types are
    // written unqualified, so a string-based connection to a slot declared as
    // handleRequest(QHttpRequest*, QHttpResponse*) matches.
    void newRequest(QHttpRequest *request, QHttpResponse *response);

private:
    friend class QHttpConnection;
    void acceptConnections();
    void admit(int descriptor);
    // The peer check lets the connection in; otherwise it is logged and false.
    bool isAllowedPeer(int descriptor) const;
    void clientEvent(const QString &line) const;
    int activeConnections() const;
    // The connection to close for a new one at the cap, or null.
    QHttpConnection *connectionToEvict() const;
    // Out of descriptors (or another failure of accept): stop accepting and try again
    // when a connection ends or a moment has passed, instead of waking for ever.
    void pauseAccepting(int error);
    void resumeAccepting();
    // A connection has ended and freed its descriptor.
    void connectionEnded();
    void dispatch(QHttpRequest *request, QHttpResponse *response);

    QTcpServer *m_tcpServer = nullptr;
    QSocketNotifier *m_acceptNotifier = nullptr;
    QTimer m_acceptRetry;
    bool m_acceptPaused = false;
    bool m_capReached = false;
    TServerHandler m_handler;
    QString m_errorString;
    QList<QPointer<QHttpConnection>> m_connections;
    int m_maxHeaderSize = 16 * 1024;
    qint64 m_maxBodySize = kDefaultMaxBodySize;
    TLoggingCategory m_log;
    int m_timeOut = 30000;
    int m_headTimeOut = 20000;
    int m_requestTimeOut = 60000;
    int m_answerTimeOut = 60000;
    int m_sendTimeOut = 30000;
    int m_maxConnections = kDefaultMaxConnections;
    int m_newConnectionGrace = kDefaultNewConnectionGrace;
    TPeerCheck m_peerCheck;
    TClientEventLog m_clientEventLog;
    TClientEventLog m_refusedPeerLog;
};

} // namespace server
} // namespace qhttp
