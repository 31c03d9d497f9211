// Socket-level tests of the HTTP/1.1 server layer against clients that strain it: ones
// that half-close, pipeline far ahead of their answers, trickle their request heads or
// bodies, open more connections than allowed, or arrive when the process has no descriptor
// left.
#include "tests/platform/http/httptestclient.h"
#include "tests/support/logcapture.h"

#include <QDir>
#include <QPointer>
#include <QTest>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using tarntest::LogCapture;

namespace {

using namespace httptest;

QByteArray get(const QByteArray &path, const QByteArray &version = "HTTP/1.1")
{
    return "GET " + path + " " + version + "\r\nHost: tarn\r\n\r\n";
}

// CPU time of this process (server and client alike), to catch a loop that spins.
qint64 processCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// ---- clients that end their sending after their requests ----

struct HalfCloseCase
{
    const char *name;
    QByteArray requests;
    QList<QByteArray> urls; // of the answers, in order; none: the client gets no answer
    int delayMs;            // the handler answers that long after the body
};

void PrintTo(const HalfCloseCase &c, std::ostream *os)
{
    *os << c.name;
}

const HalfCloseCase kHalfCloseCases[] = {
    {"Http10", get("/a", "HTTP/1.0"), {"/a"}, 0},
    {"Http11", get("/a"), {"/a"}, 0},
    {"DelayedAnswer", get("/a"), {"/a"}, 300},
    {"WithBody", "PUT /settings/system HTTP/1.1\r\nHost: tarn\r\nContent-Length: 2\r\n\r\n{}", {"/settings/system"}, 50},
    {"Pipelined", get("/a") + get("/b") + get("/c"), {"/a", "/b", "/c"}, 0},
    {"PipelinedDelayed", get("/a") + get("/b") + get("/c"), {"/a", "/b", "/c"}, 100},
    // A head it never finishes cannot be answered: the server only closes.
    {"UnfinishedHead", "GET /a HTTP/1.1\r\nHo", {}, 0},
};

class HttpHalfCloseTable : public HttpServerTest, public ::testing::WithParamInterface<HalfCloseCase>
{
};

TEST_P(HttpHalfCloseTable, EveryRequestIsAnsweredThenTheConnectionCloses)
{
    const HalfCloseCase &c = GetParam();
    handler = [&c](QHttpRequest *req, QHttpResponse *resp) {
        QObject::connect(req, &QHttpRequest::end, resp, [req, resp, &c] {
            const QByteArray url = req->url().toString().toUtf8();
            QTimer::singleShot(c.delayMs, resp, [resp, url] {
                resp->addHeader("X-Url", url);
                resp->end(url);
            });
        });
    };
    Client client(port);
    ASSERT_TRUE(client.connected());
    for (int i = 1; i < c.urls.size(); ++i)
        client.reader.expectAnswerTo(false);
    client.send(c.requests);
    client.endSending();

    EXPECT_TRUE(client.waitClosed());
    client.pump();
    ASSERT_EQ(client.reader.answers.size(), c.urls.size()) << client.raw.left(300).toStdString();
    for (int i = 0; i < c.urls.size(); ++i) {
        EXPECT_EQ(client.answer(i).status, 200);
        EXPECT_EQ(client.answer(i).body, c.urls[i]);
    }
    EXPECT_EQ(requests, c.urls.size());
}

INSTANTIATE_TEST_SUITE_P(Clients, HttpHalfCloseTable, ::testing::ValuesIn(kHalfCloseCases),
                         [](const ::testing::TestParamInfo<HalfCloseCase> &info) {
                             return std::string(info.param.name);
                         });

// ---- pipelining far ahead ----

TEST_F(HttpServerTest, PipelinedBacklogWaitsWithTheClientNotInTheServer)
{
    QPointer<QHttpResponse> held;
    handler = [&](QHttpRequest *req, QHttpResponse *resp) {
        if (requests == 1)
            held = resp; // the first answer waits until the test gives it
        else
            echoHandler(req, resp);
    };
    const int count = 20000;
    QByteArray all;
    for (int i = 0; i < count; ++i)
        all += get("/n/" + QByteArray::number(i));
    ASSERT_GT(all.size(), 10 * 64 * 1024);

    Client client(port);
    ASSERT_TRUE(client.connected());
    for (int i = 1; i < count; ++i)
        client.reader.expectAnswerTo(false);
    client.send(all);
    ASSERT_TRUE(waitUntil([&] { return !held.isNull(); }, 3000));
    // While the first request waits, the rest stays where the client sent it: at most
    // one piece of it is held here, and no further request is taken.
    qint64 most = 0;
    (void)waitUntil([&] {
        most = qMax(most, server->bufferedBytes());
        return false;
    }, 300);
    EXPECT_LE(most, 64 * 1024);
    EXPECT_EQ(requests, 1);

    held->end("first");
    ASSERT_TRUE(client.waitAnswers(count, 60000)) << client.reader.answers.size();
    EXPECT_EQ(client.answer(0).body, "first");
    for (int i = 1; i < count; ++i)
        ASSERT_EQ(client.answer(i).header("X-Url"), "/n/" + QByteArray::number(i));
    EXPECT_EQ(server->bufferedBytes(), 0);
}

// ---- handlers that wait in an event loop of their own ----

TEST_F(HttpServerTest, HandlerWaitingInAnEventLoopOfItsOwnDoesNotSpin)
{
    qint64 cpu = 0, wall = 0;
    handler = [&](QHttpRequest *req, QHttpResponse *resp) {
        if (requests == 1) {
            QElapsedTimer clock;
            clock.start();
            const qint64 before = processCpuMs();
            QTest::qWait(300); // the next request arrives meanwhile
            cpu = processCpuMs() - before;
            wall = clock.elapsed();
        }
        echoHandler(req, resp);
    };
    Client client(port);
    ASSERT_TRUE(client.connected());
    client.send(get("/a"));
    QTimer::singleShot(100, [&client] { client.send(get("/b")); });
    ASSERT_TRUE(client.waitAnswers(2));
    EXPECT_EQ(client.answer(1).header("X-Url"), "/b");
    EXPECT_LT(cpu, wall / 2);
}

// ---- heads that trickle in ----

QByteArray postHead(qint64 contentLength)
{
    return "POST /settings/import HTTP/1.1\r\nHost: tarn\r\nContent-Length: " + QByteArray::number(contentLength)
        + "\r\n\r\n";
}

// A request that comes a byte at a time, each well within the idle time-out.
struct TrickleCase
{
    const char *name;
    QByteArray start;     // sent at once; then a byte every 100 ms
    int headTimeOut;
    int requestTimeOut;
    int announced;        // requests the handler sees
};

void PrintTo(const TrickleCase &c, std::ostream *os)
{
    *os << c.name;
}

const TrickleCase kTrickleCases[] = {
    {"Head", "GET /status HTTP/1.1\r\n", 500, 60000, 0},
    {"HeadWithoutItsOwnDeadline", "GET /status HTTP/1.1\r\n", 0, 500, 0},
    {"Body", postHead(100000), 20000, 500, 1},
};

class HttpTrickleTable : public HttpServerTest, public ::testing::WithParamInterface<TrickleCase>
{
};

TEST_P(HttpTrickleTable, IsAnswered408AtItsDeadline)
{
    const TrickleCase &c = GetParam();
    server->setTimeOut(1000);
    server->setHeadTimeOut(c.headTimeOut);
    server->setRequestTimeOut(c.requestTimeOut);
    Client client(port);
    ASSERT_TRUE(client.connected());
    QElapsedTimer clock;
    clock.start();
    client.send(c.start);
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&client] { client.sendMore("X"); });
    trickle.start(100);
    ASSERT_TRUE(client.waitAnswers(1, 5000));
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_EQ(client.answer(0).status, 408);
    EXPECT_EQ(client.answer(0).header("Connection"), "close");
    trickle.stop();
    EXPECT_TRUE(client.waitClosed());
    EXPECT_EQ(requests, c.announced);
}

INSTANTIATE_TEST_SUITE_P(Requests, HttpTrickleTable, ::testing::ValuesIn(kTrickleCases),
                         [](const ::testing::TestParamInfo<TrickleCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(HttpServerTest, HeadDeadlineDoesNotCoverTheBody)
{
    server->setHeadTimeOut(200);
    Client client(port);
    ASSERT_TRUE(client.connected());
    client.send("PUT /settings/system HTTP/1.1\r\nHost: tarn\r\nContent-Length: 6\r\n\r\n");
    for (const char *piece : {"{", "\"", "a", "\"", ":", "1"}) {
        QTest::qWait(80);
        client.sendMore(piece);
    }
    ASSERT_TRUE(client.waitAnswers(1));
    EXPECT_EQ(client.answer(0).status, 200);
    EXPECT_EQ(client.answer(0).body, "{\"a\":1");
}

// ---- bodies that trickle in ----

// How a body comes: announced by Content-Length, or chunked (its length not known ahead).
struct Framing
{
    const char *name;
    bool chunked;

    QByteArray head(qint64 contentLength) const
    {
        if (!chunked)
            return postHead(contentLength);
        return "POST /settings/import HTTP/1.1\r\nHost: tarn\r\nTransfer-Encoding: chunked\r\n\r\n";
    }
    // Body bytes as they go on the wire.
    QByteArray piece(const QByteArray &bytes) const
    {
        return chunked ? QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n" : bytes;
    }
    QByteArray end() const { return chunked ? "0\r\n\r\n" : QByteArray(); }
};

void PrintTo(const Framing &f, std::ostream *os)
{
    *os << f.name;
}

const Framing kFramings[] = {{"ContentLength", false}, {"Chunked", true}};

// One rule for bodies whatever their framing.
class HttpSlowBodyTable : public HttpServerTest, public ::testing::WithParamInterface<Framing>
{
};

// Clients that send a head (announcing a large body, or a chunked one) and then a byte now
// and then, more of them than the server takes connections: a new client is still served at
// once.
TEST_P(HttpSlowBodyTable, SlowBodiesDoNotLockOutANewClient)
{
    const Framing &framing = GetParam();
    const int cap = 4;
    server->setMaxConnections(cap);
    server->setRequestTimeOut(60000); // the deadline is not what frees the connections here
    std::vector<std::unique_ptr<Client>> slow;
    for (int i = 0; i < 2 * cap; ++i) {
        slow.push_back(std::make_unique<Client>(port));
        ASSERT_TRUE(slow.back()->connected());
        slow.back()->send(framing.head(8 * 1024 * 1024 - 1) + framing.piece("x"));
        // Each announced before the next arrives, so every connection is in its body.
        ASSERT_TRUE(waitUntil([&] { return requests == i + 1; })) << i;
    }
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&slow, &framing] {
        for (auto &c : slow) {
            if (c->socket.state() == QAbstractSocket::ConnectedState)
                c->sendMore(framing.piece("x"));
        }
    });
    trickle.start(300);

    Client newest(port);
    ASSERT_TRUE(newest.connected());
    newest.send(get("/status"));
    ASSERT_TRUE(newest.waitAnswers(1, 2000));
    EXPECT_EQ(newest.answer(0).status, 200);
    trickle.stop();
    // The ones that made room were told so; the oldest of all went first.
    int refused = 0;
    for (auto &c : slow) {
        c->pump();
        if (!c->reader.answers.isEmpty()) {
            EXPECT_EQ(c->answer(0).status, 503);
            ++refused;
        }
    }
    EXPECT_EQ(refused, cap + 1);
    ASSERT_EQ(slow.front()->reader.answers.size(), 1);
    for (auto &c : slow)
        c->reset();
}

TEST_P(HttpSlowBodyTable, BeyondTheCapTheConnectionStalledLongestInItsBodyMakesRoom)
{
    const Framing &framing = GetParam();
    server->setMaxConnections(2);
    QByteArray taken; // the body bytes the server has read, of both clients
    handler = [&taken](QHttpRequest *req, QHttpResponse *resp) {
        QObject::connect(req, &QHttpRequest::data, resp, [&taken](const QByteArray &chunk) { taken += chunk; });
        echoHandler(req, resp);
    };
    Client stalled(port), steady(port);
    ASSERT_TRUE(stalled.connected());
    ASSERT_TRUE(steady.connected());
    stalled.send(framing.head(10) + framing.piece("0"));
    steady.send(framing.head(10) + framing.piece("0"));
    ASSERT_TRUE(waitUntil([&] { return requests == 2; }));
    QTest::qWait(1100); // a body that moved within the last second is never chosen
    steady.sendMore(framing.piece("1234"));
    ASSERT_TRUE(waitUntil([&] { return taken.contains("1234"); })) << "the server reads the steady client's bytes";

    Client newest(port);
    ASSERT_TRUE(newest.connected());
    ASSERT_TRUE(stalled.waitAnswers(1));
    EXPECT_EQ(stalled.answer(0).status, 503);
    EXPECT_TRUE(stalled.waitClosed());
    newest.send(get("/status"));
    ASSERT_TRUE(newest.waitAnswers(1));
    EXPECT_EQ(newest.answer(0).status, 200);
    steady.sendMore(framing.piece("56789") + framing.end());
    ASSERT_TRUE(steady.waitAnswers(1));
    EXPECT_EQ(steady.answer(0).status, 200);
    EXPECT_EQ(steady.answer(0).body, "0123456789");
}

INSTANTIATE_TEST_SUITE_P(Framings, HttpSlowBodyTable, ::testing::ValuesIn(kFramings),
                         [](const ::testing::TestParamInfo<Framing> &info) {
                             return std::string(info.param.name);
                         });

// ---- more connections than allowed ----

TEST_F(HttpServerTest, BeyondTheCapTheOldestIdleConnectionMakesRoom)
{
    LogCapture log;
    server->setMaxConnections(2);
    server->setNewConnectionGrace(0); // the grace of a new connection is a test of its own
    Client oldest(port);
    ASSERT_TRUE(oldest.connected());
    ASSERT_TRUE(waitUntil([&] { return server->connectionCount() == 1; }));
    Client second(port);
    ASSERT_TRUE(second.connected());
    ASSERT_TRUE(waitUntil([&] { return server->connectionCount() == 2; }));

    Client newest(port);
    ASSERT_TRUE(newest.connected());
    EXPECT_TRUE(oldest.waitClosed());
    EXPECT_TRUE(oldest.raw.isEmpty());
    for (Client *c : {&second, &newest}) {
        c->send(get("/still"));
        ASSERT_TRUE(c->waitAnswers(1));
        EXPECT_EQ(c->answer(0).status, 200);
    }
    EXPECT_EQ(log.lines(QtWarningMsg).size(), 1) << log.lines().join('\n').toStdString();
}

TEST_F(HttpServerTest, BeyondTheCapAConnectionWithAPartialHeadIsAnswered503)
{
    server->setMaxConnections(1);
    server->setNewConnectionGrace(0);
    Client slow(port);
    ASSERT_TRUE(slow.connected());
    slow.send("GET /status HTTP/1.1\r\nX-Pad");
    ASSERT_TRUE(waitUntil([&] { return server->connectionCount() == 1 && slow.socket.bytesToWrite() == 0; }));
    QTest::qWait(200); // the server reads the partial head

    Client newest(port);
    ASSERT_TRUE(newest.connected());
    ASSERT_TRUE(slow.waitAnswers(1));
    EXPECT_EQ(slow.answer(0).status, 503);
    EXPECT_TRUE(slow.waitClosed());
    newest.send(get("/status"));
    ASSERT_TRUE(newest.waitAnswers(1));
    EXPECT_EQ(newest.answer(0).status, 200);
    EXPECT_EQ(requests, 1);
}

// Handlers that hold their answers (waiting for a unit, say) and a client that has just
// connected: the new client goes to neither; the request held longest gives way, answered
// 503 in its handler's place, and the handler's late answer goes nowhere.
TEST_F(HttpServerTest, BeyondTheCapTheRequestHeldLongestGivesWayNotAClientThatJustConnected)
{
    server->setMaxConnections(3);
    server->setNewConnectionGrace(60000); // every connection here is in its grace
    QList<QPointer<QHttpResponse>> held;
    handler = [&held](QHttpRequest *req, QHttpResponse *resp) {
        if (req->url().path() == "/held")
            held.append(resp);
        else
            echoHandler(req, resp);
    };
    Client first(port), second(port);
    ASSERT_TRUE(first.connected());
    first.send(get("/held"));
    ASSERT_TRUE(waitUntil([&] { return held.size() == 1; }));
    ASSERT_TRUE(second.connected());
    second.send(get("/held"));
    ASSERT_TRUE(waitUntil([&] { return held.size() == 2; }));
    Client fresh(port); // its request is still to come
    ASSERT_TRUE(fresh.connected());
    ASSERT_TRUE(waitUntil([&] { return server->connectionCount() == 3; }));

    Client newest(port);
    ASSERT_TRUE(newest.connected());
    ASSERT_TRUE(first.waitAnswers(1));
    EXPECT_EQ(first.answer(0).status, 503);
    EXPECT_TRUE(first.waitClosed());
    for (Client *c : {&fresh, &newest}) {
        c->send(get("/still"));
        ASSERT_TRUE(c->waitAnswers(1));
        EXPECT_EQ(c->answer(0).status, 200);
    }
    for (const auto &resp : qAsConst(held)) {
        if (resp)
            resp->end("late");
    }
    ASSERT_TRUE(second.waitAnswers(1));
    EXPECT_EQ(second.answer(0).body, "late");
    EXPECT_EQ(first.reader.answers.size(), 1) << "the late answer of the request that gave way goes nowhere";
}

TEST_F(HttpServerTest, BeyondTheCapWithEveryConnectionInItsGraceTheNewOneIsClosed)
{
    server->setMaxConnections(2);
    server->setNewConnectionGrace(60000);
    Client a(port), b(port);
    ASSERT_TRUE(a.connected());
    ASSERT_TRUE(b.connected());
    ASSERT_TRUE(waitUntil([&] { return server->connectionCount() == 2; }));

    Client refused(port);
    EXPECT_TRUE(refused.waitClosed());
    EXPECT_TRUE(refused.raw.isEmpty());
    for (Client *c : {&a, &b}) {
        c->send(get("/still"));
        ASSERT_TRUE(c->waitAnswers(1));
        EXPECT_EQ(c->answer(0).status, 200);
    }
    EXPECT_EQ(requests, 2);
}

// ---- no descriptor left ----

// Lowers the descriptor limit of this process just above what is open and fills the
// rest; everything is undone on destruction.
class DescriptorFiller
{
public:
    DescriptorFiller()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        int highest = 0;
        for (const QString &name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
            highest = qMax(highest, name.toInt());
        rlimit lowered = m_saved;
        lowered.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, rlim_t(highest) + 64);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            m_fds.push_back(fd);
        m_full = errno == EMFILE;
    }
    ~DescriptorFiller()
    {
        release(int(m_fds.size()));
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    bool full() const { return m_full; }
    void release(int count)
    {
        for (; count > 0 && !m_fds.empty(); --count) {
            ::close(m_fds.back());
            m_fds.pop_back();
        }
    }

private:
    rlimit m_saved{};
    std::vector<int> m_fds;
    bool m_full = false;
};

TEST_F(HttpServerTest, OutOfDescriptorsAcceptingPausesQuietlyAndResumes)
{
    LogCapture log;
    DescriptorFiller filler;
    ASSERT_TRUE(filler.full());
    filler.release(1); // room for the client's own socket, none for the server's
    Client client(port);
    ASSERT_TRUE(client.connected()); // the kernel completes it; the server cannot take it
    client.send(get("/status"));

    const qint64 cpuBefore = processCpuMs();
    QElapsedTimer wall;
    wall.start();
    EXPECT_FALSE(client.waitAnswers(1, 600));
    const qint64 cpu = processCpuMs() - cpuBefore;
    EXPECT_LT(cpu, wall.elapsed() / 2) << "the server spins while it cannot accept";
    EXPECT_EQ(log.count(QStringLiteral("accepting paused")), 1) << log.lines().join('\n').toStdString();

    filler.release(1);
    ASSERT_TRUE(client.waitAnswers(1));
    EXPECT_EQ(client.answer(0).status, 200);
    EXPECT_EQ(log.count(QStringLiteral("accepting connections again")), 1);
}

} // namespace
