#include "web/tarnhttpsrv.h"

#include "frame/refusalreport.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "platform/http/qhttprequest.h"
#include "platform/http/qhttpresponse.h"
#include "platform/http/qhttpserver.h"
#include "platform/net/peeruser.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
#include "web/editingsessionof.h"
#include "web/klresponder.h"
#include "web/replies.h"

#include <QHostAddress>

using qhttp::server::QHttpRequest;
using qhttp::server::QHttpResponse;
using qhttp::server::QHttpServer;

namespace {

// An answer of which the client takes nothing for this long ends its connection.
constexpr int sendTimeOutMs = 30000;

} // namespace

TarnHttpSrv::TarnHttpSrv(UnitSession *session, QObject *parent)
    : QObject(parent)
    , httpServer(new QHttpServer(this))
    , clientEvents(new RefusalReport(QStringLiteral("web interface: refused or failed requests"),
                                     [](const QString &line) { qCWarning(http_d).noquote() << line; }, this))
    , peerRefusals(new RefusalReport(QStringLiteral("web interface: connections of other users refused"),
                                     [](const QString &line) { qCWarning(http_d).noquote() << line; }, this))
    , unitSession(session)
{
    editingLookup = [session] { return editingSessionOf(*session); };
    httpServer->setLoggingCategory(&http_d);
    httpServer->setMaxBodySize(TarnConfig::httpMaxBodySize());
    httpServer->setSendTimeOut(TarnConfig::scaledMs(sendTimeOutMs));
    // Only the user Tarn runs as: its web view and its own scripts. Another local user's
    // process could otherwise read the unit's settings or end Tarn.
    QString lookupError;
    if (!PeerUser::prepare(&lookupError))
        qCCritical(http_d).noquote() << "::TarnHttpSrv(): the users of connections cannot be looked up:" << lookupError;
    // Another user's flood of connections must not fold the user's own failed requests
    // into its count: each keeps a bound of its own.
    httpServer->setClientEventLog([this](const QString &line) { clientEvents->report(line); });
    httpServer->setRefusedPeerLog([this](const QString &line) { peerRefusals->report(line); });
    httpServer->setPeerCheck([](int descriptor, QString *who) {
        if (PeerUser::isOwnUser(descriptor, who))
            return true;
        *who += QStringLiteral(" - only the user Tarn runs as may connect");
        return false;
    });
    connect(httpServer, &QHttpServer::newRequest, this, &TarnHttpSrv::handleRequest);

    // Only the local web view and the local user need the server.
    const quint16 wanted = TarnConfig::httpPort();
    if (httpServer->listen(QHostAddress(QHostAddress::LocalHost), wanted)) {
        origin = OwnOrigin(httpServer->serverPort());
        return;
    }
    origin = OwnOrigin(wanted);
    const QString text = tr("The web interface cannot start: 127.0.0.1 port %1: %2")
                             .arg(wanted)
                             .arg(httpServer->errorString());
    qCCritical(http_d).noquote() << "::TarnHttpSrv():" << text;
    if (SessionUi *ui = session->ui())
        ui->statusMessage(text, true, false);
}

TarnHttpSrv::~TarnHttpSrv()
{
    qCDebug(http_d).noquote() << "::~TarnHttpSrv():" << "~TarnHttpSrv";
    httpServer->stopListening();
    delete httpServer;
}

bool TarnHttpSrv::isListening() const
{
    return httpServer->isListening();
}

quint16 TarnHttpSrv::port() const
{
    return origin.port();
}

void TarnHttpSrv::setEditingLookup(EditingLookup lookup)
{
    editingLookup = std::move(lookup);
}

EditingSession *TarnHttpSrv::editingSession() const
{
    return editingLookup ? editingLookup() : nullptr;
}

QStringList TarnHttpSrv::takeTraceLines() const
{
    return traceLineSource ? traceLineSource() : QStringList();
}

bool TarnHttpSrv::isOwnRequest(const QHttpRequest *req) const
{
    return origin.acceptsHost(req->header("Host")) && origin.acceptsOrigin(req->hasHeader("Origin"), req->header("Origin"))
        && origin.acceptsReferer(req->hasHeader("Referer"), req->header("Referer"))
        && OwnOrigin::acceptsFetchSite(req->header("Sec-Fetch-Site"));
}

void TarnHttpSrv::handleRequest(QHttpRequest *req, QHttpResponse *resp)
{
    if (!isOwnRequest(req)) {
        // A page of any site in the user's browser can send such requests, as many as it likes.
        clientEvents->report(QStringLiteral("::handleRequest(): refused %1 %2 Host=%3 Origin=%4 Referer=%5 Sec-Fetch-Site=%6")
                                 .arg(req->methodString(), QString::fromUtf8(req->rawUrl()),
                                      QString::fromUtf8(req->header("Host")), QString::fromUtf8(req->header("Origin")),
                                      QString::fromUtf8(req->header("Referer")),
                                      QString::fromUtf8(req->header("Sec-Fetch-Site"))));
        refuseForeignRequest(resp);
        return;
    }
    // The responder ends its own life once its reply is out.
    new KlResponder(this, req, resp);
}
