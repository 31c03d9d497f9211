// Throughput and latency of the HTTP server layer for a small GET on 127.0.0.1: one
// keep-alive connection, and 8 parallel keep-alive connections, one request in flight per
// connection (each benchmark iteration is one answered request; requests are bounded by
// the benchmark's own iteration count and time); and a fixed number of GETs pipelined on
// one connection as fast as the client can send them, with the server's memory growth and
// the latency of another connection meanwhile; and 256 clients that fetch a 6 MB file and
// never read it, with the server's memory and a new client's wait. The server runs on its
// own thread with its own event loop; the client is plain sockets in the benchmark thread.
#include "bench/support/keepaliveclient.h"
#include "frame/logfile.h"
#include "platform/http/qhttprequest.h"
#include "platform/http/qhttpresponse.h"
#include "platform/http/qhttpserver.h"
#include "tests/support/residentmemory.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using qhttp::server::QHttpRequest;
using qhttp::server::QHttpResponse;
using qhttp::server::QHttpServer;
using namespace benchhttp;
using tarntest::residentBytes;

namespace {

quint16 g_port = 0;
// A file of the size of the web application's largest script, streamed for "/mid.js".
QString g_bigFile;
constexpr qint64 kBigFileSize = 6 * 1024 * 1024;

// Answers like the program's JSON replies: the same header set and a small body.
void answer(QHttpRequest *request, QHttpResponse *response)
{
    QObject::connect(request, &QHttpRequest::end, response, [request, response] {
        if (request->url().path() == QLatin1String("/mid.js")) {
            auto file = std::make_unique<QFile>(g_bigFile);
            file->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
            const qint64 size = file->size();
            response->addHeader("Content-Type", "application/javascript");
            response->end(std::move(file), size);
            return;
        }
        static const QByteArray body = "{\n    \"dbStatus\": 8,\n    \"result\": \"ok\"\n}\n";
        response->addHeader("Server", "Tarn/1.2.20.2");
        response->addHeader("Cache-Control", "no-store, no-cache");
        response->addHeader("Content-Length", QByteArray::number(body.size()));
        response->addHeader("Content-Type", "application/json");
        response->addHeader("X-Company", "Velkor");
        response->addHeader("Pragma", "no-cache");
        response->addHeader("Cache-Control", "no-cache, no-store");
        response->addHeader("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE");
        response->addHeader("Access-Control-Allow-Origin", "*");
        response->setStatusCode(200);
        response->end(body);
    });
}

class AnsweringServer : public ServerThread
{
public:
    void run() override
    {
        QHttpServer server;
        server.listen(QHostAddress::LocalHost, 0, &answer);
        g_port = port = server.serverPort();
        ready.release();
        exec();
    }
};

const QByteArray kRequest = "GET /status/dbstatus HTTP/1.1\r\nHost: 127.0.0.1:8888\r\nAccept: application/json\r\n\r\n";

void BM_SmallGet(benchmark::State &state)
{
    runKeepAliveRequests(state, g_port, kRequest, false);
}

BENCHMARK(BM_SmallGet)->Arg(1)->Arg(8)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

// Reads what is there; false when the connection failed or the answers are not HTTP.
bool readAnswers(Connection &c, std::vector<char> &buffer, int64_t *answered)
{
    for (;;) {
        const ssize_t n = ::recv(c.fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK;
        if (n == 0 || !c.reader->feed(QByteArray::fromRawData(buffer.data(), int(n))))
            return false;
        *answered += c.reader->answers.size();
        c.reader->answers.clear();
    }
}

// range(0) GETs sent back to back on one connection, as fast as the server takes them;
// the client reads the answers as they come. Another connection sends one GET at a time
// meanwhile: other_max_ms is its longest wait. rss_growth_mb is the process's largest
// resident memory during the run above what it was before.
void BM_PipelinedGets(benchmark::State &state)
{
    const int64_t total = state.range(0);
    const int64_t requestSize = kRequest.size();
    // A block of whole requests, sent over and over.
    std::string block;
    while (block.size() + size_t(requestSize) <= 64 * 1024)
        block.append(kRequest.constData(), size_t(requestSize));
    std::vector<char> buffer(256 * 1024);

    for (auto _ : state) {
        Connection pipe, other;
        pipe.fd = connectLoopback(g_port);
        other.fd = connectLoopback(g_port);
        if (pipe.fd < 0 || other.fd < 0) {
            state.SkipWithError("cannot connect to the server");
            break;
        }
        ::fcntl(pipe.fd, F_SETFL, ::fcntl(pipe.fd, F_GETFL) | O_NONBLOCK);
        const qint64 rssBefore = residentBytes();
        qint64 rssPeak = rssBefore;
        int64_t bytesSent = 0, answered = 0, nextSample = 0, otherAnswered = 0;
        const int64_t bytesTotal = total * requestSize;
        bool otherWaiting = false;
        double otherMaxMs = 0;
        bool failed = false;

        while (answered < total && !failed) {
            if (!otherWaiting) {
                failed = !sendRequest(other, kRequest);
                otherWaiting = true;
            }
            pollfd pfds[2] = {{pipe.fd, short(POLLIN | (bytesSent < bytesTotal ? POLLOUT : 0)), 0},
                              {other.fd, POLLIN, 0}};
            if (::poll(pfds, 2, 10000) <= 0) {
                failed = true;
                break;
            }
            if (pfds[0].revents & POLLOUT) {
                const size_t offset = size_t(bytesSent % int64_t(block.size()));
                const size_t length = size_t(std::min<int64_t>(int64_t(block.size() - offset), bytesTotal - bytesSent));
                const ssize_t n = ::send(pipe.fd, block.data() + offset, length, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0)
                    bytesSent += n;
                else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                    failed = true;
            }
            if ((pfds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !readAnswers(pipe, buffer, &answered))
                failed = true;
            if (pfds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                const int64_t before = otherAnswered;
                if (!readAnswers(other, buffer, &otherAnswered))
                    failed = true;
                if (otherAnswered > before) {
                    otherMaxMs = std::max(otherMaxMs,
                                          std::chrono::duration<double, std::milli>(Clock::now() - other.sent).count());
                    otherWaiting = false;
                }
            }
            if (answered >= nextSample) {
                rssPeak = std::max(rssPeak, residentBytes());
                nextSample = answered + 4096;
            }
        }
        ::close(pipe.fd);
        ::close(other.fd);
        if (failed) {
            state.SkipWithError("connection failed or timed out");
            break;
        }
        state.counters["rss_growth_mb"] = double(rssPeak - rssBefore) / (1024.0 * 1024.0);
        state.counters["other_max_ms"] = otherMaxMs;
    }
    state.SetItemsProcessed(state.iterations() * total);
}

BENCHMARK(BM_PipelinedGets)->Arg(100000)->Arg(1000000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// 256 clients (the server's cap) with small receive buffers fetch the 6 MB file and never
// read it; once they have stalled for over a second, one more client sends a small GET.
// rss_growth_mb: the process's largest resident memory meanwhile above what it was
// before; new_client_ms: the new client's wait for its answer.
void BM_StalledReaders(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QByteArray fetch = "GET /mid.js HTTP/1.1\r\nHost: 127.0.0.1:8888\r\n\r\n";
    for (auto _ : state) {
        const qint64 rssBefore = residentBytes();
        qint64 rssPeak = rssBefore;
        std::vector<int> stalled;
        bool failed = false;
        for (int i = 0; i < count && !failed; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const int small = 4096;
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(g_port);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            failed = fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0
                || ::send(fd, fetch.constData(), size_t(fetch.size()), MSG_NOSIGNAL) != fetch.size();
            if (fd >= 0)
                stalled.push_back(fd);
        }
        // Every answer begun, then over a second without progress.
        for (int fd : stalled) {
            pollfd p{fd, POLLIN, 0};
            if (!failed && ::poll(&p, 1, 10000) != 1)
                failed = true;
            rssPeak = std::max(rssPeak, residentBytes());
        }
        for (int i = 0; i < 12 && !failed; ++i) {
            ::usleep(100 * 1000);
            rssPeak = std::max(rssPeak, residentBytes());
        }
        Connection newest;
        newest.fd = connectLoopback(g_port);
        double newestMs = 0;
        if (!failed && sendRequest(newest, kRequest)) {
            std::vector<char> buffer(64 * 1024);
            int64_t answered = 0;
            while (answered == 0 && !failed) {
                pollfd p{newest.fd, POLLIN, 0};
                failed = ::poll(&p, 1, 10000) != 1 || !readAnswers(newest, buffer, &answered);
            }
            newestMs = std::chrono::duration<double, std::milli>(Clock::now() - newest.sent).count();
        } else {
            failed = true;
        }
        rssPeak = std::max(rssPeak, residentBytes());
        ::close(newest.fd);
        for (int fd : stalled)
            ::close(fd);
        if (failed) {
            state.SkipWithError("a client was not answered");
            break;
        }
        state.counters["rss_growth_mb"] = double(rssPeak - rssBefore) / (1024.0 * 1024.0);
        state.counters["new_client_ms"] = newestMs;
    }
}

BENCHMARK(BM_StalledReaders)->Arg(256)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) {
        fprintf(stderr, "bench_http: no folder for the log file\n");
        return 1;
    }
    // As the program does: the log file in its folder, every debug trace on.
    static LogFile logFile(folder.path());
    g_bigFile = folder.filePath(QStringLiteral("mid.js"));
    QFile big(g_bigFile);
    if (!big.open(QIODevice::WriteOnly) || !big.resize(kBigFileSize)) {
        std::fprintf(stderr, "bench_http: cannot write %s\n", qPrintable(g_bigFile));
        return 1;
    }
    big.close();
    AnsweringServer server;
    return runBesideServer(argc, argv, server, "bench_http");
}
