#pragma once
// One request as the client sent it: method, target, version, headers; the body follows
// as data() chunks (de-chunked) and then end(). Owned by the server; deleted later after
// its response's done().
#include "platform/http/qhttpfwd.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUrl>

namespace qhttp {
namespace server {

class QHttpRequest : public QObject
{
    Q_OBJECT
public:
    THttpMethod method() const { return m_method; }
    // The method as sent ("GET", "PATCH", ...).
    QString methodString() const;
    // The request target; toString() gives path and query as sent.
    const QUrl &url() const { return m_url; }
    // The request target's bytes exactly as sent.
    const QByteArray &rawUrl() const { return m_rawUrl; }
    // "1.1" or "1.0".
    QString httpVersion() const;
    // Every header line in order, names as sent.
    const THeaderList &headers() const { return m_headers; }
    // The first value of a header, name compared without regard to case; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    QHostAddress remoteAddress() const { return m_remoteAddress; }
    quint16 remotePort() const { return m_remotePort; }
    // True once end() has been emitted.
    bool isComplete() const { return m_complete; }

signals:
    // One piece of the body, after de-chunking.
    void data(const QByteArray &chunk);
    // The body is complete (emitted once, also for an empty body). Not emitted when the
    // client goes away mid-body or when the response was ended before the body arrived.
    void end();

private:
    friend class QHttpConnection;
    explicit QHttpRequest(QObject *parent);
    const QPair<QByteArray, QByteArray> *findHeader(const QByteArray &name) const;

    THttpMethod m_method = EHTTP_GET;
    QUrl m_url;
    QByteArray m_rawUrl;
    unsigned short m_major = 1;
    unsigned short m_minor = 1;
    THeaderList m_headers;
    QHostAddress m_remoteAddress;
    quint16 m_remotePort = 0;
    bool m_complete = false;
};

} // namespace server
} // namespace qhttp
