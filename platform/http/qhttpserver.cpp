#include "platform/http/qhttpserver.h"

#include "platform/http/qhttpconnection.h"
#include "platform/http/qhttprequest.h"
#include "platform/http/qhttpresponse.h"

#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>

namespace qhttp {
namespace server {

namespace {

Q_LOGGING_CATEGORY(qhttpLog, "qhttp")

} // namespace

QHttpServer::QHttpServer(QObject *parent) : QObject(parent), m_log(&qhttpLog) {}

QHttpServer::~QHttpServer()
{
    if (m_tcpServer)
        m_tcpServer->close();
    const auto connections = m_connections;
    m_connections.clear();
    for (const auto &c : connections)
        delete c.data();
    // Every response not yet done emits done() now: those still waiting for their answer,
    // and those whose client has gone and whose done() still waits for the event loop.
    QList<QPointer<QHttpResponse>> responses;
    for (QHttpResponse *response : findChildren<QHttpResponse *>(QString(), Qt::FindDirectChildrenOnly))
        responses.append(response);
    for (const auto &response : qAsConst(responses)) {
        if (response) // a done() handler may have deleted it
            response->finish();
    }
}

bool QHttpServer::listen(const QHostAddress &address, quint16 port, const TServerHandler &handler)
{
    if (m_tcpServer)
        stopListening();
    m_handler = handler;
    m_tcpServer = new QTcpServer(this);
    connect(m_tcpServer, &QTcpServer::newConnection, this, &QHttpServer::incomingConnections);
    if (!m_tcpServer->listen(address, port)) {
        m_errorString = m_tcpServer->errorString();
        qCCritical(m_log).noquote() << "QHttpServer::listen(): cannot listen on" << address.toString() << "port"
                                    << port << ":" << m_errorString;
        delete m_tcpServer;
        m_tcpServer = nullptr;
        return false;
    }
    m_errorString.clear();
    qCDebug(m_log).noquote() << "QHttpServer::listen(): listening on" << address.toString() << "port"
                             << m_tcpServer->serverPort();
    return true;
}

bool QHttpServer::isListening() const
{
    return m_tcpServer && m_tcpServer->isListening();
}

quint16 QHttpServer::serverPort() const
{
    return m_tcpServer ? m_tcpServer->serverPort() : 0;
}

QString QHttpServer::errorString() const
{
    return m_errorString;
}

void QHttpServer::stopListening()
{
    if (m_tcpServer) {
        m_tcpServer->close();
        m_tcpServer->deleteLater();
        m_tcpServer = nullptr;
    }
    for (const auto &c : qAsConst(m_connections)) {
        if (c)
            c->stopAfterCurrent();
    }
}

void QHttpServer::incomingConnections()
{
    if (!m_tcpServer)
        return;
    while (QTcpSocket *socket = m_tcpServer->nextPendingConnection()) {
        auto *connection = new QHttpConnection(socket, this);
        m_connections.removeAll(QPointer<QHttpConnection>());
        m_connections.append(connection);
    }
}

void QHttpServer::dispatch(QHttpRequest *request, QHttpResponse *response)
{
    if (m_handler)
        m_handler(request, response);
    else
        emit newRequest(request, response);
}

void QHttpServer::setLoggingCategory(TLoggingCategory category)
{
    m_log = category ? category : &qhttpLog;
}

void QHttpServer::setMaxHeaderSize(int bytes)
{
    if (bytes > 0)
        m_maxHeaderSize = bytes;
}

int QHttpServer::maxHeaderSize() const
{
    return m_maxHeaderSize;
}

void QHttpServer::setMaxBodySize(qint64 bytes)
{
    m_maxBodySize = bytes;
}

qint64 QHttpServer::maxBodySize() const
{
    return m_maxBodySize >= 0 ? m_maxBodySize : kDefaultMaxBodySize;
}

void QHttpServer::setTimeOut(int ms)
{
    m_timeOut = ms;
}

int QHttpServer::timeOut() const
{
    return m_timeOut;
}

void QHttpServer::setAnswerTimeOut(int ms)
{
    m_answerTimeOut = ms;
}

int QHttpServer::answerTimeOut() const
{
    return m_answerTimeOut;
}

int QHttpServer::connectionCount() const
{
    int n = 0;
    for (const auto &c : m_connections) {
        if (c && !c->isGone())
            ++n;
    }
    return n;
}

} // namespace server
} // namespace qhttp
