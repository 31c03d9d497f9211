/*
 * Takes one HTTP request from dispatch to reply. The constructor offers it to the file lookup and
 * then to the route table for its method. A route can reply at once, collect a body that an end
 * slot answers, or leave the reply to a HeldAnswer that retries an attempt. Server, request and
 * response are guarded pointers that can turn null between events, so slots that run later test
 * them first. Forgetting the request only drops these pointers; the object normally goes when the
 * response reports done().
 */
#include "web/klresponder.h"

#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "json/settingstofromjson.h"
#include "json/tofromjson.h"
#include "platform/http/qhttprequest.h"
#include "platform/http/qhttpresponse.h"
#include "session/unitsession.h"
#include "statemachine/states/checklogin.h"
#include "statemachine/states/kleditsettings.h"
#include "statemachine/states/klfailed.h"
#include "statemachine/states/klproginit.h"
#include "statemachine/states/klprogsettings.h"
#include "statemachine/states/loginotheruser.h"
#include "statemachine/states/logintemppwd.h"
#include "web/heldanswer.h"
#include "web/postroutes.h"
#include "web/putroutes.h"
#include "web/replies.h"
#include "web/routetable.h"
#include "web/tarnhttpsrv.h"
#include "web/webfiles.h"

#include <QState>
#include <QUrl>

using qhttp::server::QHttpRequest;
using qhttp::server::QHttpResponse;

KlResponder::KlResponder(TarnHttpSrv *httpServer, QHttpRequest *req, QHttpResponse *resp, QObject *parent)
    : QObject(parent)
    , server(httpServer)
    , request(req)
    , response(resp)
    , webRoot(WebFiles::webRoot())
    , url(req->url().toString())
{
    // Comes before the dispatch below, because routes run inside this constructor and read the
    // state members and editingSession.
    setStateMachineStates();
    editingSession = httpServer->editingSession();
    // Connected before a reply can go out, so that no done() is missed. The deletion is deferred
    // because the signal may arrive while a method of this object is still running.
    connect(resp, &QHttpResponse::done, this, &QObject::deleteLater);
    if (http_d().isDebugEnabled()) {
        trace("KlResponder", QStringLiteral("meth %1 url= %2 path= %3")
                                 .arg(req->methodString(), urlText(), req->url().path()));
    }

    // True also for a folder (404) or an unreadable file (403): those are answered already, and a
    // second reply must not follow. The method has not been looked at yet, so this holds for a PUT
    // or POST too.
    if (handleFileRequest())
        return;
    switch (req->method()) {
    case qhttp::EHTTP_GET:
        handleGetRequest();
        break;
    case qhttp::EHTTP_PUT:
        handlePutRequest();
        break;
    case qhttp::EHTTP_POST:
        handlePostRequest();
        break;
    case qhttp::EHTTP_OPTIONS:
        sendEmpty(200);
        break;
    default:
        // Every request gets an answer, so no client waits and no responder stays behind.
        sendEmpty(501);
        break;
    }
}

KlResponder::~KlResponder()
{
    qCDebug(http_d).noquote() << "::~KlResponder():" << "~KlResponder";
}

bool KlResponder::setStateMachineStates()
{
    QState *active = session().activeState;
    // All are cleared first, so a repeated call leaves no member from an earlier state; at most
    // one is set below.
    klFailed = nullptr;
    klProgInit = nullptr;
    checkLogin = nullptr;
    loginOtherUser = nullptr;
    loginTempPwd = nullptr;
    klEditSettings = nullptr;
    klProgSettings = nullptr;
    // Also true for a state that has no member here, such as WaitSelectKLN; such a state leaves
    // all the members null.
    anyStateActive = active != nullptr;
    if (!active) {
        trace("setStateMachineStates", QStringLiteral("No active state"));
        return false;
    }
    const QString name = active->objectName();
    trace("setStateMachineStates", QStringLiteral("active state= ") + name);
    // Each state's object name is its class name.
    if (name == QLatin1String("CheckLogin"))
        checkLogin = dynamic_cast<CheckLogin *>(active);
    else if (name == QLatin1String("LoginOtherUser"))
        loginOtherUser = dynamic_cast<LoginOtherUser *>(active);
    else if (name == QLatin1String("LoginTempPwd"))
        loginTempPwd = dynamic_cast<LoginTempPwd *>(active);
    else if (name == QLatin1String("KL_ProgInit"))
        klProgInit = dynamic_cast<KL_ProgInit *>(active);
    else if (name == QLatin1String("KL_Failed"))
        klFailed = dynamic_cast<KL_Failed *>(active);
    else if (name == QLatin1String("KL_ProgSettings"))
        klProgSettings = dynamic_cast<KL_ProgSettings *>(active);
    else if (name == QLatin1String("KL_EditSettings"))
        klEditSettings = dynamic_cast<KL_EditSettings *>(active);
    return true;
}

QString KlResponder::urlText() const
{
    return url;
}

KlResponder::QueryValue KlResponder::queryValue() const
{
    QueryValue query;
    if (!request || !request->url().hasQuery())
        return query;
    query.present = true;
    const QStringList parts = request->url().query(QUrl::FullyDecoded).split(QLatin1Char('='));
    if (parts.size() < 2)
        return query;
    query.valid = true;
    // "ch=300" gives 300 & 0xFF = 44, "ch=-1" gives 255, and "a=1=2" uses only the "1". Text that
    // is no number gives 0 with valid still true.
    query.value = quint8(parts.at(1).toInt() & 0xFF);
    return query;
}

UnitSession &KlResponder::session() const
{
    // Needs a living server: slots that run after the constructor check the pointer before they
    // come here.
    return *server->session();
}

WebTexts *KlResponder::texts() const
{
    return server ? server->webTexts() : nullptr;
}

QStringList KlResponder::takeTraceLines() const
{
    return server ? server->takeTraceLines() : QStringList();
}

SettingsToFromJson *KlResponder::settingsJson()
{
    if (!settingsConverter) {
        settingsConverter = new SettingsToFromJson(this);
        // The session's flag is handed over only when the converter is made; later calls return
        // the same converter, which is deleted with this object.
        settingsConverter->setAllowEditFixedSettings(session().allowEditFixedSettings);
    }
    return settingsConverter;
}

ToFromJson *KlResponder::statusJson()
{
    // Made on first use: it reads the provider list, which most requests do not need.
    if (!statusConverter)
        statusConverter = new ToFromJson(this);
    return statusConverter;
}

QByteArray KlResponder::allowedOrigin() const
{
    // Without a request the origin is empty, and ownOrigin() then answers with its first own
    // origin.
    const QByteArray origin = request ? request->header("Origin") : QByteArray();
    return server ? server->ownOrigin().allowedOriginFor(origin) : QByteArray();
}

bool KlResponder::sendJson(const QByteArray &json, int status)
{
    // False means nothing was sent: the response is gone, or forgetRequest() has dropped it.
    if (!response)
        return false;
    return sendJsonResponse(response, allowedOrigin(), json, status);
}

bool KlResponder::sendEmpty(int status)
{
    if (!response)
        return false;
    return emptyResponse(response, allowedOrigin(), status);
}

void KlResponder::trace(const char *method, const QString &text) const
{
    qCDebug(http_d).noquote() << QStringLiteral("%1::%2():").arg(objectName(), QLatin1String(method)) << text;
}

void KlResponder::critical(const char *method, const QString &text) const
{
    qCCritical(http_d).noquote() << QStringLiteral("%1::%2():").arg(objectName(), QLatin1String(method)) << text;
}

bool KlResponder::handleFileRequest()
{
    WebFiles::Result file = WebFiles::lookUp(request->rawUrl(), webRoot);
    switch (file.outcome) {
    case WebFiles::Outcome::NoFile:
        trace("handleFileRequest", QStringLiteral("no file: ") + file.path);
        // Nothing has been sent, so the constructor goes on to the routes.
        return false;
    case WebFiles::Outcome::Folder:
        trace("handleFileRequest", QStringLiteral("folder: ") + file.path);
        sendEmpty(404);
        return true;
    case WebFiles::Outcome::Unreadable:
        critical("handleFileRequest", QStringLiteral("cannot read ") + file.path);
        sendEmpty(403);
        return true;
    case WebFiles::Outcome::File:
        break;
    }
    // The body is moved out here; the trace below may use only the other fields of the result.
    sendFileResponse(response, allowedOrigin(), std::move(file.body), file.size, file.contentType);
    trace("handleFileRequest", QStringLiteral("sendFile= %1 mimetype %2 size= %3")
                                   .arg(file.path, QString::fromLatin1(file.contentType))
                                   .arg(file.size));
    return true;
}

bool KlResponder::handleGetRequest()
{
    if (http_d().isDebugEnabled())
        trace("handleGetRequest", QStringLiteral("path: ") + url);
    return RouteTable::answer(*this, qhttp::EHTTP_GET);
}

bool KlResponder::handlePutRequest()
{
    return RouteTable::answer(*this, qhttp::EHTTP_PUT);
}

bool KlResponder::handlePostRequest()
{
    return RouteTable::answer(*this, qhttp::EHTTP_POST);
}

void KlResponder::requestData(const QByteArray &data)
{
    body.append(data);
}

void KlResponder::collectBody(void (KlResponder::*end)())
{
    // A chunk emitted before this connection would be lost, so a route has to call this while the
    // request is being dispatched.
    connect(request, &QHttpRequest::data, this, &KlResponder::requestData);
    connect(request, &QHttpRequest::end, this, end);
}

bool KlResponder::stillActive(const QObject *state) const
{
    // The server is tested before session() dereferences it. A state deleted meanwhile arrives as
    // null and counts as left.
    return state && server && session().activeState == state;
}

EditingSession *KlResponder::editingNow() const
{
    // Asks the server anew: the pointer noted in the constructor may be out of date once a body is
    // complete.
    return server ? server->editingSession() : nullptr;
}

void KlResponder::forgetRequest()
{
    // Deletes nothing. Later sends return false, while the done() connection, made on the response
    // itself, stays.
    body.clear();
    response = nullptr;
    request = nullptr;
}

void KlResponder::answerWhen(const std::function<bool()> &attempt, const std::function<void()> &giveUp, int limitMs,
                             bool scaleLimit)
{
    // An answer that is ready needs no timers. The attempt must bear being called repeatedly: the
    // one for a logout returns false the first time, so that the state machine can act before it
    // looks again.
    if (attempt())
        return;
    // The server or the client has gone, or the server answered in the handler's place (its
    // connection made room for a new one): nothing may happen now that the client was not
    // told of.
    const auto gone = [this] { return !server || !response || response->isEnded(); };
    // A child of this responder, because the callbacks refer to it and must not outlive it. The
    // limit starts at once but cannot fire before control returns to the event loop, so ended() is
    // connected in time.
    hold = new HeldAnswer(attempt, giveUp, gone, scaleLimit ? TarnConfig::scaledMs(limitMs) : limitMs, this);
    connect(hold, &HeldAnswer::ended, this, &KlResponder::endHold);
    if (server) {
        // The wake is posted, so gone() runs later, finds the server null and ends the wait
        // without a reply.
        connect(server, &QObject::destroyed, hold, &HeldAnswer::wake);
        hold->watch(session());
    }
}

bool KlResponder::answerHeld() const
{
    return hold != nullptr;
}

void KlResponder::wakeHeldAnswer()
{
    if (hold)
        hold->wake();
}

void KlResponder::endHold()
{
    // Runs inside the HeldAnswer's own ended() signal, so it must not be deleted directly.
    if (hold)
        hold->deleteLater();
    hold = nullptr;
    // Does what postRequestEnd() left undone while the answer was held.
    forgetRequest();
}

void KlResponder::putRequestEnd()
{
    if (server)
        PutRoutes::bodyEnded(*this);
    // Unconditional, so a PUT route must have replied before bodyEnded() returns; a held answer
    // would find its response gone.
    forgetRequest();
}

void KlResponder::postRequestEnd()
{
    if (server)
        PostRoutes::bodyEnded(*this);
    // A held answer still needs the response: dropping it here would make gone() true and end the
    // wait unanswered.
    if (!answerHeld())
        forgetRequest();
}

void KlResponder::checkStartSearchLocsTimeout()
{
    // The search wait cut the link from done() to deleteLater(), so this object has to delete
    // itself; with a server, searchTick() decides when.
    if (!server) {
        deleteLater();
        return;
    }
    PostRoutes::searchTick(*this);
}

void KlResponder::slSendGetDialersTimeout()
{
    if (!server || !response)
        return; // the server or the client has gone meanwhile
    // Built from the list as it stands when the slot runs, not when the request came; an empty
    // list is still sent.
    QVector<UnitListEntry> units;
    const DialerList &list = session().dialerList;
    for (const DialerInfo *unit : list.items())
        units.append({unit->locName, unit->type, unit->serial, unit->ip, unit->mac, unit->passwdNeeded});
    sendJson(statusJson()->dialersToJson(units, list.macFilter));
}
