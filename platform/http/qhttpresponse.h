#pragma once
// The answer to one request: status, headers in the order added (duplicates kept) and a
// body sent whole by end(), or read piece by piece as the client takes it. done() is
// emitted once, when the answer is out or when the client has gone; then request and
// response are deleted later.
#include "platform/http/qhttpfwd.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QIODevice;

namespace qhttp {
namespace server {

class QHttpResponse : public QObject
{
    Q_OBJECT
public:
    // Any three-digit status; others are sent as 500. Default 200.
    void setStatusCode(int code);
    int statusCode() const { return m_status; }
    // Adds one header line; names or values that hold CR, LF or NUL are refused.
    // "Content-Length" is checked against the body, "Transfer-Encoding" is dropped and
    // "Connection: close" closes the connection after the answer.
    void addHeader(const QByteArray &name, const QByteArray &value);
    const THeaderList &headers() const { return m_headers; }
    // Sends status, headers and body. Only the first call counts; on a connection that
    // is already closed it does nothing.
    void end(const QByteArray &body = QByteArray());
    // The same with a body of size bytes read from body (open for reading) only as fast as
    // the client takes them, so that a large body is never held whole. A body that ends
    // before size bytes ends the connection there.
    void end(std::unique_ptr<QIODevice> body, qint64 size);
    bool isEnded() const { return m_ended; }
    bool isDone() const { return m_done; }

    // Reason phrase for a status: the standard one, else one for its class.
    static QByteArray reasonPhrase(int code);

signals:
    // The answer is out, or the client has gone. Emitted once, never from inside end().
    void done();

private:
    friend class QHttpConnection;
    friend class QHttpServer;
    // Logs on the server's category of this moment.
    QHttpResponse(QHttpConnection *connection, QHttpServer *server);
    // Emits done() now (once) and deletes request and response later.
    void finish();
    // finish() from the event loop.
    void finishQueued();

    QPointer<QHttpConnection> m_connection;
    QPointer<QObject> m_request;
    TLoggingCategory m_log;
    int m_status = 200;
    THeaderList m_headers;
    bool m_ended = false;
    bool m_done = false;
    bool m_finishQueued = false;
};

} // namespace server
} // namespace qhttp
