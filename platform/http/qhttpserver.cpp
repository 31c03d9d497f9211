#include "platform/http/qhttpserver.h"

#include "platform/http/qhttpconnection.h"
#include "platform/http/qhttprequest.h"
#include "platform/http/qhttpresponse.h"
#include "platform/http/tcpstream.h"

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTcpServer>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace qhttp {
namespace server {

namespace {

Q_LOGGING_CATEGORY(qhttpLog, "qhttp")

// Connections taken in one wake-up, so that a flood of them cannot hold the loop.
constexpr int kAcceptBatch = 64;
// After accept failed for want of descriptors: the next try, unless a connection ends first.
constexpr int kAcceptRetryMs = 250;

} // namespace

QHttpServer::QHttpServer(QObject *parent) : QObject(parent), m_log(&qhttpLog)
{
    m_acceptRetry.setSingleShot(true);
    connect(&m_acceptRetry, &QTimer::timeout, this, &QHttpServer::resumeAccepting);
}

QHttpServer::~QHttpServer()
{
    delete m_acceptNotifier;
    m_acceptNotifier = nullptr;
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
    if (!m_tcpServer->listen(address, port)) {
        m_errorString = m_tcpServer->errorString();
        qCCritical(m_log).noquote() << "QHttpServer::listen(): cannot listen on" << address.toString() << "port"
                                    << port << ":" << m_errorString;
        delete m_tcpServer;
        m_tcpServer = nullptr;
        return false;
    }
    m_errorString.clear();
    // QTcpServer only listens; connections are accepted here, where a failing accept is
    // seen and handled.
    m_tcpServer->pauseAccepting();
    m_acceptPaused = false;
    m_acceptNotifier = new QSocketNotifier(m_tcpServer->socketDescriptor(), QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, &QHttpServer::acceptConnections);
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
    delete m_acceptNotifier; // before its descriptor closes
    m_acceptNotifier = nullptr;
    m_acceptRetry.stop();
    m_acceptPaused = false;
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

void QHttpServer::acceptConnections()
{
    if (!m_tcpServer || !m_acceptNotifier)
        return;
    const int listener = int(m_tcpServer->socketDescriptor());
    for (int i = 0; i < kAcceptBatch; ++i) {
        const int descriptor = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor < 0) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED)
                continue; // that one client gave up; the next may wait
            if (error != EAGAIN && error != EWOULDBLOCK)
                pauseAccepting(error);
            return;
        }
        if (m_acceptPaused) {
            m_acceptPaused = false;
            m_acceptRetry.stop();
            qCInfo(m_log).noquote() << "QHttpServer::acceptConnections(): accepting connections again";
        }
        if (isAllowedPeer(descriptor))
            admit(descriptor);
        else
            ::close(descriptor);
    }
}

bool QHttpServer::isAllowedPeer(int descriptor) const
{
    QString who;
    if (!m_peerCheck || m_peerCheck(descriptor, &who))
        return true;
    const QString line = QStringLiteral("QHttpServer::acceptConnections(): connection closed, its peer is %1").arg(who);
    if (m_refusedPeerLog)
        m_refusedPeerLog(line);
    else
        clientEvent(line);
    return false;
}

void QHttpServer::clientEvent(const QString &line) const
{
    if (m_clientEventLog)
        m_clientEventLog(line);
    else
        qCWarning(m_log).noquote() << line;
}

void QHttpServer::admit(int descriptor)
{
    m_connections.removeAll(QPointer<QHttpConnection>());
    if (m_maxConnections > 0 && activeConnections() >= m_maxConnections) {
        QHttpConnection *evicted = connectionToEvict();
        if (!m_capReached) {
            m_capReached = true;
            qCWarning(m_log).noquote() << "QHttpServer::admit():" << m_maxConnections
                                       << "connections open; closing the oldest idle one, else a stalled "
                                          "transfer, else the request held longest, else the new one";
        }
        if (!evicted) {
            ::close(descriptor);
            return;
        }
        evicted->evict();
    }
    m_connections.append(new QHttpConnection(new TcpStream(descriptor, nullptr), this));
}

QHttpConnection *QHttpServer::connectionToEvict() const
{
    // The list is oldest first. A client that has just connected is not idle yet: its
    // request may still be on its way.
    for (const auto &c : m_connections) {
        if (c && c->isIdle() && c->ageMs() >= m_newConnectionGrace)
            return c;
    }
    // A client that sends its body a byte now and then, or takes nothing of its answer,
    // holds its connection as long as it likes; a new client should not be locked out by
    // it. Nor should a real upload that pauses be the one to go. So: never a transfer that
    // moved a byte within the last second (a body counts only while it comes fast enough to
    // be complete within the request time-out, a chunked one as though it were as long as
    // the largest body taken); among the rest, the one holding the least progress,
    // the smallest share of its body or answer moved; on a tie, the one stalled longest.
    QHttpConnection *victim = nullptr;
    QHttpConnection::Transfer chosen{};
    for (const auto &c : m_connections) {
        QHttpConnection::Transfer t{};
        if (!c || !c->transfer(&t) || t.progressing)
            continue;
        if (!victim || t.percentDone < chosen.percentDone
            || (t.percentDone == chosen.percentDone && t.stalledMs > chosen.stalledMs)) {
            victim = c;
            chosen = t;
        }
    }
    if (victim)
        return victim;
    // A handler may hold its answer for seconds (waiting for the unit, say); clients that
    // send such requests again and again must not take every place. The one held longest
    // gives way, answered 503.
    qint64 longest = -1;
    for (const auto &c : m_connections) {
        qint64 heldMs = 0;
        if (c && c->isHeld(&heldMs) && heldMs > longest) {
            victim = c;
            longest = heldMs;
        }
    }
    return victim;
}

int QHttpServer::activeConnections() const
{
    int n = 0;
    for (const auto &c : m_connections) {
        if (c && c->isActive())
            ++n;
    }
    return n;
}

void QHttpServer::pauseAccepting(int error)
{
    if (m_acceptNotifier)
        m_acceptNotifier->setEnabled(false);
    if (!m_acceptPaused) {
        m_acceptPaused = true;
        qCWarning(m_log).noquote() << "QHttpServer::acceptConnections(): cannot accept a connection:"
                                   << QString::fromLocal8Bit(std::strerror(error))
                                   << "- accepting paused until a descriptor frees";
    }
    m_acceptRetry.start(kAcceptRetryMs);
}

void QHttpServer::resumeAccepting()
{
    // The notifier fires at once when clients wait; a failing accept pauses again.
    if (m_acceptPaused && m_acceptNotifier)
        m_acceptNotifier->setEnabled(true);
}

void QHttpServer::connectionEnded()
{
    resumeAccepting();
    if (m_capReached && activeConnections() < m_maxConnections)
        m_capReached = false;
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

void QHttpServer::setPeerCheck(const TPeerCheck &check)
{
    m_peerCheck = check;
}

void QHttpServer::setClientEventLog(const TClientEventLog &log)
{
    m_clientEventLog = log;
}

void QHttpServer::setRefusedPeerLog(const TClientEventLog &log)
{
    m_refusedPeerLog = log;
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

void QHttpServer::setSendTimeOut(int ms)
{
    m_sendTimeOut = ms;
}

int QHttpServer::sendTimeOut() const
{
    return m_sendTimeOut;
}

void QHttpServer::setRequestTimeOut(int ms)
{
    m_requestTimeOut = ms;
}

int QHttpServer::requestTimeOut() const
{
    return m_requestTimeOut;
}

void QHttpServer::setHeadTimeOut(int ms)
{
    m_headTimeOut = ms;
}

int QHttpServer::headTimeOut() const
{
    return m_headTimeOut;
}

void QHttpServer::setMaxConnections(int count)
{
    m_maxConnections = count;
}

int QHttpServer::maxConnections() const
{
    return m_maxConnections;
}

void QHttpServer::setNewConnectionGrace(int ms)
{
    m_newConnectionGrace = qMax(0, ms);
}

int QHttpServer::newConnectionGrace() const
{
    return m_newConnectionGrace;
}

qint64 QHttpServer::bufferedBytes() const
{
    qint64 bytes = 0;
    for (const auto &c : m_connections) {
        if (c)
            bytes += c->bufferedBytes();
    }
    return bytes;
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
