/*
 * Collects the status and headers of one answer, hands it to the connection once, and later
 * retires request and response together. Both end() overloads pass their body to sendResponse()
 * while the connection is still there; finish(), called directly or through finishQueued(), emits
 * done() and schedules the deletions. Flags set before each step keep it from running twice.
 */
#include "platform/http/qhttpresponse.h"

#include "platform/http/qhttpconnection.h"
#include "platform/http/qhttpserver.h"

#include <QIODevice>
#include <QLoggingCategory>
#include <cstring>
#include <http_parser.h>

namespace qhttp {
namespace server {

namespace {

// A header name is a token; a value holds no CR, LF or NUL.
bool validName(const QByteArray &name)
{
    if (name.isEmpty())
        return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Controls, space, DEL and bytes from 128 up fail the range test, which also catches NUL
        // before strchr() would match its terminator.
        if (u <= 32 || u >= 127 || std::strchr("()<>@,;:\\\"/[]?={}", c))
            return false;
    }
    return true;
}

bool validValue(const QByteArray &value)
{
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

} // namespace

// The server is the parent, so the response can outlive its connection; the QPointer then turns
// null.
QHttpResponse::QHttpResponse(QHttpConnection *connection, QHttpServer *server)
    : QObject(server), m_connection(connection), m_log(server->loggingCategory())
{
}

void QHttpResponse::setStatusCode(int code)
{
    m_status = code;
}

void QHttpResponse::addHeader(const QByteArray &name, const QByteArray &value)
{
    if (!validName(name) || !validValue(value)) {
        // Percent-encoding keeps a CR or LF in the name from breaking the log line.
        qCWarning(m_log).noquote() << "QHttpResponse::addHeader(): refused header" << name.toPercentEncoding(" ");
        return;
    }
    m_headers.append(qMakePair(name, value));
}

void QHttpResponse::end(const QByteArray &body)
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_connection && !m_connection->isGone())
        m_connection->sendResponse(this, body, nullptr, body.size());
}

void QHttpResponse::end(std::unique_ptr<QIODevice> body, qint64 size)
{
    if (m_ended)
        return;
    m_ended = true;
    // Worked out before body is moved away; a null body or a size of -5 gives 0.
    const qint64 length = body ? qMax<qint64>(0, size) : 0;
    if (m_connection && !m_connection->isGone())
        m_connection->sendResponse(this, QByteArray(), std::move(body), length);
}

void QHttpResponse::finish()
{
    if (m_done)
        return;
    // Set before done() is emitted, so a handler that calls end() changes nothing.
    m_done = true;
    m_ended = true;
    emit done();
    if (m_request)
        m_request->deleteLater();
    deleteLater();
}

void QHttpResponse::finishQueued()
{
    if (m_done || m_finishQueued)
        return;
    m_finishQueued = true;
    QMetaObject::invokeMethod(this, &QHttpResponse::finish, Qt::QueuedConnection);
}

QByteArray QHttpResponse::reasonPhrase(int code)
{
    if (code >= 100 && code <= 599) {
        const char *text = http_status_str(http_status(code));
        if (text && text[0] != '<') // "<unknown>" for codes outside the table
            return QByteArray(text);
    }
    // A code such as 299 is not in the table: 299 / 100 is 2, "Success"; 600 gives "Unknown".
    switch (code / 100) {
    case 1:
        return QByteArrayLiteral("Informational");
    case 2:
        return QByteArrayLiteral("Success");
    case 3:
        return QByteArrayLiteral("Redirection");
    case 4:
        return QByteArrayLiteral("Client Error");
    case 5:
        return QByteArrayLiteral("Server Error");
    default:
        return QByteArrayLiteral("Unknown");
    }
}

} // namespace server
} // namespace qhttp
