/*
 * Turns the raw bytes of server answers into a list of parsed answers. The constructor hooks
 * callbacks into http-parser, and feed() drives them: they fill one answer in progress, which
 * joins the public list only when its message is complete. Bytes may arrive in pieces of any size,
 * since the parser and the answer in progress keep their state between calls. Whether a request
 * was HEAD must be announced before its answer is fed, because the bytes alone don't tell that the
 * body is missing.
 */
#pragma once
// Test and benchmark side of the HTTP server: reads the server's answers with
// http-parser in response mode, so the tests check the bytes on the wire without a
// parser of their own.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <http_parser.h>

namespace tarntest {

struct HttpAnswer
{
    int status = 0;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool keepAlive = true;

    // The first match wins. A missing header and one with an empty value both give an empty array;
    // headerCount() tells them apart.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        }
        return QByteArray();
    }
    int headerCount(const QByteArray &name) const
    {
        int n = 0;
        for (const auto &h : headers)
            n += h.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
        return n;
    }
};

class HttpAnswerReader
{
public:
    HttpAnswerReader()
    {
        http_parser_init(&m_parser, HTTP_RESPONSE);
        // The callbacks find the reader through this pointer, so it must stay at the same address
        // while it is fed.
        m_parser.data = this;
        http_parser_settings_init(&m_settings);
        m_settings.on_message_begin = [](http_parser *p) {
            self(p)->m_current = HttpAnswer();
            self(p)->m_lastWasValue = false;
            return 0;
        };
        m_settings.on_status = [](http_parser *p, const char *at, size_t len) {
            self(p)->m_current.reason.append(at, int(len));
            return 0;
        };
        m_settings.on_header_field = [](http_parser *p, const char *at, size_t len) {
            HttpAnswerReader *r = self(p);
            // A name can come in pieces: "Content-" then "Length" extend the same pair, and only a
            // name that follows a value opens a new one.
            if (r->m_lastWasValue || r->m_current.headers.isEmpty())
                r->m_current.headers.append(QPair<QByteArray, QByteArray>());
            r->m_lastWasValue = false;
            r->m_current.headers.last().first.append(at, int(len));
            return 0;
        };
        m_settings.on_header_value = [](http_parser *p, const char *at, size_t len) {
            HttpAnswerReader *r = self(p);
            r->m_lastWasValue = true;
            r->m_current.headers.last().second.append(at, int(len));
            return 0;
        };
        m_settings.on_headers_complete = [](http_parser *p) {
            HttpAnswerReader *r = self(p);
            r->m_current.status = int(p->status_code);
            // The answer to a HEAD request has no body (http-parser: return 1).
            if (p->status_code >= 200 && !r->m_headQueue.isEmpty() && r->m_headQueue.takeFirst())
                return 1;
            return 0;
        };
        m_settings.on_body = [](http_parser *p, const char *at, size_t len) {
            self(p)->m_current.body.append(at, int(len));
            return 0;
        };
        m_settings.on_message_complete = [](http_parser *p) {
            HttpAnswerReader *r = self(p);
            r->m_current.keepAlive = http_should_keep_alive(p) != 0;
            r->answers.append(r->m_current);
            return 0;
        };
    }

    // Tell, in request order, which requests were HEAD requests (their answers have no body).
    void expectAnswerTo(bool headRequest) { m_headQueue.append(headRequest); }

    // Feeds bytes; false once the bytes are not HTTP.
    bool feed(const QByteArray &bytes)
    {
        // http-parser takes a zero length as the end of the stream, so an empty read must not
        // reach it.
        if (bytes.isEmpty() || failed)
            return !failed;
        http_parser_execute(&m_parser, &m_settings, bytes.constData(), size_t(bytes.size()));
        if (HTTP_PARSER_ERRNO(&m_parser) != HPE_OK)
            failed = true;
        return !failed;
    }

    QList<HttpAnswer> answers;
    bool failed = false;

private:
    static HttpAnswerReader *self(http_parser *p) { return static_cast<HttpAnswerReader *>(p->data); }

    http_parser m_parser;
    http_parser_settings m_settings;
    HttpAnswer m_current;
    bool m_lastWasValue = false;
    QList<bool> m_headQueue;
};

} // namespace tarntest
