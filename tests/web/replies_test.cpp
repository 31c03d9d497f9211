// The reply kinds with their exact headers, the status rule, and the answer of every method.
#include "platform/http/qhttprequest.h"
#include "statemachine/states/klprogsettings.h"
#include "tests/platform/http/httptestclient.h"
#include "tests/support/logcapture.h"
#include "tests/web/webtestsupport.h"
#include "web/replies.h"

#include <QLoggingCategory>
#include <QUrlQuery>

namespace webtest {
namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// Handed to the reply helpers as an argument and expected back unchanged in
// Access-Control-Allow-Origin. The bare server's real port plays no part in it.
const QByteArray origin = "http://127.0.0.1:8888";

// These headers close both kinds of reply, in this order. Their Cache-Control comes on top of the
// one each reply already has, so a reply carries two headers of that name, and only a comparison
// of the whole list sees both.
Headers corsSet()
{
    return {{"Pragma", "no-cache"},
            {"Cache-Control", "no-cache, no-store"},
            {"Access-Control-Allow-Methods", "GET, POST, PUT, DELETE"},
            {"Access-Control-Allow-Origin", origin},
            {"Access-Control-Allow-Headers", "Origin, X-HTTP-Method-Override, X-Requested-With, Content-Type, Accept"},
            {"Access-Control-Allow-Credentials", "*"}};
}

// The headers the helpers added, in order; the HTTP layer's own (Connection, Date) left out.
Headers ourHeaders(const HttpAnswer &answer)
{
    // Names to be dropped are matched in any case, but what stays keeps its spelling and order, so
    // the later comparison is exact in both. Date has to go because it changes with the clock.
    Headers ours;
    for (const auto &header : answer.headers) {
        if (header.first.compare("Connection", Qt::CaseInsensitive) != 0
            && header.first.compare("Date", Qt::CaseInsensitive) != 0)
            ours.append(header);
    }
    return ours;
}

// The helpers on a bare server: the path names the reply, the query its status.
class ReplyHelpersTest : public httptest::HttpServerTest
{
protected:
    void SetUp() override
    {
        HttpServerTest::SetUp();
        // The path /json selects the JSON helper and any other path the empty one. A missing or
        // non-numeric status parses as 0, so each request has to name one.
        handler = [](httptest::QHttpRequest *request, httptest::QHttpResponse *response) {
            const int status = QUrlQuery(request->url()).queryItemValue("status").toInt();
            if (request->url().path() == "/json")
                sendJsonResponse(response, origin, "{\"t\": \"\u00b0C\"}\n", status);
            else
                emptyResponse(response, origin, status);
        };
    }

    HttpAnswer ask(const QByteArray &target)
    {
        // Each call opens its own connection, so answer 0 is the one to this request. If none
        // arrives in time, a default HttpAnswer is returned and the caller's expectations fail on
        // it.
        httptest::Client client(port);
        client.send("GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
        return client.waitAnswers(1) ? client.answer(0) : HttpAnswer();
    }
};

TEST_F(ReplyHelpersTest, AnEmptyReplyOf400OrMoreGoesOut50LowerAndIsLogged)
{
    // The edge lies between 399, which goes out as it is, and 400, which goes out as 400 - 50 =
    // 350. The mapping function and the reply on the wire are both held to the same table.
    const struct
    {
        int status;
        int wire;
    } cases[] = {{200, 200}, {204, 204}, {304, 304}, {399, 399}, {400, 350}, {401, 351}, {403, 353}, {404, 354},
                 {409, 359}, {412, 362}, {416, 366}, {424, 374}, {501, 451}, {503, 453}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(emptyReplyWireStatus(c.status), c.wire);
        tarntest::LogCapture log;
        const HttpAnswer answer = ask("/empty?status=" + QByteArray::number(c.status));
        EXPECT_EQ(answer.status, c.wire);
        EXPECT_TRUE(answer.body.isEmpty());
        // Logging follows a different rule from the lowering: 204, 304 and 399 go out unchanged
        // and are still logged; only 200 is silent. The message holds the status the handler gave,
        // 404 and not 354. A fresh capture per round keeps earlier messages from matching.
        const bool logged = log.contains(QtCriticalMsg, "emptyResponse error code: " + QString::number(c.status));
        EXPECT_EQ(logged, c.status != 200);
    }
}

TEST_F(ReplyHelpersTest, TheEmptyReplyCarriesItsHeadersInOrderAndNoContentType)
{
    const HttpAnswer answer = ask("/empty?status=200");
    // Comparing the full list also proves what is absent: a Content-Type anywhere would make it
    // differ.
    Headers expected{{"Server", "Tarn/1.2.20.2"}, {"Cache-Control", "no-store, no-cache"}, {"Content-Length", "0"},
                     {"X-Company", "Velkor"}};
    expected += corsSet();
    EXPECT_EQ(ourHeaders(answer), expected);
}

TEST_F(ReplyHelpersTest, AJsonReplyKeepsItsStatusAndCountsTheUtf8Bytes)
{
    const QByteArray body = "{\"t\": \"\u00b0C\"}\n";
    // Unlike an empty reply, a JSON reply with 400 stays 400 on the wire and keeps its body.
    for (int status : {200, 400, 503}) {
        SCOPED_TRACE(status);
        const HttpAnswer answer = ask("/json?status=" + QByteArray::number(status));
        EXPECT_EQ(answer.status, status);
        EXPECT_EQ(answer.body, body);
        Headers expected{{"Server", "Tarn/1.2.20.2"}, {"Cache-Control", "no-store, no-cache"},
                         {"Content-Length", QByteArray::number(body.size())}, {"Content-Type", "application/json"},
                         {"X-Company", "Velkor"}};
        expected += corsSet();
        EXPECT_EQ(ourHeaders(answer), expected);
    }
    // Guards the test's own data: the degree sign takes two bytes in UTF-8, so the body has 13
    // bytes but 12 characters. Without such a character, a Content-Length counted in characters
    // would pass unnoticed.
    EXPECT_EQ(body.size(), QString::fromUtf8(body).size() + 1);
}

// The methods on the program's server.
class DispatchTest : public WebServerTest
{
protected:
    HttpAnswer request(const QByteArray &method, const QByteArray &target, const QByteArray &body = QByteArray())
    {
        // Content-Length is sent even for an empty body, as 0, so the server knows where the
        // request ends and the next one on the connection begins.
        return send(method + ' ' + target + " HTTP/1.1\r\nHost: " + ownHost() + "\r\nContent-Length: "
                    + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }
};

TEST_F(DispatchTest, OptionsIsAnEmpty200WithTheCorsSet)
{
    for (const QByteArray target : {"/settings/system", "/login/passwd", "/anything"}) {
        SCOPED_TRACE(target.toStdString());
        const HttpAnswer answer = request("OPTIONS", target);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.header("Content-Length"), "0");
        EXPECT_EQ(answer.headerCount("Content-Type"), 0);
        EXPECT_EQ(answer.header("Access-Control-Allow-Methods"), "GET, POST, PUT, DELETE");
        EXPECT_EQ(answer.header("Access-Control-Allow-Origin"), "http://127.0.0.1:" + QByteArray::number(server->port()));
    }
}

// Every request is answered, whatever its method, and the connection stays usable.
TEST_F(DispatchTest, EachMethodGetsItsAnswer)
{
    const Situation none{"no state", nullptr, false};
    const Situation waiting{"WaitSelectKLN", "WaitSelectKLN", false};
    const Situation editingSession{"editing", "KL_EditSettings", true};
    // The wire values are lowered ones: 374 stands for 424, 451 for 501 and 453 for 503. For an
    // unknown target, PUT gets past 374 as soon as a state is active, while POST needs the editing
    // session too.
    const struct
    {
        QByteArray method;
        QByteArray target;
        Situation situation;
        int wire;
    } cases[] = {
        {"DELETE", "/settings/system", editingSession, 451},
        {"PATCH", "/settings/system", none, 451},
        {"HEAD", "/settings/system", waiting, 451},
        {"PUT", "/settings/unknown", none, 374},
        {"PUT", "/settings/unknown", waiting, 451},
        {"PUT", "/settings/unknown", editingSession, 451},
        {"POST", "/unknown", none, 374},
        {"POST", "/unknown", waiting, 374},
        {"POST", "/unknown", editingSession, 453},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.method + ' ' + c.target + " in " + c.situation.name).toStdString());
        enter(c.situation);
        // An answer to HEAD has no body, whatever its Content-Length says. The reader must know
        // this before the request goes out, or it could wait for bytes that never come.
        if (c.method == "HEAD")
            client->reader.expectAnswerTo(true);
        const HttpAnswer answer = request(c.method, c.target, c.method == "POST" ? "{}" : "");
        EXPECT_EQ(answer.status, c.wire);
        EXPECT_EQ(get("/location/ready").status, 200) << "the connection stays usable";
    }
}

TEST_F(DispatchTest, APostWithoutAStateOrEditingSessionIsLoggedAsASettingsError)
{
    tarntest::LogCapture log;
    // A state is active here, so it is the lack of an editing session alone that leads to the 374
    // and the log line.
    enter({"WaitSelectKLN", "WaitSelectKLN", false});
    EXPECT_EQ(request("POST", "/unknown", "{}").status, 374);
    EXPECT_TRUE(log.contains(QtCriticalMsg, "::handlePostRequest(): settings error, "));
}

TEST_F(DispatchTest, TheFilesComeFirstWhateverTheMethod)
{
    writeFile("app/index.html", "<html>app</html>");
    // The body is what tells the file from a route's answer: OPTIONS would get a 200 without the
    // file too, but an empty one.
    for (const QByteArray method : {"GET", "POST", "PUT", "OPTIONS", "DELETE"}) {
        SCOPED_TRACE(method.toStdString());
        const HttpAnswer answer = request(method, "/index.html");
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, "<html>app</html>");
    }
}

// The programming state counts as an active state before the editing session.
TEST_F(DispatchTest, TheActiveStateIsRecognisedByItsObjectName)
{
    // The rules hold for the whole process, so debug output is switched on before the first
    // request and the rules are reset at the end. The checks between are EXPECTs, which do not
    // return early and skip that reset.
    QLoggingCategory::setFilterRules(QStringLiteral("http_d.debug=true"));
    tarntest::LogCapture log;
    KL_ProgSettings programming(nullptr);
    session->activeState = &programming;
    EXPECT_EQ(get("/program/result").status, 200);
    EXPECT_TRUE(log.contains(QtDebugMsg, "::setStateMachineStates(): active state= KL_ProgSettings"));
    // Clearing the pointer sets up the second case, 424 sent as 374, and also keeps the session
    // from pointing at a local object once the test returns.
    session->activeState = nullptr;
    EXPECT_EQ(get("/program/result").status, 374);
    EXPECT_TRUE(log.contains(QtDebugMsg, "::setStateMachineStates(): No active state"));
    QLoggingCategory::setFilterRules(QString());
}

TEST_F(DispatchTest, EveryResponderEndsOnceItsReplyIsOut)
{
    QLoggingCategory::setFilterRules(QStringLiteral("http_d.debug=true"));
    tarntest::LogCapture log;
    enter({"editing", "KL_EditSettings", true});
    const QByteArray targets[] = {"/settings/system", "/unknown", "/text/ioTypes?ch=9", "/dialers", "/index.html"};
    for (const QByteArray &target : targets)
        get(target);
    request("OPTIONS", "/x");
    request("DELETE", "/x");
    // Five GETs plus OPTIONS and DELETE make 7 responders. The count is waited for because a
    // responder may end only after the client has its answer.
    EXPECT_TRUE(httptest::waitUntil([&] { return log.count("::~KlResponder(): ~KlResponder") == 7; }));
    QLoggingCategory::setFilterRules(QString());
}

} // namespace
} // namespace webtest
