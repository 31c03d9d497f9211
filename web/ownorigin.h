#pragma once
// The tool's own origin. The web application comes from the local HTTP server on the
// loopback address, named 127.0.0.1 or localhost, at the server's port; nothing else may
// drive a unit through the server. A request is the tool's own when its Host names one of
// those with the port (a foreign name that DNS points at 127.0.0.1 does not) and its
// Origin, when it sends one, is one of the two origins (a page of another origin can still
// send a simple cross-site request, but its browser names that origin; and a browser that
// marks a request as made for another site, as for a picture a foreign page embeds, is
// refused too), and so is its Referer (an older browser sends neither Origin nor fetch
// metadata with a picture or a link, only the page it came from).
#include <QByteArray>
#include <QList>

class OwnOrigin
{
public:
    explicit OwnOrigin(quint16 port = 0)
        : m_port(port)
    {
    }

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" and "http://localhost:<port>".
    QList<QByteArray> origins() const;

    // host: the Host header's value; an absent header (empty) is not the tool's own.
    bool acceptsHost(const QByteArray &host) const;
    // hasOrigin false: the request sent no Origin header (a same-origin GET does not).
    bool acceptsOrigin(bool hasOrigin, const QByteArray &origin) const;

    // hasReferer false: the request sent no Referer header; else it must be a page of one
    // of the two origins.
    bool acceptsReferer(bool hasReferer, const QByteArray &referer) const;

    // secFetchSite: the Sec-Fetch-Site header's value (empty when absent: older browsers and
    // other clients do not send it).
    static bool acceptsFetchSite(const QByteArray &secFetchSite);

    // The value of "Access-Control-Allow-Origin": the request's origin when it is one of
    // the tool's own, else the loopback address's.
    QByteArray allowedOriginFor(const QByteArray &requestOrigin) const;

private:
    quint16 m_port;
};
