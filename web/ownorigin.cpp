/*
 * Decides by comparing text whether a request's headers name this server at its own port, and
 * picks the origin that a reply allows. The Origin and Referer checks and allowedOriginFor() share
 * the list from origins(), while the Host check compares without the scheme. The port is the only
 * state.
 */
#include "web/ownorigin.h"

namespace {

// The order matters: the first name gives the fallback of allowedOriginFor(), which also needs at
// least one entry here.
const char *const ownHostNames[] = {"127.0.0.1", "localhost"};

} // namespace

QList<QByteArray> OwnOrigin::origins() const
{
    QList<QByteArray> list;
    for (const char *name : ownHostNames)
        list << "http://" + QByteArray(name) + ':' + QByteArray::number(m_port);
    return list;
}

bool OwnOrigin::acceptsHost(const QByteArray &host) const
{
    // The whole value must match: at port 8888 "LOCALHOST:8888" passes, "localhost" alone does
    // not.
    const QByteArray port = ':' + QByteArray::number(m_port);
    for (const char *name : ownHostNames) {
        if (host.compare(QByteArray(name) + port, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool OwnOrigin::acceptsOrigin(bool hasOrigin, const QByteArray &origin) const
{
    if (!hasOrigin)
        return true;
    for (const QByteArray &own : origins()) {
        if (origin.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool OwnOrigin::acceptsReferer(bool hasReferer, const QByteArray &referer) const
{
    if (!hasReferer)
        return true;
    for (const QByteArray &own : origins()) {
        if (referer.left(own.size()).compare(own, Qt::CaseInsensitive) != 0)
            continue;
        // The origin ends there: "http://127.0.0.1:8888.attacker.example/" is another.
        if (referer.size() == own.size() || QByteArray("/?#").contains(referer.at(own.size())))
            return true;
    }
    return false;
}

QByteArray OwnOrigin::allowedOriginFor(const QByteArray &requestOrigin) const
{
    const QList<QByteArray> own = origins();
    for (const QByteArray &candidate : own) {
        if (requestOrigin.compare(candidate, Qt::CaseInsensitive) == 0)
            return candidate;
    }
    return own.first();
}

bool OwnOrigin::acceptsFetchSite(const QByteArray &secFetchSite)
{
    // "same-site" would still be another port of the loopback address.
    const QByteArray site = secFetchSite.trimmed().toLower();
    // An absent header passes here, so the other checks decide.
    return site.isEmpty() || site == "same-origin" || site == "none";
}
