// Socket-level tests of the HTTP/1.1 server layer on 127.0.0.1.
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "platform/http/tcpstream.h"
#include "tests/platform/http/httptestclient.h"
#include "tests/support/logcapture.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using tarntest::LogCapture;

namespace {

using namespace httptest;

// ---- a table of requests ----

struct HttpCase
{
    // The name is both the printed form of the case and the suffix of the generated test, so it
    // has to be unique in the table and made of letters, digits and underscores, as googletest
    // demands.
    const char *name;
    QByteArray request;
    int status;          // expected status of the (first final) answer
    // An announced request does not imply status 200: a fault found in the body comes after the
    // handler has run. BadChunkSize therefore expects 400 together with method 3, while
    // BadContentLength, refused at the headers, expects 400 with -1.
    int method;          // method number the handler saw; -1: no request announced
    // It is compared only for a 200 answer. Its size is also the expected Content-Length, so for a
    // HEAD case it means what the header promises, not what arrives.
    QByteArray body;     // body the handler received (echoed)
    // The test compares this one value with both X-Url and X-Raw-Url, so a target whose parsed and
    // raw forms differ would not fit into this table.
    QByteArray url;      // url().toString() the handler saw
    bool closes;         // the server closes after the answer
    // It has to be passed to the client as well, because an answer to HEAD may carry a
    // Content-Length with no bytes after it, which a reader cannot tell from the answer alone.
    bool head = false;   // HEAD request: the answer has no body
};

// googletest finds this by argument lookup, so it must stay in the namespace of HttpCase. Without
// it a failing case would be printed as a dump of the raw bytes of the struct.
void PrintTo(const HttpCase &c, std::ostream *os)
{
    *os << c.name;
}

// This has to be defined above kCases: both are filled at run time, in the order they stand in the
// file, and the OversizedHeaders entry copies the value.
const QByteArray kBigHeader = "X-Big: " + QByteArray(20 * 1024, 'a') + "\r\n";

// Lengths inside the requests are written by hand and must match their bytes: {"dhcp":"true"} is
// 15 bytes, and the chunks "5" and "6" hold "hello" and " world". The two oversized bodies differ
// in when they can be refused. A declared length of 70000 is known at the headers, so no request
// is announced; a chunked body has no declared total, so the handler has already seen method 3
// when the 413 comes.
const HttpCase kCases[] = {
    {"Get", "GET /settings/system?lang=en HTTP/1.1\r\nHost: tarn\r\n\r\n", 200, 1, "", "/settings/system?lang=en",
     false},
    {"PutWithContentLength",
     "PUT /settings/ethernet HTTP/1.1\r\nHost: tarn\r\nContent-Type: application/json\r\nContent-Length: 15\r\n\r\n"
     "{\"dhcp\":\"true\"}",
     200, 4, "{\"dhcp\":\"true\"}", "/settings/ethernet", false},
    {"PutEmptyBody", "PUT /settings/fixed HTTP/1.1\r\nHost: tarn\r\nContent-Length: 0\r\n\r\n", 200, 4, "",
     "/settings/fixed", false},
    {"PostChunked",
     "POST /program/settings HTTP/1.1\r\nHost: tarn\r\nTransfer-Encoding: chunked\r\n\r\n"
     "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n",
     200, 3, "hello world", "/program/settings", false},
    {"PostChunkedWithTrailer",
     "POST /debug/cli HTTP/1.1\r\nHost: tarn\r\nTransfer-Encoding: chunked\r\n\r\n"
     "3\r\nabc\r\n0\r\nX-Checksum: 12\r\n\r\n",
     200, 3, "abc", "/debug/cli", false},
    {"Options", "OPTIONS /settings/system HTTP/1.1\r\nHost: tarn\r\n\r\n", 200, 6, "", "/settings/system", false},
    {"Head", "HEAD /index.html HTTP/1.1\r\nHost: tarn\r\n\r\n", 200, 2, "", "/index.html", false, true},
    {"OtherKnownMethod", "PATCH /x HTTP/1.1\r\nHost: tarn\r\nContent-Length: 2\r\n\r\nab", 200, 28, "ab", "/x", false},
    {"Http10ClosesAfterAnswer", "GET /dialers HTTP/1.0\r\n\r\n", 200, 1, "", "/dialers", true},
    {"ConnectionClose", "GET /dialers HTTP/1.1\r\nHost: tarn\r\nConnection: close\r\n\r\n", 200, 1, "", "/dialers",
     true},
    {"Http10KeepAliveStillCloses", "GET /dialers HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", 200, 1, "",
     "/dialers", true},
    {"UpgradeIsNotTakenAndCloses",
     "GET /console HTTP/1.1\r\nHost: tarn\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n", 200, 1, "",
     "/console", true},
    {"ConnectCloses", "CONNECT unit:443 HTTP/1.1\r\nHost: unit:443\r\n\r\n", 200, 5, "", "unit:443", true},
    {"UnknownMethod", "FETCH /settings HTTP/1.1\r\nHost: tarn\r\n\r\n", 400, -1, "", "", true},
    {"MalformedVersion", "GET /index.html HTTP/1.x\r\nHost: tarn\r\n\r\n", 400, -1, "", "", true},
    {"MalformedRequestLine", "GET /index.html HTTP/1.1 extra\r\nHost: tarn\r\n\r\n", 400, -1, "", "", true},
    {"BlankInTarget", "GET /a b HTTP/1.1\r\nHost: tarn\r\n\r\n", 400, -1, "", "", true},
    {"Http09RequestLine", "GET /index.html\r\n\r\n", 505, -1, "", "", true},
    {"GarbageRequestLine", "\x01\x02\x03 hello\r\n\r\n", 400, -1, "", "", true},
    {"MalformedHeader", "GET / HTTP/1.1\r\nHost tarn\r\n\r\n", 400, -1, "", "", true},
    {"BadContentLength", "PUT / HTTP/1.1\r\nHost: tarn\r\nContent-Length: 12x\r\n\r\n", 400, -1, "", "", true},
    {"LengthAndChunked",
     "POST / HTTP/1.1\r\nHost: tarn\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400, -1, "",
     "", true},
    {"BadChunkSize", "POST / HTTP/1.1\r\nHost: tarn\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n", 400,
     3, "", "", true},
    {"UnsupportedVersion", "GET / HTTP/2.0\r\nHost: tarn\r\n\r\n", 505, -1, "", "", true},
    {"UnknownExpectation", "PUT / HTTP/1.1\r\nHost: tarn\r\nExpect: teapot\r\nContent-Length: 1\r\n\r\nx", 417, -1, "",
     "", true},
    {"OversizedHeaders", "GET / HTTP/1.1\r\nHost: tarn\r\n" + kBigHeader + "\r\n", 431, -1, "", "", true},
    {"OversizedUrl", "GET /" + QByteArray(20 * 1024, 'u') + " HTTP/1.1\r\nHost: tarn\r\n\r\n", 414, -1, "", "", true},
    // Past the parser's own limit of 80 KiB, still the request target is what is too long.
    {"UrlBeyondTheParsersLimit", "GET /" + QByteArray(100 * 1024, 'u') + " HTTP/1.1\r\nHost: tarn\r\n\r\n", 414, -1, "",
     "", true},
    // Blanks between a header name and its colon: refused, or the server and a proxy in
    // front of it could disagree on where the body ends.
    {"BlankBeforeColonInTransferEncoding",
     "POST /program/settings HTTP/1.1\r\nHost: tarn\r\nTransfer-Encoding : chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 400,
     -1, "", "", true},
    {"BlankBeforeColonInContentLength", "PUT / HTTP/1.1\r\nHost: tarn\r\nContent-Length : 3\r\n\r\nabc", 400, -1, "",
     "", true},
    {"TabBeforeColon", "GET / HTTP/1.1\r\nHost\t: tarn\r\n\r\n", 400, -1, "", "", true},
    {"DuplicateContentLength", "PUT / HTTP/1.1\r\nHost: tarn\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabcde",
     400, -1, "", "", true},
    {"ChunkedNotLast",
     "POST / HTTP/1.1\r\nHost: tarn\r\nTransfer-Encoding: chunked, identity\r\n\r\n0\r\n\r\n", 400, -1, "", "", true},
    {"ChunkSizeOverflow",
     "POST / HTTP/1.1\r\nHost: tarn\r\nTransfer-Encoding: chunked\r\n\r\nfffffffffffffffffff\r\nx\r\n0\r\n\r\n", 400, 3,
     "", "", true},
    {"OversizedBody", "PUT / HTTP/1.1\r\nHost: tarn\r\nContent-Length: 70000\r\n\r\n" + QByteArray(70000, 'b'), 413,
     -1, "", "", true},
    {"OversizedChunkedBody",
     "POST / HTTP/1.1\r\nHost: tarn\r\nTransfer-Encoding: chunked\r\n\r\n"
     + QByteArray::number(70000, 16) + "\r\n" + QByteArray(70000, 'b') + "\r\n0\r\n\r\n",
     413, 3, "", "", true},
};

// googletest builds a new fixture for each case, so the body limit and the handler set by one case
// do not reach the next.
class HttpRequestTable : public HttpServerTest, public ::testing::WithParamInterface<HttpCase>
{
};

// One body serves accepted and refused requests alike. What is checked depends on the case: the
// echoed fields for a 200, the number of announced requests otherwise, and then either the close
// or a second request on the same connection.
TEST_P(HttpRequestTable, AnswersAsExpected)
{
    const HttpCase &c = GetParam();
    // The limit is 65536 bytes, just under the 70000 bytes of the two oversized bodies. With the
    // default of 8 MiB those cases would be accepted.
    server->setMaxBodySize(64 * 1024);
    QList<QHttpRequest *> seen;
    handler = [&seen](QHttpRequest *req, QHttpResponse *resp) {
        seen.append(req);
        echoHandler(req, resp);
    };

    Client client(port);
    ASSERT_TRUE(client.connected());
    client.send(c.request, c.head);
    ASSERT_TRUE(client.waitAnswers(1)) << client.raw.left(300).toStdString();
    const HttpAnswer &a = client.answer(0);
    EXPECT_EQ(a.status, c.status);
    // The expected phrase comes from the library itself, so this checks only that the status line
    // uses it. The wording is pinned in StatusCodesAndReasonPhrases.
    EXPECT_EQ(a.reason, QHttpResponse::reasonPhrase(c.status));
    EXPECT_EQ(a.headerCount("Content-Length"), 1);
    EXPECT_EQ(a.headerCount("Date"), 1);

    // A method of 0 or more means the handler must have been called exactly once, even where the
    // final status is an error.
    if (c.method >= 0) {
        ASSERT_EQ(requests, 1);
        // Only the echo handler adds the X- headers. An error such as the 400 for a bad chunk is
        // made by the server and has none of them to compare.
        if (c.status == 200) {
            EXPECT_EQ(a.header("X-Method-Number").toInt(), c.method);
            EXPECT_EQ(a.header("X-Url"), c.url);
            EXPECT_EQ(a.header("X-Raw-Url"), c.url);
            EXPECT_EQ(a.body, c.head ? QByteArray() : c.body);
            // This holds for HEAD too: the header gives the length of the body that was left out,
            // which for the Head case is 0.
            EXPECT_EQ(a.header("Content-Length").toInt(), c.body.size());
        }
    } else {
        EXPECT_EQ(requests, 0);
    }

    // Both the announced and the actual behaviour are checked: a close must be named in the
    // Connection header and then really happen.
    if (c.closes) {
        EXPECT_EQ(a.header("Connection"), "close");
        EXPECT_TRUE(client.waitClosed());
    } else {
        // The connection stays open for the next request.
        EXPECT_FALSE(a.header("Connection") == "close");
        // A second request shows that the first was consumed to its exact end. In
        // PostChunkedWithTrailer, for example, trailer bytes left behind would be read as the
        // start of this request line and spoil the answer.
        client.send("GET /next HTTP/1.1\r\nHost: tarn\r\n\r\n");
        ASSERT_TRUE(client.waitAnswers(2));
        EXPECT_EQ(client.answer(1).status, 200);
        EXPECT_EQ(client.answer(1).header("X-Url"), "/next");
        // A count of 1 shows that the second answer came over the same connection and that the
        // server has not kept a stale one beside it.
        EXPECT_EQ(server->connectionCount(), 1);
    }
}

// The generator puts the case name at the end of the test name, as in
// Requests/HttpRequestTable.AnswersAsExpected/Get, so that a single case can be picked with a
// filter. Otherwise the cases would be numbered and shift when one is inserted.
INSTANTIATE_TEST_SUITE_P(Requests, HttpRequestTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HttpCase> &info) { return std::string(info.param.name); });

// ---- signals of the request ----

TEST_F(HttpServerTest, RequestSignalsDataChunksAndEndOnce)
{
    // The spies can be made only inside the handler, since the request does not exist before. They
    // stay null until then, which the waiting conditions below have to allow for.
    std::unique_ptr<QSignalSpy> dataSpy, endSpy;
    QPointer<QHttpRequest> request;
    handler = [&](QHttpRequest *req, QHttpResponse *resp) {
        request = req;
        // Both spies are connected before the handler returns, so they are in place for the first
        // data and the end.
        dataSpy = std::make_unique<QSignalSpy>(req, &QHttpRequest::data);
        endSpy = std::make_unique<QSignalSpy>(req, &QHttpRequest::end);
        // The client sends X-Tag and the lookup uses x-tag, so this also checks that header names
        // are found whatever their case.
        EXPECT_EQ(req->header("x-tag"), "one");
        // The three are Host, X-Tag and Transfer-Encoding.
        EXPECT_EQ(req->headers().size(), 3);
        EXPECT_EQ(req->httpVersion(), "1.1");
        EXPECT_EQ(req->remoteAddress(), QHostAddress(QHostAddress::LocalHost));
        echoHandler(req, resp);
    };
    Client client(port);
    ASSERT_TRUE(client.connected());
    // The request is held back after its first chunk, which makes the state in between observable:
    // data has been signalled once and the end has not.
    client.send("POST /debug/cli HTTP/1.1\r\nHost: tarn\r\nX-Tag: one\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n");
    // The null test has to come first, because the condition is evaluated before the handler has
    // created the spy.
    ASSERT_TRUE(waitUntil([&] { return dataSpy && dataSpy->count() == 1; }, 3000));
    EXPECT_EQ(endSpy->count(), 0);
    // This continues the request begun above, so it goes out with sendMore() and adds no further
    // expected answer.
    client.sendMore("2\r\nde\r\n0\r\n\r\n");
    ASSERT_TRUE(client.waitAnswers(1));
    EXPECT_EQ(client.answer(0).body, "abcde");
    // The event loop runs on for a moment, so that a surplus data or end signal would be counted
    // before the checks.
    QTest::qWait(50);
    // Two signals are expected because the second chunk was sent only after the first had been
    // signalled. The server may therefore not collect the body and hand it over in one piece.
    EXPECT_EQ(dataSpy->count(), 2);
    EXPECT_EQ(dataSpy->at(0).at(0).toByteArray(), "abc");
    EXPECT_EQ(dataSpy->at(1).at(0).toByteArray(), "de");
    EXPECT_EQ(endSpy->count(), 1);
    // Deleted later after done().
    EXPECT_TRUE(waitUntil([&] { return request.isNull(); }, 3000));
}

// With no body there is no data to trigger anything, so this covers the path where the end must
// follow directly from the headers.
TEST_F(HttpServerTest, EmptyBodyStillEndsOnceAndDoneOnce)
{
    std::unique_ptr<QSignalSpy> endSpy, doneSpy;
    handler = [&](QHttpRequest *req, QHttpResponse *resp) {
        endSpy = std::make_unique<QSignalSpy>(req, &QHttpRequest::end);
        doneSpy = std::make_unique<QSignalSpy>(resp, &QHttpResponse::done);
        echoHandler(req, resp);
    };
    Client client(port);
    ASSERT_TRUE(client.connected());
    client.send("GET /status HTTP/1.1\r\nHost: tarn\r\n\r\n");
    ASSERT_TRUE(client.waitAnswers(1));
    // The client can have the answer before done() is emitted, so it is waited for and not checked
    // at once. The spy itself is set by now, since an answer means that the handler ran.
    ASSERT_TRUE(waitUntil([&] { return doneSpy->count() == 1; }, 3000));
    QTest::qWait(50);
    EXPECT_EQ(endSpy->count(), 1);
    EXPECT_EQ(doneSpy->count(), 1);
}

// ---- keep-alive and pipelining ----

TEST_F(HttpServerTest, KeepAliveServesTwoRequestsOnOneConnection)
{
    Client client(port);
    ASSERT_TRUE(client.connected());
    client.send("GET /first HTTP/1.1\r\nHost: tarn\r\n\r\n");
    ASSERT_TRUE(client.waitAnswers(1));
    client.send("PUT /second HTTP/1.1\r\nHost: tarn\r\nContent-Length: 3\r\n\r\nabc");
    ASSERT_TRUE(client.waitAnswers(2));
    EXPECT_EQ(client.answer(0).header("X-Url"), "/first");
    EXPECT_EQ(client.answer(1).header("X-Url"), "/second");
    EXPECT_EQ(client.answer(1).body, "abc");
    EXPECT_TRUE(client.answer(1).keepAlive);
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(server->connectionCount(), 1);
    EXPECT_EQ(client.socket.state(), QAbstractSocket::ConnectedState);
}

// The Date header names the second the answer was made, also for the answers after it on
// the same connection once the clock has moved on.
TEST_F(HttpServerTest, EachAnswerIsDatedWhenItIsMade)
{
    // The C locale gives the English day and month names whatever the machine uses. An unreadable
    // date becomes -1, which then fails the lower bound.
    const auto dateOf = [](const HttpAnswer &a) {
        QDateTime date = QLocale::c().toDateTime(QString::fromLatin1(a.header("Date")),
                                                 QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
        // The parsed value counts as local time, because the quoted GMT is only matched as text.
        // Setting the specification relabels the same clock reading as UTC without shifting it.
        date.setTimeSpec(Qt::UTC);
        return date.isValid() ? date.toSecsSinceEpoch() : qint64(-1);
    };
    Client client(port);
    ASSERT_TRUE(client.connected());
    // Here n is the number of answers received so far, so the newest is at n - 1. The wait at the
    // end of a round puts the next "before" in a later second than this "after". A date kept from
    // the first answer would then fall below the second round's lower bound.
    for (int n = 1; n <= 2; ++n) {
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        client.send("GET /dated HTTP/1.1\r\nHost: tarn\r\n\r\n");
        ASSERT_TRUE(client.waitAnswers(n));
        // It is taken after the answer has arrived, so the two readings enclose the moment the
        // answer was made and the date must lie between them, ends included.
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        const qint64 dated = dateOf(client.answer(n - 1));
        EXPECT_GE(dated, before) << client.answer(n - 1).header("Date").toStdString();
        EXPECT_LE(dated, after) << client.answer(n - 1).header("Date").toStdString();
        // The next answer is made in a later second.
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > after, 3000);
    }
}

// The handler makes later requests quicker to answer, with waits of 90, 60 and 30 ms. Run side by
// side, they would finish in reverse order and raise maxInFlight above 1.
TEST_F(HttpServerTest, PipelinedRequestsAreAnsweredInOrderOneAtATime)
{
    int inFlight = 0;
    int maxInFlight = 0;
    int delay = 90;
    handler = [&](QHttpRequest *req, QHttpResponse *resp) {
        // The count rises when a request is announced and falls at done(). A maximum of 1
        // therefore means that no request is announced before the one ahead of it is finished.
        maxInFlight = qMax(maxInFlight, ++inFlight);
        const QByteArray url = req->url().toString().toUtf8();
        // The buffer is shared between the data and the end connections and must outlive this
        // handler call, so both lambdas hold a reference to it.
        auto body = std::make_shared<QByteArray>();
        QObject::connect(req, &QHttpRequest::data, resp, [body](const QByteArray &d) { body->append(d); });
        // The wait is copied before the decrement. A reference to delay would let a request use
        // the value left by a later one.
        const int wait = delay;
        delay -= 30; // later requests would answer sooner if they ran in parallel
        QObject::connect(req, &QHttpRequest::end, resp, [resp, url, body, wait] {
            // With resp as the context, the timer does not fire into a response that has been
            // deleted in the meantime.
            QTimer::singleShot(wait, resp, [resp, url, body] {
                resp->addHeader("X-Url", url);
                resp->end(*body);
            });
        });
        QObject::connect(resp, &QHttpResponse::done, [&inFlight] { --inFlight; });
    };
    Client client(port);
    ASSERT_TRUE(client.connected());
    client.send("GET /1 HTTP/1.1\r\nHost: tarn\r\n\r\n"
                "PUT /2 HTTP/1.1\r\nHost: tarn\r\nContent-Length: 4\r\n\r\nbody"
                "GET /3 HTTP/1.1\r\nHost: tarn\r\n\r\n");
    // One send() counts as one request for the reader, but it carried three, so the other two
    // expected answers are registered by hand.
    client.reader.expectAnswerTo(false);
    client.reader.expectAnswerTo(false);
    ASSERT_TRUE(client.waitAnswers(3));
    EXPECT_EQ(client.answer(0).header("X-Url"), "/1");
    EXPECT_EQ(client.answer(1).header("X-Url"), "/2");
    EXPECT_EQ(client.answer(1).body, "body");
    EXPECT_EQ(client.answer(2).header("X-Url"), "/3");
    EXPECT_EQ(maxInFlight, 1);
    EXPECT_EQ(requests, 3);
    EXPECT_EQ(server->connectionCount(), 1);
}

// The requests go out in a single write, so most of them wait at the server while earlier ones are
// answered. The test covers working through such a backlog without losing, repeating or reordering
// a request.
TEST_F(HttpServerTest, ManyPipelinedRequestsAreAllAnsweredInOrder)
{
    const int count = 500;
    QByteArray all;
    for (int i = 0; i < count; ++i) {
        all += "GET /n/" + QByteArray::number(i) + " HTTP/1.1\r\nHost: tarn\r\n\r\n";
    }
    Client client(port);
    ASSERT_TRUE(client.connected());
    // The loop starts at 1 because send() below registers the remaining one, which gives 500
    // expected answers for 500 requests.
    for (int i = 1; i < count; ++i)
        client.reader.expectAnswerTo(false);
    client.send(all);
    ASSERT_TRUE(client.waitAnswers(count, 20000)) << client.reader.answers.size();
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(client.answer(i).header("X-Url"), "/n/" + QByteArray::number(i));
    EXPECT_EQ(server->connectionCount(), 1);
}

TEST_F(HttpServerTest, RequestArrivingInSmallPiecesIsAssembled)
{
    // The chunk size 7 is the length of {"a":1}. The long header name and the chunk framing give
    // the three-byte cuts plenty of tokens to fall into.
    const QByteArray request = "PUT /settings/callList1?x=1 HTTP/1.1\r\nHost: tarn\r\nX-Long-Header-Name: "
                               "some longer value\r\nTransfer-Encoding: chunked\r\n\r\n7\r\n{\"a\":1}\r\n0\r\n\r\n";
    Client client(port);
    ASSERT_TRUE(client.connected());
    // The pieces go out with sendMore(), so the one expected answer has to be registered here.
    client.reader.expectAnswerTo(false);
    // Steps of 3 bytes cut names, values and chunk framing at arbitrary places. The last piece may
    // be shorter, since mid() stops at the end of the data.
    for (int i = 0; i < request.size(); i += 3) {
        client.sendMore(request.mid(i, 3));
        // Flushing and then running the event loop gives the server a chance to read between the
        // pieces. Without it they could gather in the buffer and arrive as one.
        client.socket.flush();
        QTest::qWait(1);
    }
    ASSERT_TRUE(client.waitAnswers(1));
    EXPECT_EQ(client.answer(0).status, 200);
    EXPECT_EQ(client.answer(0).header("X-Url"), "/settings/callList1?x=1");
    EXPECT_EQ(client.answer(0).body, "{\"a\":1}");
}

TEST_F(HttpServerTest, ExpectContinueIsAnsweredBeforeTheBody)
{
    Client client(port);
    ASSERT_TRUE(client.connected());
    client.send("PUT /settings/gsm HTTP/1.1\r\nHost: tarn\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n");
    // The interim 100 is counted as an answer of its own, so this one request needs two
    // expectations: one from send() and one here.
    client.reader.expectAnswerTo(false);
    // The body is still unsent at this point, so the 100 must come from the headers alone.
    ASSERT_TRUE(client.waitAnswers(1));
    EXPECT_EQ(client.answer(0).status, 100);
    client.sendMore("hello");
    ASSERT_TRUE(client.waitAnswers(2));
    EXPECT_EQ(client.answer(1).status, 200);
    EXPECT_EQ(client.answer(1).body, "hello");
}

// ---- early answers ----

QByteArray bigPutHead(qint64 length, const QByteArray &extra = QByteArray())
{
    // The extra text goes in as it is, so it must be whole header lines, each with its line end,
    // as in "Expect: 100-continue\r\n". Only the head is built; the caller decides whether and
    // when the body follows.
    return "PUT /settings/import HTTP/1.1\r\nHost: tarn\r\n" + extra + "Content-Length: " + QByteArray::number(length)
        + "\r\n\r\n";
}

// Refuses at once, as the responder does for requests it cannot serve (a shifted 424).
void refuseHandler(QHttpRequest *, QHttpResponse *response)
{
    // The handler answers from within the call and connects nothing to the request, so the answer
    // is complete before the body has been handed over.
    response->setStatusCode(374);
    response->addHeader("Content-Length", "0");
    response->end();
}

// The order matters: the answer has to be received before the client sends a single byte of the
// body. After that the server must skip exactly the announced length, or the next request would be
// lost or read from the middle of the body.
TEST_F(HttpServerTest, EarlyAnswerDiscardsTheRestOfALargeBody)
{
    std::unique_ptr<QSignalSpy> dataSpy;
    handler = [&](QHttpRequest *req, QHttpResponse *resp) {
        // Only the PUT is refused. The request that follows goes to the echo handler, whose X-Url
        // shows that it was parsed as a request of its own.
        if (req->method() == qhttp::EHTTP_PUT) {
            dataSpy = std::make_unique<QSignalSpy>(req, &QHttpRequest::data);
            refuseHandler(req, resp);
        } else {
            echoHandler(req, resp);
        }
    };
    // At 4 MiB the body is below the default limit of 8 MiB, so the answer is the handler's and
    // not a 413.
    const qint64 size = 4 * 1024 * 1024;
    Client client(port);
    ASSERT_TRUE(client.connected());
    client.send(bigPutHead(size));
    ASSERT_TRUE(client.waitAnswers(1));
    EXPECT_EQ(client.answer(0).status, 374);
    // 374 has no phrase of its own, so the one for its class, the 3xx codes, is used.
    EXPECT_EQ(client.answer(0).reason, "Redirection");
    EXPECT_FALSE(client.answer(0).header("Connection") == "close");
    // The body still comes, and after it the next request on the same connection.
    client.sendMore(QByteArray(int(size), 'z'));
    client.send("GET /after HTTP/1.1\r\nHost: tarn\r\n\r\n");
    ASSERT_TRUE(client.waitAnswers(2, 10000));
    EXPECT_EQ(client.answer(1).status, 200);
    EXPECT_EQ(client.answer(1).header("X-Url"), "/after");
    // Once the request is answered its body must be dropped silently: not one of the 4 MiB may
    // reach the handler as data.
    EXPECT_EQ(dataSpy->count(), 0);
    EXPECT_EQ(server->connectionCount(), 1);
}

TEST_F(HttpServerTest, EarlyAnswerAfterTheFirstChunkDiscardsTheRest)
{
    handler = [](QHttpRequest *req, QHttpResponse *resp) {
        // The GET at the end must be echoed normally, so the early answer is limited to the POST.
        if (req->method() != qhttp::EHTTP_POST)
            return echoHandler(req, resp);
        // The answer is given while the request is still arriving, from inside the signal that
        // delivers its first chunk. The server must therefore cope with a response that ends in
        // the middle of its own parsing.
        QObject::connect(req, &QHttpRequest::data, resp, [resp](const QByteArray &) {
            resp->setStatusCode(453);
            resp->end("{}");
        });
    };
    Client client(port);
    ASSERT_TRUE(client.connected());
    client.send("POST /program/settings HTTP/1.1\r\nHost: tarn\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n");
    ASSERT_TRUE(client.waitAnswers(1));
    EXPECT_EQ(client.answer(0).status, 453);
    EXPECT_EQ(client.answer(0).body, "{}");
    // The second chunk and the closing zero chunk are still owed. The server has to follow the
    // chunk framing to their end, for that is where the next request starts.
    client.sendMore("4\r\nefgh\r\n0\r\n\r\n");
    client.send("GET /after HTTP/1.1\r\nHost: tarn\r\n\r\n");
    ASSERT_TRUE(client.waitAnswers(2));
    EXPECT_EQ(client.answer(1).header("X-Url"), "/after");
}

TEST_F(HttpServerTest, EarlyAnswerToExpectContinueClosesWithoutContinue)
{
    handler = refuseHandler;
    Client client(port);
    ASSERT_TRUE(client.connected());
    // The client announces 1 MiB and waits for leave to send it. After a final answer the server
    // cannot know whether that body will still come, so the connection cannot be used for another
    // request.
    client.send(bigPutHead(1024 * 1024, "Expect: 100-continue\r\n"));
    ASSERT_TRUE(client.waitAnswers(1));
    // An interim 100 would have been counted as the first answer, so finding 374 here shows that
    // none was sent.
    EXPECT_EQ(client.answer(0).status, 374);
    EXPECT_EQ(client.answer(0).header("Connection"), "close");
    EXPECT_TRUE(client.waitClosed());
}

// ---- clients that go away ----

TEST_F(HttpServerTest, ClientDisconnectingMidBodyGetsDoneAndNoEnd)
{
    QPointer<QHttpResponse> response;
    std::unique_ptr<QSignalSpy> endSpy, doneSpy, dataSpy;
    // It counts the calls to end() made from within done(). A done() emitted again by such a call
    // would raise it above 1.
    int lateEnds = 0;
    handler = [&](QHttpRequest *req, QHttpResponse *resp) {
        response = resp;
        endSpy = std::make_unique<QSignalSpy>(req, &QHttpRequest::end);
        dataSpy = std::make_unique<QSignalSpy>(req, &QHttpRequest::data);
        doneSpy = std::make_unique<QSignalSpy>(resp, &QHttpResponse::done);
        // end() on a connection that is gone does nothing.
        QObject::connect(resp, &QHttpResponse::done, [resp, &lateEnds] {
            ++lateEnds;
            resp->setStatusCode(200);
            resp->end("too late");
        });
    };
    {
        Client client(port);
        ASSERT_TRUE(client.connected());
        // 1000 of the announced 100000 bytes are sent, so the request has started delivering data
        // and cannot have reached its end.
        client.send(bigPutHead(100000) + QByteArray(1000, 'x'));
        ASSERT_TRUE(waitUntil([&] { return dataSpy && dataSpy->count() > 0; }, 3000));
        // abort() drops the connection at once, without waiting for unsent data.
        client.socket.abort();
    }
    ASSERT_TRUE(waitUntil([&] { return doneSpy->count() == 1; }, 3000));
    QTest::qWait(50);
    EXPECT_EQ(doneSpy->count(), 1);
    // A body that was cut off must not look complete: a handler that acts on end() would otherwise
    // work with a part of it.
    EXPECT_EQ(endSpy->count(), 0);
    EXPECT_EQ(lateEnds, 1);
    // The response is deleted after done() and not during it, since the slot above still uses it
    // there.
    EXPECT_TRUE(waitUntil([&] { return response.isNull(); }, 3000));
    EXPECT_TRUE(waitUntil([&] { return server->connectionCount() == 0; }, 3000));
}

TEST_F(HttpServerTest, ClientGoneBeforeADelayedAnswer)
{
    QPointer<QHttpResponse> response;
    std::unique_ptr<QSignalSpy> doneSpy;
    // The handler only keeps hold of the response, as one does that is waiting for a result from
    // elsewhere when the client leaves.
    handler = [&](QHttpRequest *, QHttpResponse *resp) {
        response = resp;
        doneSpy = std::make_unique<QSignalSpy>(resp, &QHttpResponse::done);
    };
    {
        Client client(port);
        ASSERT_TRUE(client.connected());
        client.send("GET /dialers HTTP/1.1\r\nHost: tarn\r\n\r\n");
        ASSERT_TRUE(waitUntil([&] { return !response.isNull(); }, 3000));
        // A plain close could be a client that only ended its sending and still waits
        // for the answer; a reset is one that is gone.
        client.reset();
    }
    ASSERT_TRUE(waitUntil([&] { return doneSpy->count() == 1; }, 3000));
    // The QPointer turns null once the response is deleted, so the test makes the late call only
    // if there is still an object to take it. The call must not bring a second done().
    if (response) // done() is out; the response may not be deleted yet
        response->end("late");
    EXPECT_TRUE(waitUntil([&] { return response.isNull(); }, 3000));
    EXPECT_EQ(doneSpy->count(), 1);
}

// ---- delayed answers and time-outs ----

TEST_F(HttpServerTest, DelayedAnswerArrivesAfterHalfASecond)
{
    std::unique_ptr<QSignalSpy> doneSpy;
    handler = [&](QHttpRequest *, QHttpResponse *resp) {
        doneSpy = std::make_unique<QSignalSpy>(resp, &QHttpResponse::done);
        // The timer is bound to the response, so it would be dropped together with it if the
        // client left during the half second.
        QTimer::singleShot(500, resp, [resp] {
            resp->addHeader("Content-Type", "application/json");
            resp->end("[]");
        });
    };
    Client client(port);
    ASSERT_TRUE(client.connected());
    QElapsedTimer clock;
    clock.start();
    client.send("GET /dialers HTTP/1.1\r\nHost: tarn\r\n\r\n");
    ASSERT_TRUE(client.waitAnswers(1, 3000));
    // The clock started before the request was sent, so it covers the whole wait. The bound is 20
    // ms below the timer's 500 ms to leave room for its precision.
    EXPECT_GE(clock.elapsed(), 480);
    EXPECT_EQ(client.answer(0).status, 200);
    EXPECT_EQ(client.answer(0).body, "[]");
    ASSERT_TRUE(waitUntil([&] { return doneSpy->count() == 1; }, 3000));
    // The connection is still good for the next request.
    client.send("GET /dialers HTTP/1.1\r\nHost: tarn\r\n\r\n");
    ASSERT_TRUE(client.waitAnswers(2, 3000));
}

TEST_F(HttpServerTest, IdleConnectionIsClosed)
{
    server->setTimeOut(200);
    Client client(port);
    ASSERT_TRUE(client.connected());
    EXPECT_TRUE(client.waitClosed(3000));
    // The client never began a request, so it is closed without a word; a 408 is for a request
    // that was started, as in the next test.
    EXPECT_TRUE(client.raw.isEmpty());
}

TEST_F(HttpServerTest, IncompleteRequestTimesOutWith408)
{
    server->setTimeOut(200);
    Client client(port);
    ASSERT_TRUE(client.connected());
    // The request stops inside a header name, so the server has bytes to complain about but
    // nothing it could announce to a handler.
    client.send("GET /status HTTP/1.1\r\nHo");
    ASSERT_TRUE(client.waitAnswers(1, 3000));
    EXPECT_EQ(client.answer(0).status, 408);
    EXPECT_TRUE(client.waitClosed(3000));
    EXPECT_EQ(requests, 0);
}

// The handler leaves the response open. The server has to answer in its place, emit done() so that
// the owner can let go, and close the connection.
TEST_F(HttpServerTest, UnansweredRequestGets503AfterTheAnswerTimeOut)
{
    server->setAnswerTimeOut(200);
    std::unique_ptr<QSignalSpy> doneSpy;
    handler = [&](QHttpRequest *, QHttpResponse *resp) {
        doneSpy = std::make_unique<QSignalSpy>(resp, &QHttpResponse::done);
    };
    Client client(port);
    ASSERT_TRUE(client.connected());
    client.send("DELETE /settings HTTP/1.1\r\nHost: tarn\r\n\r\n");
    ASSERT_TRUE(client.waitAnswers(1, 3000));
    EXPECT_EQ(client.answer(0).status, 503);
    ASSERT_TRUE(waitUntil([&] { return doneSpy->count() == 1; }, 3000));
    EXPECT_TRUE(client.waitClosed(3000));
}

// ---- responses ----

TEST_F(HttpServerTest, StatusCodesAndReasonPhrases)
{
    // The path carries the code to set, so "/404" asks for 404. This lets one handler serve the
    // whole table.
    handler = [](QHttpRequest *req, QHttpResponse *resp) {
        resp->setStatusCode(req->url().path().mid(1).toInt());
        resp->end("x");
    };
    // Each entry holds the code asked for, then the code and phrase expected. The list covers
    // codes with a phrase of their own, codes that fall back to the phrase of their class (351,
    // 453, 599), and values that are no valid status (0, 42, 1234), which go out as 500.
    const QList<QPair<int, QPair<int, QByteArray>>> cases = {
        {200, {200, "OK"}},
        {201, {201, "Created"}},
        {350, {350, "Redirection"}},
        {351, {351, "Redirection"}},
        {374, {374, "Redirection"}},
        {404, {404, "Not Found"}},
        {451, {451, "Unavailable For Legal Reasons"}},
        {453, {453, "Client Error"}},
        {503, {503, "Service Unavailable"}},
        {599, {599, "Server Error"}},
        {0, {500, "Internal Server Error"}},
        {42, {500, "Internal Server Error"}},
        {1234, {500, "Internal Server Error"}},
    };
    Client client(port);
    ASSERT_TRUE(client.connected());
    // The requests are sent without waiting for answers. Each has its own send(), so the number of
    // expected answers comes out right by itself.
    for (const auto &c : cases)
        client.send("GET /" + QByteArray::number(c.first) + " HTTP/1.1\r\nHost: tarn\r\n\r\n");
    ASSERT_TRUE(client.waitAnswers(cases.size()));
    for (int i = 0; i < cases.size(); ++i) {
        // The trace names the code that was asked for, which the checks below would not show for
        // the three that turn into 500.
        SCOPED_TRACE(cases[i].first);
        EXPECT_EQ(client.answer(i).status, cases[i].second.first);
        EXPECT_EQ(client.answer(i).reason, cases[i].second.second);
        EXPECT_EQ(client.answer(i).body, "x");
    }
}

// Two requests are sent on one connection so that stray body bytes would show: if "ignored" were
// written after the first 204, the reader would meet it where the second status line belongs.
TEST_F(HttpServerTest, NoContentAnswerHasNoBody)
{
    handler = [](QHttpRequest *, QHttpResponse *resp) {
        resp->setStatusCode(204);
        resp->end("ignored");
    };
    Client client(port);
    ASSERT_TRUE(client.connected());
    client.send("GET /a HTTP/1.1\r\nHost: tarn\r\n\r\nGET /b HTTP/1.1\r\nHost: tarn\r\n\r\n");
    client.reader.expectAnswerTo(false);
    ASSERT_TRUE(client.waitAnswers(2));
    EXPECT_EQ(client.answer(0).status, 204);
    EXPECT_TRUE(client.answer(0).body.isEmpty());
    EXPECT_EQ(client.answer(0).headerCount("Content-Length"), 0);
    EXPECT_EQ(client.answer(1).status, 204);
}

TEST_F(HttpServerTest, HeadersKeepOrderAndDuplicates)
{
    handler = [](QHttpRequest *, QHttpResponse *resp) {
        resp->addHeader("Server", "Tarn/1.2.20.2");
        resp->addHeader("Cache-Control", "no-store, no-cache");
        resp->addHeader("Content-Length", "999"); // wrong: replaced by the body's length
        resp->addHeader("X-Company", "Velkor");
        resp->addHeader("Cache-Control", "no-cache, no-store");
        resp->addHeader("X-Injected", "a\r\nSet-Cookie: x=1"); // refused
        resp->addHeader("Bad Name", "x");                       // refused
        resp->addHeader("Transfer-Encoding", "chunked");        // dropped
        resp->end("{\"ok\":true}");
    };
    Client client(port);
    ASSERT_TRUE(client.connected());
    client.send("GET /text HTTP/1.1\r\nHost: tarn\r\n\r\n");
    ASSERT_TRUE(client.waitAnswers(1));
    const HttpAnswer &a = client.answer(0);
    QList<QByteArray> names;
    for (const auto &h : a.headers)
        names.append(h.first);
    // The order is the one in which the handler added them. The wrong Content-Length is corrected
    // in its own place, third, and not moved to the end, while Date is added behind the handler's
    // headers.
    EXPECT_EQ(names, (QList<QByteArray>{"Server", "Cache-Control", "Content-Length", "X-Company", "Cache-Control",
                                         "Date"}));
    EXPECT_EQ(a.headers.at(1).second, "no-store, no-cache");
    EXPECT_EQ(a.headers.at(4).second, "no-cache, no-store");
    // This is the length of {"ok":true}, put in place of the 999 from the handler.
    EXPECT_EQ(a.header("Content-Length"), "11");
    // A value with a line break in it would have become a header line of its own on the wire.
    EXPECT_EQ(a.headerCount("Set-Cookie"), 0);
    EXPECT_EQ(a.body, "{\"ok\":true}");
}

TEST_F(HttpServerTest, ConnectionCloseFromTheHandlerClosesAfterTheAnswer)
{
    handler = [](QHttpRequest *, QHttpResponse *resp) {
        resp->addHeader("Connection", "close");
        resp->end("bye");
    };
    Client client(port);
    ASSERT_TRUE(client.connected());
    client.send("GET / HTTP/1.1\r\nHost: tarn\r\n\r\n");
    ASSERT_TRUE(client.waitAnswers(1));
    EXPECT_EQ(client.answer(0).body, "bye");
    // The server must not add a Connection header of its own beside the one from the handler.
    EXPECT_EQ(client.answer(0).headerCount("Connection"), 1);
    EXPECT_TRUE(client.waitClosed());
}

TEST_F(HttpServerTest, SecondEndDoesNothing)
{
    handler = [](QHttpRequest *, QHttpResponse *resp) {
        resp->end("one");
        resp->end("two");
    };
    Client client(port);
    ASSERT_TRUE(client.connected());
    client.send("GET / HTTP/1.1\r\nHost: tarn\r\n\r\n");
    ASSERT_TRUE(client.waitAnswers(1));
    // A second answer could arrive later than the first, so time is given for it and whatever has
    // come is read before counting.
    QTest::qWait(100);
    client.pump();
    EXPECT_EQ(client.reader.answers.size(), 1);
    EXPECT_EQ(client.answer(0).body, "one");
    EXPECT_FALSE(client.reader.failed);
}

// ---- the server ----

TEST_F(HttpServerTest, BodyLimitDefaultsToEightMiBAndTakesTheCreatorsSize)
{
    EXPECT_EQ(server->maxBodySize(), 8 * 1024 * 1024);
    EXPECT_EQ(QHttpServer::kDefaultMaxBodySize, 8 * 1024 * 1024);
    // The program passes its configured size, which defaults to the library's.
    EXPECT_EQ(TarnConfig::httpMaxBodySize(), QHttpServer::kDefaultMaxBodySize);
    TarnConfig::setHttpMaxBodySize(1000);
    server->setMaxBodySize(TarnConfig::httpMaxBodySize());
    EXPECT_EQ(server->maxBodySize(), 1000);
    server->setMaxBodySize(50);
    EXPECT_EQ(server->maxBodySize(), 50);
    // A negative size is not taken as a limit but brings back the default of 8 MiB.
    server->setMaxBodySize(-1);
    EXPECT_EQ(server->maxBodySize(), QHttpServer::kDefaultMaxBodySize);
}

TEST_F(HttpServerTest, ListenFailureIsReportedAndLogged)
{
    // The capture has to exist before listen() is called, or the line would be missed.
    LogCapture log;
    QHttpServer second;
    EXPECT_STREQ(second.loggingCategory()().categoryName(), "qhttp");
    second.setLoggingCategory(http_d);
    // The server of the fixture already holds this port on the same address, which makes the
    // failure certain without a privileged or reserved port.
    EXPECT_FALSE(second.listen(QHostAddress::LocalHost, port));
    EXPECT_FALSE(second.isListening());
    EXPECT_FALSE(second.errorString().isEmpty());
    const QStringList criticals = log.lines(QtCriticalMsg);
    ASSERT_EQ(criticals.size(), 1);
    EXPECT_TRUE(criticals.first().startsWith("http_d "));
}

// Every line of a server, its connections and their responses goes to the server's
// category: the library's own until the creator sets one.
struct LogCategoryCase
{
    const char *name;
    qhttp::TLoggingCategory category; // set on the server after another one
    const char *expected;
};

// As with HttpCase, this gives failing cases a readable name in place of raw bytes.
void PrintTo(const LogCategoryCase &c, std::ostream *os)
{
    *os << c.name;
}

// The macro defines a function, and its address is what the server is given. It serves only as a
// category that no line may end up in.
Q_LOGGING_CATEGORY(otherLog, "other_d")

class HttpLogCategoryTable : public HttpServerTest, public ::testing::WithParamInterface<LogCategoryCase>
{
};

// One line is provoked from each source: a critical one from a failed listen(), and warnings from
// a refused header, an invalid status and a request that cannot be parsed. All of them must carry
// the expected category.
TEST_P(HttpLogCategoryTable, LinesOfServerConnectionAndResponseUseIt)
{
    const LogCategoryCase &c = GetParam();
    // Another category is set first so that the null case proves something: on an untouched server
    // the library's category would be there anyway.
    server->setLoggingCategory(&otherLog);
    server->setLoggingCategory(c.category);
    EXPECT_STREQ(server->loggingCategory()().categoryName(), c.expected);
    handler = [](QHttpRequest *, QHttpResponse *resp) {
        resp->addHeader("Bad Name", "x"); // the response refuses it
        resp->setStatusCode(42);          // the connection sends it as 500
        resp->end();
    };
    LogCapture log;
    // A second server is needed because the first is already listening. It is given the category
    // read back from the first, so its failure tests the same value.
    QHttpServer second;
    second.setLoggingCategory(server->loggingCategory());
    EXPECT_FALSE(second.listen(QHostAddress::LocalHost, port)); // the server's line

    Client client(port);
    ASSERT_TRUE(client.connected());
    client.send("GET / HTTP/1.1\r\nHost: tarn\r\n\r\n");
    ASSERT_TRUE(client.waitAnswers(1));
    EXPECT_EQ(client.answer(0).status, 500);
    // The first answer was a 500 on a connection that stays open, so the broken request can follow
    // on it and its warning comes last.
    client.send("GET / HTTP/1.x\r\n\r\n"); // the parser's complaint
    ASSERT_TRUE(client.waitAnswers(2));
    EXPECT_EQ(client.answer(1).status, 400);

    // The blank is part of the prefix so that the whole category name is compared and not just its
    // beginning.
    const QString prefix = QString::fromLatin1(c.expected) + ' ';
    for (const QString &line : log.lines())
        EXPECT_TRUE(line.startsWith(prefix)) << line.toStdString();
    const QStringList warnings = log.lines(QtWarningMsg);
    ASSERT_EQ(log.lines(QtCriticalMsg).size(), 1);
    EXPECT_TRUE(log.lines(QtCriticalMsg).first().startsWith(prefix + "QHttpServer::listen()"));
    // The exact count also catches a line that is logged twice. The order follows the steps above:
    // the header is refused in the handler, the status is replaced on sending, and the parser
    // fails on the second request.
    ASSERT_EQ(warnings.size(), 3) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings[0].startsWith(prefix + "QHttpResponse::addHeader()"));
    EXPECT_TRUE(warnings[1].startsWith(prefix + "QHttpConnection::sendResponse()"));
    EXPECT_TRUE(warnings[2].startsWith(prefix + "QHttpConnection::parseFailed()"));
}

INSTANTIATE_TEST_SUITE_P(Categories, HttpLogCategoryTable,
                         ::testing::Values(LogCategoryCase{"NullRestoresTheLibrarys", nullptr, "qhttp"},
                                           LogCategoryCase{"Program", &http_d, "http_d"}),
                         [](const ::testing::TestParamInfo<LogCategoryCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(HttpServerTest, StopListeningRefusesNewClientsAndClosesIdleOnes)
{
    Client client(port);
    ASSERT_TRUE(client.connected());
    // One full exchange comes first, so the connection is an established one that is idle between
    // requests, and not one that has never been used.
    client.send("GET / HTTP/1.1\r\nHost: tarn\r\n\r\n");
    ASSERT_TRUE(client.waitAnswers(1));
    server->stopListening();
    EXPECT_FALSE(server->isListening());
    EXPECT_TRUE(client.waitClosed());
    Client late(port);
    EXPECT_FALSE(late.connected(500));
}

TEST_F(HttpServerTest, StopListeningLetsTheRequestInFlightFinish)
{
    // Listening is stopped from inside the handler, when the request is certain to be in flight,
    // and the answer follows only 100 ms later.
    handler = [this](QHttpRequest *, QHttpResponse *resp) {
        server->stopListening();
        QTimer::singleShot(100, resp, [resp] { resp->end("last"); });
    };
    Client client(port);
    ASSERT_TRUE(client.connected());
    client.send("GET / HTTP/1.1\r\nHost: tarn\r\n\r\n");
    ASSERT_TRUE(client.waitAnswers(1));
    EXPECT_EQ(client.answer(0).body, "last");
    // No further request will be taken, so the answer has to tell the client that the connection
    // ends with it.
    EXPECT_EQ(client.answer(0).header("Connection"), "close");
    EXPECT_TRUE(client.waitClosed());
}

TEST_F(HttpServerTest, DeletingTheServerEmitsDoneForWaitingResponses)
{
    int done = 0;
    handler = [&done](QHttpRequest *, QHttpResponse *resp) {
        QObject::connect(resp, &QHttpResponse::done, [&done] { ++done; });
    };
    Client client(port);
    ASSERT_TRUE(client.connected());
    client.send("GET / HTTP/1.1\r\nHost: tarn\r\n\r\n");
    // The server must not be deleted before the handler has run, since without a waiting response
    // there would be no done() to expect.
    ASSERT_TRUE(waitUntil([this] { return requests == 1; }, 3000));
    server.reset();
    // There is no event loop between the deletion and this check, so done() has to be emitted by
    // the destructor itself and cannot be left to a later event.
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(client.waitClosed());
}

// This covers the gap between noticing that a client has gone and telling the handler. Nothing
// from here to the final check may run the event loop, or the pending done() would go out in the
// ordinary way and the gap would be missed.
TEST_F(HttpServerTest, DeletingTheServerRightAfterTheClientLeftStillEmitsDone)
{
    int done = 0;
    handler = [&done](QHttpRequest *, QHttpResponse *resp) {
        QObject::connect(resp, &QHttpResponse::done, [&done] { ++done; });
    };
    Client client(port);
    ASSERT_TRUE(client.connected());
    client.send("GET / HTTP/1.1\r\nHost: tarn\r\n\r\n");
    ASSERT_TRUE(waitUntil([this] { return requests == 1; }, 3000));
    // The connection sees its client go (its done() then waits for the event loop), and
    // the server goes before the event loop runs again.
    const auto sockets = server->findChildren<qhttp::server::TcpStream *>();
    ASSERT_EQ(sockets.size(), 1);
    // The server's own end of the connection is aborted, so its loss is noticed within this call.
    // Closing the client would need the event loop to deliver the news.
    sockets.first()->abort();
    EXPECT_EQ(server->connectionCount(), 0);
    server.reset();
    // Exactly one is required: the pending done() must not be lost with the server, nor be emitted
    // both on the loss and on the deletion.
    EXPECT_EQ(done, 1);
}

// A receiver connected by signatures, as the program's server object connects.
class SignatureReceiver : public QObject
{
    Q_OBJECT
public slots:
    void handleRequest(QHttpRequest *req, QHttpResponse *resp)
    {
        // Both are kept because end() has no arguments, so requestEnd() has no other way to reach
        // the response.
        request = req;
        response = resp;
        // These connections are matched by the text of the signatures at run time. A change of a
        // parameter type in the library would still compile and only fail here.
        connect(req, SIGNAL(data(const QByteArray &)), this, SLOT(requestData(const QByteArray &)));
        connect(req, SIGNAL(end()), this, SLOT(requestEnd()));
    }
    // Pieces are gathered until the end. The body is not cleared for a new request, so one
    // receiver suits one request.
    void requestData(const QByteArray &data) { body += data; }
    void requestEnd()
    {
        response->setStatusCode(200);
        response->end(body);
    }

public:
    // The receiver does not own these pointers. They are good only until the server deletes the
    // pair after done().
    QHttpRequest *request = nullptr;
    QHttpResponse *response = nullptr;
    QByteArray body;
};

TEST_F(HttpServerTest, StringBasedConnectionsMatchTheSignatures)
{
    using namespace qhttp::server;
    // A separate server is used so that the receiver below is the one that answers, not the
    // handler of the fixture.
    QHttpServer other;
    SignatureReceiver receiver;
    // A string-based connect() reports a mismatch only through its result, so the result must be
    // checked. Otherwise the test would fail much later, waiting for an answer.
    ASSERT_TRUE(QObject::connect(&other, SIGNAL(newRequest(QHttpRequest *, QHttpResponse *)), &receiver,
                                 SLOT(handleRequest(QHttpRequest *, QHttpResponse *))));
    // Port 0 lets the system pick a free one, which is then read back through serverPort().
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    Client client(other.serverPort());
    ASSERT_TRUE(client.connected());
    client.send("PUT /settings/server HTTP/1.1\r\nHost: tarn\r\nContent-Length: 2\r\n\r\n{}");
    ASSERT_TRUE(client.waitAnswers(1));
    EXPECT_EQ(client.answer(0).body, "{}");
}

TEST_F(HttpServerTest, ExplicitHandlerReplacesTheSignal)
{
    QHttpServer other;
    int viaHandler = 0;
    // The spy is connected before listen(), so a signal emitted beside the handler call would be
    // counted.
    QSignalSpy signalSpy(&other, &QHttpServer::newRequest);
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0, [&viaHandler](QHttpRequest *, QHttpResponse *resp) {
        ++viaHandler;
        resp->end("h");
    }));
    Client client(other.serverPort());
    ASSERT_TRUE(client.connected());
    client.send("GET / HTTP/1.1\r\nHost: tarn\r\n\r\n");
    ASSERT_TRUE(client.waitAnswers(1));
    EXPECT_EQ(client.answer(0).body, "h");
    EXPECT_EQ(viaHandler, 1);
    // With a handler given to listen() the signal must stay silent. If both were used, two
    // receivers could answer the same request.
    EXPECT_EQ(signalSpy.count(), 0);
}

} // namespace

#include "http_test.moc"

