/*
 * Answers queries about one request from its stored fields and ties the method enum to
 * http-parser's numbers at compile time. Both header lookups go through findHeader(), so they
 * agree on case and on which duplicate counts.
 */
#include "platform/http/qhttprequest.h"

#include <http_parser.h>

namespace qhttp {
namespace server {

// The method numbers are http-parser's.
static_assert(int(EHTTP_DELETE) == int(HTTP_DELETE), "DELETE");
static_assert(int(EHTTP_GET) == int(HTTP_GET), "GET");
static_assert(int(EHTTP_HEAD) == int(HTTP_HEAD), "HEAD");
static_assert(int(EHTTP_POST) == int(HTTP_POST), "POST");
static_assert(int(EHTTP_PUT) == int(HTTP_PUT), "PUT");
static_assert(int(EHTTP_CONNECT) == int(HTTP_CONNECT), "CONNECT");
static_assert(int(EHTTP_OPTIONS) == int(HTTP_OPTIONS), "OPTIONS");
static_assert(int(EHTTP_TRACE) == int(HTTP_TRACE), "TRACE");
static_assert(int(EHTTP_PATCH) == int(HTTP_PATCH), "PATCH");

QHttpRequest::QHttpRequest(QObject *parent) : QObject(parent) {}

QString QHttpRequest::methodString() const
{
    // The cast relies on the assertions above: 28 is PATCH in both enums.
    return QString::fromLatin1(http_method_str(http_method(m_method)));
}

QString QHttpRequest::httpVersion() const
{
    return QStringLiteral("%1.%2").arg(m_major).arg(m_minor);
}

QByteArray QHttpRequest::header(const QByteArray &name) const
{
    // An absent header and one sent empty look the same here; hasHeader() tells them apart.
    const auto *h = findHeader(name);
    return h ? h->second : QByteArray();
}

bool QHttpRequest::hasHeader(const QByteArray &name) const
{
    return findHeader(name) != nullptr;
}

const QPair<QByteArray, QByteArray> *QHttpRequest::findHeader(const QByteArray &name) const
{
    // The first match in list order wins; the returned pointer holds only while m_headers is
    // unchanged.
    for (const auto &h : m_headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return &h;
    }
    return nullptr;
}

} // namespace server
} // namespace qhttp
