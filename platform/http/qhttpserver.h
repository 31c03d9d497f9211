#pragma once
// HTTP/1.1 server on QTcpServer and http-parser. Every request whose headers are complete
// is announced with a request and a response object; the response's done() tells that
// the answer is out (or that the client has gone), after which both are deleted later.
#include "platform/http/qhttpfwd.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <functional>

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

    // Limits. Header size counts the request line and all header lines (default 16 KiB,
    // larger: 431). Body size defaults to kDefaultMaxBodySize (larger: 413); a negative
    // size restores the default.
    // Idle time-out: a connection that sends nothing for that long while no answer is
    // pending is closed (default 30 s; mid-request it is answered 408 first). Answer
    // time-out: a request whose handler has not answered that long after its body was
    // complete is answered 503 (default 60 s; 0 turns it off).
    void setMaxHeaderSize(int bytes);
    int maxHeaderSize() const;
    void setMaxBodySize(qint64 bytes);
    qint64 maxBodySize() const;
    void setTimeOut(int ms);
    int timeOut() const;
    void setAnswerTimeOut(int ms);
    int answerTimeOut() const;

    // Open client connections (tests and diagnostics).
    int connectionCount() const;

signals:
    // Emitted when a request's headers are complete. Connect directly: the request's
    // data() and end() may follow before control returns to the event loop. The types are
    // written unqualified, so a string-based connection to a slot declared as
    // handleRequest(QHttpRequest*, QHttpResponse*) matches.
    void newRequest(QHttpRequest *request, QHttpResponse *response);

private:
    friend class QHttpConnection;
    void incomingConnections();
    void dispatch(QHttpRequest *request, QHttpResponse *response);

    QTcpServer *m_tcpServer = nullptr;
    TServerHandler m_handler;
    QString m_errorString;
    QList<QPointer<QHttpConnection>> m_connections;
    int m_maxHeaderSize = 16 * 1024;
    qint64 m_maxBodySize = kDefaultMaxBodySize;
    TLoggingCategory m_log;
    int m_timeOut = 30000;
    int m_answerTimeOut = 60000;
};

} // namespace server
} // namespace qhttp
