#include "platform/http/qhttpconnection.h"

#include "platform/http/qhttprequest.h"
#include "platform/http/qhttpresponse.h"
#include "platform/http/qhttpserver.h"
#include "platform/http/tcpstream.h"

#include <QDateTime>
#include <QIODevice>
#include <QLoggingCategory>
#include <QLocale>

namespace qhttp {
namespace server {

namespace {

// How long a closing connection keeps reading (and discarding) after its last answer,
// so that the client reads the answer before the socket closes.
constexpr int kLingerMs = 2000;
// Bytes read from a client at a time, and so the most that waits here unparsed; the
// rest waits in the kernel until the requests before it are answered.
constexpr int kReadChunk = 64 * 1024;
// Reads of one wake-up while discarding, so that one client cannot hold the loop.
constexpr int kDrainReads = 16;
// Bytes of a streamed body handed to the stream at a time, and so the most of it held
// here for a client that does not read.
constexpr int kBodyPiece = 32 * 1024;
// Pieces of a streamed body per wake-up, so that one fast client cannot hold the loop.
constexpr int kBodyPiecesPerWake = 8;
// A transfer that moved a byte within this time is not stalled.
constexpr qint64 kProgressWindowMs = 1000;

// The Date header's value, written out once a second (per thread): formatting a date costs
// as much as a small answer's whole head.
QByteArray httpDate()
{
    struct Cache
    {
        qint64 second = -1;
        QByteArray text;
    };
    thread_local Cache cache;
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    if (second != cache.second) {
        cache.text = QLocale::c()
                         .toString(QDateTime::fromSecsSinceEpoch(second, Qt::UTC),
                                   QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
                         .toLatin1();
        cache.second = second;
    }
    return cache.text;
}

bool sameName(const QByteArray &a, const char *b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Status line and headers without a body: 1xx, 204 and 304.
bool statusHasNoBody(int status)
{
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

} // namespace

QHttpConnection::QHttpConnection(TcpStream *stream, QHttpServer *server)
    : QObject(server), m_stream(stream), m_server(server)
{
    m_stream->setParent(this);
    http_parser_init(&m_parser, HTTP_REQUEST);
    m_parser.data = this;

    m_idleTimer.setSingleShot(true);
    m_headTimer.setSingleShot(true);
    m_requestTimer.setSingleShot(true);
    m_answerTimer.setSingleShot(true);
    m_sendTimer.setSingleShot(true);
    m_lingerTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, &QHttpConnection::onIdleTimeOut);
    connect(&m_headTimer, &QTimer::timeout, this, &QHttpConnection::onHeadTimeOut);
    connect(&m_requestTimer, &QTimer::timeout, this, &QHttpConnection::onRequestTimeOut);
    connect(&m_answerTimer, &QTimer::timeout, this, &QHttpConnection::onAnswerTimeOut);
    connect(&m_sendTimer, &QTimer::timeout, this, &QHttpConnection::onSendTimeOut);
    connect(&m_lingerTimer, &QTimer::timeout, m_stream, &TcpStream::abort);
    connect(m_stream, &TcpStream::readable, this, &QHttpConnection::onReadable);
    connect(m_stream, &TcpStream::written, this, &QHttpConnection::onBytesWritten);
    connect(m_stream, &TcpStream::gone, this, &QHttpConnection::onGone);
    if (m_server->timeOut() > 0)
        m_idleTimer.start(m_server->timeOut());
    m_lastInput.start();
    m_age.start();
    m_stream->setReading(true);
}

QHttpConnection::~QHttpConnection()
{
    m_stream->disconnect(this);
}

QString QHttpConnection::peer() const
{
    return QStringLiteral("%1:%2").arg(m_stream->peerAddress().toString()).arg(m_stream->peerPort());
}

TLoggingCategory QHttpConnection::logCategory() const
{
    return m_server->loggingCategory();
}

// ---- http-parser callbacks ----

const http_parser_settings &QHttpConnection::parserSettings()
{
    static const http_parser_settings settings = [] {
        http_parser_settings s;
        http_parser_settings_init(&s);
        s.on_message_begin = &QHttpConnection::cbMessageBegin;
        s.on_url = &QHttpConnection::cbUrl;
        s.on_header_field = &QHttpConnection::cbHeaderField;
        s.on_header_value = &QHttpConnection::cbHeaderValue;
        s.on_headers_complete = &QHttpConnection::cbHeadersComplete;
        s.on_body = &QHttpConnection::cbBody;
        s.on_message_complete = &QHttpConnection::cbMessageComplete;
        return s;
    }();
    return settings;
}

int QHttpConnection::cbMessageBegin(http_parser *p)
{
    return static_cast<QHttpConnection *>(p->data)->onMessageBegin();
}
int QHttpConnection::cbUrl(http_parser *p, const char *at, size_t len)
{
    return static_cast<QHttpConnection *>(p->data)->onUrl(at, len);
}
int QHttpConnection::cbHeaderField(http_parser *p, const char *at, size_t len)
{
    return static_cast<QHttpConnection *>(p->data)->onHeaderField(at, len);
}
int QHttpConnection::cbHeaderValue(http_parser *p, const char *at, size_t len)
{
    return static_cast<QHttpConnection *>(p->data)->onHeaderValue(at, len);
}
int QHttpConnection::cbHeadersComplete(http_parser *p)
{
    return static_cast<QHttpConnection *>(p->data)->onHeadersComplete();
}
int QHttpConnection::cbBody(http_parser *p, const char *at, size_t len)
{
    return static_cast<QHttpConnection *>(p->data)->onBody(at, len);
}
int QHttpConnection::cbMessageComplete(http_parser *p)
{
    return static_cast<QHttpConnection *>(p->data)->onMessageComplete();
}

int QHttpConnection::onMessageBegin()
{
    m_url.clear();
    m_field.clear();
    m_value.clear();
    m_lastWasValue = false;
    m_headers.clear();
    m_headerBytes = 0;
    m_bodyBytes = 0;
    m_errorStatus = 0;
    m_messageComplete = false;
    m_inMessage = true;
    m_inHead = true;
    m_messageClock.start();
    return 0;
}

bool QHttpConnection::countHeaderBytes(size_t len)
{
    m_headerBytes += qint64(len);
    if (m_headerBytes > m_server->maxHeaderSize()) {
        m_errorStatus = m_headers.isEmpty() && m_field.isEmpty() ? 414 : 431;
        return false;
    }
    return true;
}

int QHttpConnection::onUrl(const char *at, size_t len)
{
    if (!countHeaderBytes(len))
        return -1;
    m_url.append(at, int(len));
    return 0;
}

int QHttpConnection::onHeaderField(const char *at, size_t len)
{
    if (!countHeaderBytes(len + 4)) // ": " and CR LF
        return -1;
    // The parser lets blanks through into a name ("Transfer-Encoding : chunked") and
    // would still act on it; HTTP/1.1 has such a request refused.
    for (size_t i = 0; i < len; ++i) {
        if (at[i] == ' ' || at[i] == '\t') {
            m_errorStatus = 400;
            return -1;
        }
    }
    if (m_lastWasValue) {
        m_headers.append(qMakePair(m_field, m_value));
        m_field.clear();
        m_value.clear();
        m_lastWasValue = false;
    }
    m_field.append(at, int(len));
    return 0;
}

int QHttpConnection::onHeaderValue(const char *at, size_t len)
{
    if (!countHeaderBytes(len))
        return -1;
    m_value.append(at, int(len));
    m_lastWasValue = true;
    return 0;
}

int QHttpConnection::onHeadersComplete()
{
    m_inHead = false;
    m_headTimer.stop();
    if (!m_field.isEmpty())
        m_headers.append(qMakePair(m_field, m_value));
    m_field.clear();
    m_value.clear();
    m_lastWasValue = false;

    if (m_parser.http_major != 1) {
        m_errorStatus = 505;
        return -1;
    }
    m_maxBody = m_server->maxBodySize();
    if ((m_parser.flags & F_CONTENTLENGTH) && m_parser.content_length > quint64(m_maxBody)) {
        m_errorStatus = 413;
        return -1;
    }
    m_expectContinue = false;
    for (const auto &h : qAsConst(m_headers)) {
        // A transfer coding other than a final "chunked" leaves the body's end unknown.
        if (sameName(h.first, "Transfer-Encoding") && !(m_parser.flags & F_CHUNKED)) {
            m_errorStatus = 400;
            return -1;
        }
        if (!sameName(h.first, "Expect"))
            continue;
        if (h.second.trimmed().compare("100-continue", Qt::CaseInsensitive) != 0) {
            m_errorStatus = 417;
            return -1;
        }
        m_expectContinue = m_parser.http_minor >= 1;
    }

    auto *request = new QHttpRequest(m_server);
    request->m_method = THttpMethod(m_parser.method);
    request->m_rawUrl = m_url;
    request->m_url = QUrl::fromEncoded(m_url, QUrl::TolerantMode);
    request->m_major = m_parser.http_major;
    request->m_minor = m_parser.http_minor;
    request->m_headers = m_headers;
    request->m_remoteAddress = m_stream->peerAddress();
    request->m_remotePort = m_stream->peerPort();
    auto *response = new QHttpResponse(this, m_server);
    response->m_request = request;

    // HTTP/1.0 closes after its answer; so do "Connection: close", upgrades and CONNECT.
    m_keepAlive = m_parser.http_minor >= 1 && http_should_keep_alive(&m_parser) && !m_parser.upgrade
        && m_parser.method != HTTP_CONNECT && !m_closing;
    m_headRequest = m_parser.method == HTTP_HEAD;
    m_continueSent = false;
    m_closeAfter = false;
    m_request = request;
    m_response = response;
    m_exchange = Exchange::Active;

    m_server->dispatch(request, response);

    const bool bodyFollows = (m_parser.flags & F_CHUNKED)
        || ((m_parser.flags & F_CONTENTLENGTH) && m_parser.content_length > 0);
    if (m_exchange == Exchange::Active && m_expectContinue && bodyFollows && !m_gone) {
        m_stream->write("HTTP/1.1 100 Continue\r\n\r\n");
        m_continueSent = true;
    }
    return 0;
}

int QHttpConnection::onBody(const char *at, size_t len)
{
    m_bodyBytes += qint64(len);
    if (m_bodyBytes > m_maxBody) {
        m_errorStatus = 413;
        return -1;
    }
    if (m_exchange == Exchange::Active && m_request)
        emit m_request->data(QByteArray(at, int(len)));
    return 0;
}

int QHttpConnection::onMessageComplete()
{
    m_inMessage = false;
    m_messageComplete = true;
    if (m_exchange == Exchange::Active && m_request) {
        m_request->m_complete = true;
        emit m_request->end();
    }
    switch (m_exchange) {
    case Exchange::Active:
        m_idleTimer.stop();
        m_heldSince.start();
        if (m_server->answerTimeOut() > 0)
            m_answerTimer.start(m_server->answerTimeOut());
        http_parser_pause(&m_parser, 1);
        break;
    case Exchange::Writing:
        m_idleTimer.stop();
        http_parser_pause(&m_parser, 1);
        break;
    case Exchange::Finished:
        // An early answer is out; its body has now been read and discarded.
        m_exchange = Exchange::None;
        if (m_closing)
            http_parser_pause(&m_parser, 1);
        break;
    case Exchange::None:
        break;
    }
    return 0;
}

// ---- reading ----

void QHttpConnection::onReadable()
{
    if (m_inParse) {
        // A handler runs an event loop of its own inside the parse: wait for the parse
        // to end (it turns reading back on) rather than wake that loop for ever.
        m_stream->setReading(false);
        return;
    }
    if (m_lingering) {
        drainLingering();
        return;
    }
    if (!parsing()) {
        // A request waits for its answer (or the connection is failing): nothing is read,
        // but a client that ends or resets is seen.
        if (m_stream->bytesWaiting()) {
            m_stalled = true;
            updateReading();
        }
        return;
    }
    feed();
}

void QHttpConnection::feed()
{
    if (m_inParse || m_gone || m_lingering)
        return;
    m_inParse = true;
    while (!m_lingering && !m_gone && parsing()) {
        if (m_parser.upgrade) {
            // The bytes after an upgrade request are another protocol: they are not read;
            // the connection closes after the answer.
            m_in.clear();
            m_inPos = 0;
            break;
        }
        if (m_closing && m_exchange == Exchange::None && !m_inMessage) {
            closeGracefully();
            break;
        }
        if (m_inPos >= m_in.size()) {
            m_in.clear();
            m_inPos = 0;
            if (m_stream->atEnd()) {
                clientEnded();
                break;
            }
            m_in = m_stream->read(kReadChunk);
            if (m_in.isEmpty()) {
                if (m_stream->atEnd())
                    continue;
                break; // nothing more for now (or the stream failed: gone follows)
            }
            m_lastInput.start();
            if (m_server->timeOut() > 0 && !waitingForAnswer())
                m_idleTimer.start(m_server->timeOut());
        }
        // Parsed in place: only the position moves, however many requests wait behind.
        const size_t n = http_parser_execute(&m_parser, &parserSettings(), m_in.constData() + m_inPos,
                                             size_t(m_in.size() - m_inPos));
        m_inPos += int(n);
        const http_errno err = HTTP_PARSER_ERRNO(&m_parser);
        if (err == HPE_PAUSED) {
            if (m_exchange == Exchange::None && m_closing)
                closeGracefully();
            break;
        }
        if (err != HPE_OK) {
            parseFailed(err);
            break;
        }
    }
    m_inParse = false;
    if (!m_gone) {
        updateDeadlines();
        updateReading();
    }
    if (m_deleteWanted)
        deleteLater();
}

void QHttpConnection::updateReading()
{
    if (m_gone)
        return;
    // While the parser waits with bytes still unparsed here, the client has sent more
    // already: watching it would only wake us to learn that again.
    const bool watch = !m_stalled && bufferedBytes() == 0;
    m_stream->setReading(m_lingering || parsing() || watch);
}

void QHttpConnection::updateDeadlines()
{
    runDeadline(m_headTimer, m_inHead ? m_server->headTimeOut() : 0);
    // Every byte restarts the idle time-out; this one bounds a request that comes a byte at
    // a time.
    runDeadline(m_requestTimer, m_inMessage ? m_server->requestTimeOut() : 0);
}

void QHttpConnection::runDeadline(QTimer &timer, int limit)
{
    if (limit <= 0 || m_lingering) {
        timer.stop();
        return;
    }
    // Started only for a request that did not arrive in one piece.
    if (!timer.isActive())
        timer.start(int(qMax<qint64>(0, limit - m_messageClock.elapsed())));
}

void QHttpConnection::clientEnded()
{
    if (!m_inMessage) {
        // Every request it sent is answered: close.
        closeGracefully();
        return;
    }
    // It left a request unfinished, which can never be answered.
    if (m_exchange == Exchange::Writing) {
        m_closeAfter = true; // an early answer is going out: close after it
        return;
    }
    qCDebug(logCategory()).noquote() << "QHttpConnection::clientEnded():" << peer()
                                     << "ended its sending within a request";
    m_stream->abort();
}

void QHttpConnection::drainLingering()
{
    for (int i = 0; i < kDrainReads && m_stream->isOpen(); ++i) {
        if (m_stream->read(kReadChunk).isEmpty())
            break;
    }
    if (m_stream->atEnd())
        m_stream->abort(); // the client has read all and closed: done
}

void QHttpConnection::parseFailed(http_errno err)
{
    int status = m_errorStatus;
    if (!status && err == HPE_HEADER_OVERFLOW)
        status = m_headers.isEmpty() && m_field.isEmpty() ? 414 : 431; // still in the request line?
    if (!status)
        status = 400;
    m_server->clientEvent(QStringLiteral("QHttpConnection::parseFailed(): %1 %2 ( %3 ), answering %4")
                              .arg(peer(), QLatin1String(http_errno_name(err)),
                                   QLatin1String(http_errno_description(err)))
                              .arg(status));
    fail(status);
}

// ---- writing ----

QByteArray QHttpConnection::buildHead(int status, THeaderList headers, qint64 bodySize, bool close) const
{
    QByteArray head;
    head.reserve(256);
    head += "HTTP/1.1 ";
    head += QByteArray::number(status);
    head += ' ';
    head += QHttpResponse::reasonPhrase(status);
    head += "\r\n";
    bool haveLength = false;
    bool haveDate = false;
    for (auto &h : headers) {
        if (sameName(h.first, "Content-Length")) {
            if (statusHasNoBody(status) || haveLength)
                continue;
            haveLength = true;
            if (h.second.trimmed() != QByteArray::number(bodySize)) {
                qCWarning(logCategory()).noquote() << "QHttpConnection::buildHead(): Content-Length" << h.second
                                                   << "replaced by the body's length" << bodySize;
                h.second = QByteArray::number(bodySize);
            }
        } else if (sameName(h.first, "Transfer-Encoding") || sameName(h.first, "Connection")) {
            continue;
        } else if (sameName(h.first, "Date")) {
            haveDate = true;
        }
        head += h.first;
        head += ": ";
        head += h.second;
        head += "\r\n";
    }
    if (!haveLength && !statusHasNoBody(status)) {
        head += "Content-Length: ";
        head += QByteArray::number(bodySize);
        head += "\r\n";
    }
    if (!haveDate) {
        head += "Date: ";
        head += httpDate();
        head += "\r\n";
    }
    if (close)
        head += "Connection: close\r\n";
    head += "\r\n";
    return head;
}

void QHttpConnection::sendResponse(QHttpResponse *response, const QByteArray &body,
                                   std::unique_ptr<QIODevice> source, qint64 bodySize)
{
    if (response != m_response || m_exchange != Exchange::Active || m_gone || m_lingering)
        return;
    m_answerTimer.stop();
    int status = response->statusCode();
    if (status < 100 || status > 999) {
        qCWarning(logCategory()).noquote() << "QHttpConnection::sendResponse(): status" << status
                                           << "sent as 500";
        status = 500;
    }
    bool userClose = false;
    for (const auto &h : response->headers()) {
        if (sameName(h.first, "Connection") && h.second.toLower().contains("close"))
            userClose = true;
    }
    // An answer before the body: the rest is read and discarded, unless the client
    // waits for "100 Continue", which it will not get; then the connection closes.
    const bool earlyWithoutContinue = !m_messageComplete && m_expectContinue && !m_continueSent;
    const bool close = !m_keepAlive || m_closing || userClose || earlyWithoutContinue;
    const bool sendBody = !m_headRequest && !statusHasNoBody(status);
    QByteArray bytes = buildHead(status, response->headers(), bodySize, close);
    if (sendBody && source) {
        // The first piece follows once the head is out.
        m_bodySource = std::move(source);
        m_bodyLeft = bodySize;
    } else if (sendBody) {
        bytes += body;
    }
    writeAnswer(bytes, close);
}

void QHttpConnection::writeAnswer(const QByteArray &bytes, bool closeAfter)
{
    m_exchange = Exchange::Writing;
    m_closeAfter = m_closeAfter || closeAfter;
    if (m_messageComplete || m_closeAfter)
        m_idleTimer.stop();
    m_answerSize = bytes.size() + m_bodyLeft;
    m_answerStart = m_stream->bytesSent();
    m_stream->write(bytes); // a failing stream emits gone() later
    if (answerPending() && m_server->sendTimeOut() > 0 && !m_sendTimer.isActive())
        m_sendTimer.start(m_server->sendTimeOut());
}

bool QHttpConnection::answerPending() const
{
    return m_exchange == Exchange::Writing && (m_stream->bytesToWrite() > 0 || m_bodyLeft > 0);
}

void QHttpConnection::onBytesWritten()
{
    if (m_exchange != Exchange::Writing || m_stream->bytesToWrite() != 0)
        return;
    if (m_bodyLeft > 0)
        pumpBody();
    else
        answerWritten();
}

void QHttpConnection::pumpBody()
{
    for (int i = 0; i < kBodyPiecesPerWake && m_bodyLeft > 0 && m_stream->bytesToWrite() == 0; ++i) {
        const QByteArray piece = m_bodySource->read(qMin<qint64>(kBodyPiece, m_bodyLeft));
        if (piece.isEmpty()) {
            // The promised length cannot be kept: the client must see the answer cut short.
            qCWarning(logCategory()).noquote() << "QHttpConnection::pumpBody():" << peer() << "the body ended"
                                               << m_bodyLeft << "bytes early, closing";
            m_bodySource.reset();
            m_bodyLeft = 0;
            m_stream->abort();
            return;
        }
        m_bodyLeft -= piece.size();
        m_stream->write(piece); // written() follows once it is out
    }
    if (m_bodyLeft == 0)
        m_bodySource.reset();
    if (answerPending() && m_server->sendTimeOut() > 0 && !m_sendTimer.isActive())
        m_sendTimer.start(m_server->sendTimeOut());
}

void QHttpConnection::answerWritten()
{
    QPointer<QHttpConnection> self(this);
    QPointer<QHttpResponse> response = m_response;
    m_response = nullptr;
    m_request = nullptr;
    m_exchange = Exchange::Finished;
    m_sendTimer.stop();
    if (response)
        response->finish(); // done(): handlers may run here
    if (!self || m_gone || m_lingering)
        return;
    if (m_closeAfter || (m_closing && m_messageComplete)) {
        closeGracefully();
        return;
    }
    if (m_messageComplete) {
        m_exchange = Exchange::None;
        m_stalled = false;
        http_parser_pause(&m_parser, 0);
        if (m_server->timeOut() > 0)
            m_idleTimer.start(m_server->timeOut());
        feed(); // from the event loop, not from inside a parse
    }
    // Otherwise the rest of the body is discarded as it arrives (Exchange::Finished).
}

void QHttpConnection::fail(int status)
{
    m_keepAlive = false;
    // Nothing more is parsed: the connection closes after this answer.
    if (parsing())
        http_parser_pause(&m_parser, 1);
    switch (m_exchange) {
    case Exchange::Active:
    case Exchange::None: {
        // Answer in place of the handler (its end() will do nothing), or for a request
        // that was never announced.
        const bool sendBody = !(m_exchange == Exchange::Active && m_headRequest);
        if (m_exchange == Exchange::Active && m_response)
            m_response->m_ended = true;
        const QByteArray body = QHttpResponse::reasonPhrase(status) + '\n';
        QByteArray bytes = buildHead(status, {{"Content-Type", "text/plain"}}, body.size(), true);
        if (sendBody)
            bytes += body;
        writeAnswer(bytes, true);
        break;
    }
    case Exchange::Writing:
        m_closeAfter = true;
        break;
    case Exchange::Finished:
        closeGracefully();
        break;
    }
}

void QHttpConnection::closeGracefully()
{
    if (m_lingering || m_gone)
        return;
    m_lingering = true;
    m_closing = true;
    m_idleTimer.stop();
    m_headTimer.stop();
    m_requestTimer.stop();
    m_answerTimer.stop();
    m_sendTimer.stop();
    m_in.clear();
    m_inPos = 0;
    m_stream->shutdownWrite();
    m_lingerTimer.start(kLingerMs);
    if (m_stream->atEnd()) {
        m_stream->abort(); // the client has ended already: nothing to wait for
        return;
    }
    m_stream->setReading(true);
}

// ---- time-outs and the end ----

bool QHttpConnection::waitingForAnswer() const
{
    return m_exchange == Exchange::Writing || (m_exchange == Exchange::Active && m_messageComplete);
}

void QHttpConnection::onIdleTimeOut()
{
    if (m_gone || m_lingering)
        return;
    if (m_exchange == Exchange::None && !m_inMessage && bufferedBytes() == 0) {
        qCDebug(logCategory()).noquote() << "QHttpConnection::onIdleTimeOut():" << peer() << "idle, closing";
        closeGracefully();
        return;
    }
    if (waitingForAnswer())
        return; // not waiting for the client
    m_server->clientEvent(QStringLiteral("QHttpConnection::onIdleTimeOut(): %1 request incomplete, answering 408").arg(peer()));
    fail(408);
}

void QHttpConnection::onHeadTimeOut()
{
    if (!m_inHead || m_gone || m_lingering || m_exchange != Exchange::None)
        return;
    m_server->clientEvent(QStringLiteral("QHttpConnection::onHeadTimeOut(): %1 request head not complete within %2 ms, "
                                         "answering 408")
                              .arg(peer())
                              .arg(m_server->headTimeOut()));
    fail(408);
}

void QHttpConnection::onRequestTimeOut()
{
    if (!m_inMessage || m_gone || m_lingering)
        return;
    m_server->clientEvent(QStringLiteral("QHttpConnection::onRequestTimeOut(): %1 request not complete within %2 ms, "
                                         "answering 408")
                              .arg(peer())
                              .arg(m_server->requestTimeOut()));
    fail(408);
}

void QHttpConnection::evict()
{
    if (!isActive())
        return;
    qCDebug(logCategory()).noquote() << "QHttpConnection::evict():" << peer()
                                     << "closed to make room for a new connection";
    if (answerPending())
        m_stream->reset(); // the client takes nothing of its answer: nothing to wait for
    else if (m_exchange == Exchange::Active || (m_inMessage && m_exchange == Exchange::None))
        fail(503); // in place of the handler, which then answers nothing
    else
        closeGracefully();
}

void QHttpConnection::onAnswerTimeOut()
{
    if (m_exchange != Exchange::Active || m_gone)
        return;
    qCWarning(logCategory()).noquote() << "QHttpConnection::onAnswerTimeOut():" << peer()
                                       << "no answer from the handler in" << m_server->answerTimeOut()
                                       << "ms, answering 503";
    fail(503);
}

void QHttpConnection::onSendTimeOut()
{
    const int limit = m_server->sendTimeOut();
    if (m_gone || limit <= 0 || !answerPending())
        return;
    const qint64 stalled = m_stream->sendStalledMs();
    if (stalled < limit) {
        m_sendTimer.start(int(limit - stalled));
        return;
    }
    m_server->clientEvent(
        QStringLiteral("QHttpConnection::onSendTimeOut(): %1 took nothing of its answer in %2 ms, closing")
            .arg(peer())
            .arg(limit));
    m_stream->reset();
}

bool QHttpConnection::isHeld(qint64 *heldMs) const
{
    if (!isActive() || m_exchange != Exchange::Active || !m_messageComplete)
        return false;
    *heldMs = m_heldSince.elapsed();
    return true;
}

bool QHttpConnection::transfer(Transfer *out) const
{
    if (!isActive())
        return false;
    if (answerPending()) {
        out->stalledMs = m_stream->sendStalledMs();
        const qint64 sent = m_stream->bytesSent() - m_answerStart;
        out->percentDone = m_answerSize > 0 ? int(qBound<qint64>(0, sent * 100 / m_answerSize, 100)) : 100;
        out->progressing = out->stalledMs < kProgressWindowMs;
        return true;
    }
    if (!isReceivingBody())
        return false;
    out->stalledMs = quietMs();
    out->progressing = out->stalledMs < kProgressWindowMs;
    // One rule for every body: at its pace so far (over a second at least), would the rest
    // come within the request time-out? A chunked body announces no length: it may be as
    // long as the largest body taken, and only a body fast enough for that keeps its place.
    const bool announced = m_parser.flags & F_CONTENTLENGTH;
    const qint64 left = announced ? qint64(m_parser.content_length) : qMax<qint64>(0, m_maxBody - m_bodyBytes);
    const qint64 total = m_bodyBytes + left;
    out->percentDone = 0; // of a chunked body: how much is to come is not known
    if (announced)
        out->percentDone = total > 0 ? int(m_bodyBytes * 100 / total) : 100;
    const int limit = m_server->requestTimeOut();
    if (out->progressing && limit > 0) {
        const qint64 elapsed = m_messageClock.elapsed();
        const double perMs = double(m_bodyBytes) / double(qMax(kProgressWindowMs, elapsed));
        out->progressing = perMs * double(qMax<qint64>(0, limit - elapsed)) >= double(left);
    }
    return true;
}

void QHttpConnection::stopAfterCurrent()
{
    m_closing = true;
    m_keepAlive = false;
    if (m_exchange == Exchange::None && !m_inMessage && !m_inParse)
        closeGracefully();
    else if (m_exchange == Exchange::Finished)
        closeGracefully();
}

void QHttpConnection::onGone()
{
    if (m_gone)
        return;
    m_gone = true;
    m_idleTimer.stop();
    m_headTimer.stop();
    m_requestTimer.stop();
    m_answerTimer.stop();
    m_sendTimer.stop();
    m_lingerTimer.stop();
    m_bodySource.reset();
    m_bodyLeft = 0;
    if (m_response && !m_response->isDone()) {
        qCDebug(logCategory()).noquote() << "QHttpConnection::onGone(): client left before the answer was out";
        m_response->finishQueued();
    }
    m_response = nullptr;
    m_request = nullptr;
    m_exchange = Exchange::None;
    m_server->connectionEnded();
    if (m_inParse) {
        if (parsing())
            http_parser_pause(&m_parser, 1);
        m_deleteWanted = true;
    } else {
        deleteLater();
    }
}

} // namespace server
} // namespace qhttp
