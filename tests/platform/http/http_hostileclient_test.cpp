// Socket-level tests of the HTTP/1.1 server layer against clients that strain it: ones
// that half-close, pipeline far ahead of their answers, trickle their request heads,
// open more connections than allowed, or arrive when the process has no descriptor left.
#include "tests/platform/http/httptestclient.h"
#include "tests/support/logcapture.h"

#include <QDir>
#include <QPointer>
#include <QTest>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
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

TEST_F(HttpServerTest, HeadTricklingInIsAnswered408AtItsDeadline)
{
    server->setTimeOut(1000); // every byte comes well within the idle time-out
    server->setHeadTimeOut(500);
    Client client(port);
    ASSERT_TRUE(client.connected());
    QElapsedTimer clock;
    clock.start();
    client.send("GET /status HTTP/1.1\r\n");
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&client] { client.sendMore("X"); });
    trickle.start(100);
    ASSERT_TRUE(client.waitAnswers(1, 5000));
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_EQ(client.answer(0).status, 408);
    EXPECT_EQ(client.answer(0).header("Connection"), "close");
    trickle.stop();
    EXPECT_TRUE(client.waitClosed());
    EXPECT_EQ(requests, 0);
}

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

// ---- more connections than allowed ----

TEST_F(HttpServerTest, BeyondTheCapTheOldestIdleConnectionMakesRoom)
{
    LogCapture log;
    server->setMaxConnections(2);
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

TEST_F(HttpServerTest, BeyondTheCapWithEveryConnectionBusyTheNewOneIsClosed)
{
    server->setMaxConnections(2);
    QList<QPointer<QHttpResponse>> held;
    handler = [&held](QHttpRequest *, QHttpResponse *resp) { held.append(resp); };
    Client a(port), b(port);
    ASSERT_TRUE(a.connected());
    ASSERT_TRUE(b.connected());
    a.send(get("/a"));
    b.send(get("/b"));
    ASSERT_TRUE(waitUntil([&] { return held.size() == 2; }));

    Client refused(port);
    EXPECT_TRUE(refused.waitClosed());
    EXPECT_TRUE(refused.raw.isEmpty());
    for (const auto &resp : qAsConst(held))
        resp->end("late");
    ASSERT_TRUE(a.waitAnswers(1));
    ASSERT_TRUE(b.waitAnswers(1));
    EXPECT_EQ(a.answer(0).body, "late");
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
