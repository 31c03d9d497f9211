#pragma once
// One request of the local HTTP server, from its arrival until its reply is out. Its
// constructor does all the work that starts a request: it notes which state of the state
// machine is active, offers the request to the web application's files and otherwise hands
// it to the REST routes of its method (RouteTable). It deletes itself once its response
// reports done().
#include "platform/http/qhttpfwd.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CheckLogin;
class EditingSession;
class HeldAnswer;
class KL_EditSettings;
class KL_Failed;
class KL_ProgInit;
class KL_ProgSettings;
class LoginOtherUser;
class LoginTempPwd;
class SettingsToFromJson;
class TarnHttpSrv;
class ToFromJson;
class UnitSession;
class WebTexts;

class KlResponder : public QObject
{
    Q_OBJECT

public:
    // Only TarnHttpSrv makes responders.
    KlResponder(TarnHttpSrv *server, qhttp::server::QHttpRequest *request, qhttp::server::QHttpResponse *response,
                QObject *parent = nullptr);
    ~KlResponder() override;

    // Fills the state members from the session's active state, recognised by its object
    // name; false when no state is active.
    bool setStateMachineStates();

    // What the routes work with.
    // The request target as the routes match it: path and query.
    QString urlText() const;
    // The number a query carries: the text after the first "=" of the decoded query, read
    // as a decimal number (0 when it is none), its low eight bits.
    struct QueryValue
    {
        bool present = false; // the URL has a query
        bool valid = false;   // the query has an "="
        quint8 value = 0;
    };
    QueryValue queryValue() const;
    UnitSession &session() const;
    // Null while there is no editing session.
    EditingSession *editing() const { return editingSession; }
    bool stateActive() const { return anyStateActive; }
    WebTexts *texts() const;
    QStringList takeTraceLines() const;
    SettingsToFromJson *settingsJson();
    ToFromJson *statusJson();

    // The replies, each once per request (rules in web/replies.h).
    bool sendJson(const QByteArray &body, int status = 200);
    bool sendEmpty(int status);
    // "::<method>():" followed by the items, on http_d.
    void trace(const char *method, const QString &text) const;
    void critical(const char *method, const QString &text) const;

    // A request with a body: its chunks go to `body`, and `end` answers once it is complete.
    void collectBody(void (KlResponder::*end)());
    // True while the state (one of the state members, taken when the request arrived) is
    // still the active state. A body may arrive long after its request: by then the state
    // may have been left.
    bool stillActive(const QObject *state) const;
    // The editing session now; null when it or the server has gone.
    EditingSession *editingNow() const;
    // After a body route has answered.
    void forgetRequest();
    // Answers once it can: `attempt` runs now and then again as soon as something it may
    // wait for happened (web/heldanswer.h) until it has answered (returns true); when
    // limitMs (scaled, unless scaleLimit is false) have passed first, `giveUp` answers. The
    // request stays open meanwhile; a client that leaves ends the wait.
    void answerWhen(const std::function<bool()> &attempt, const std::function<void()> &giveUp, int limitMs,
                    bool scaleLimit = true);
    bool answerHeld() const;
    // What the held answer waits for has come: its attempt runs again.
    void wakeHeldAnswer();

    // The state members: the active state when the request arrived, when it is the one of
    // the member, else null. Guarded: a state that is deleted meanwhile reads as null.
    QPointer<KL_Failed> klFailed;
    QPointer<KL_ProgInit> klProgInit;
    QPointer<CheckLogin> checkLogin;
    QPointer<LoginOtherUser> loginOtherUser;
    QPointer<LoginTempPwd> loginTempPwd;
    QPointer<KL_EditSettings> klEditSettings;
    QPointer<KL_ProgSettings> klProgSettings;

    // Kinds of the PUT and POST requests whose body is being collected.
    int putKind = 0;
    int postKind = 0;
    // Ticks of the wait that follows POST /searchLocations.
    int searchRetries = 0;
    // The session's selections when the search began to wait.
    quint64 selectionsAtSearch = 0;

    QPointer<TarnHttpSrv> server;
    QPointer<qhttp::server::QHttpRequest> request;
    QPointer<qhttp::server::QHttpResponse> response;
    QByteArray body;
    QString webRoot;

public slots:
    bool handleFileRequest();
    bool handleGetRequest();
    bool handlePutRequest();
    bool handlePostRequest();
    void requestData(const QByteArray &data);
    void putRequestEnd();
    void postRequestEnd();
    void checkStartSearchLocsTimeout();
    void slSendGetDialersTimeout();

private:
    QByteArray allowedOrigin() const;

    void endHold();

    QString url; // the request's URL text, taken once
    QPointer<HeldAnswer> hold; // while an answer is held (answerWhen)
    EditingSession *editingSession = nullptr;
    bool anyStateActive = false;
    SettingsToFromJson *settingsConverter = nullptr;
    ToFromJson *statusConverter = nullptr;
};
