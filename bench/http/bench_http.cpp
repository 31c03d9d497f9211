// Throughput and latency of the HTTP server layer for a small GET on 127.0.0.1: one
// keep-alive connection, and 8 parallel keep-alive connections, one request in flight per
// connection (each benchmark iteration is one answered request; requests are bounded by
// the benchmark's own iteration count and time); and a fixed number of GETs pipelined on
// one connection as fast as the client can send them, with the server's memory growth and
// the latency of another connection meanwhile. The server runs on its own thread with its
// own event loop; the client is plain sockets in the benchmark thread.
#include "bench/support/keepaliveclient.h"
#include "platform/http/qhttprequest.h"
#include "platform/http/qhttpresponse.h"
#include "platform/http/qhttpserver.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSemaphore>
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

namespace {

quint16 g_port = 0;

// Answers like the program's JSON replies: the same header set and a small body.
void answer(QHttpRequest *request, QHttpResponse *response)
{
    QObject::connect(request, &QHttpRequest::end, response, [response] {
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

// Resident memory of this process (server thread included), in bytes.
qint64 residentBytes()
{
    long pages = 0, resident = 0;
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    const int n = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return n == 2 ? qint64(resident) * sysconf(_SC_PAGESIZE) : 0;
}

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("qhttp.debug=false"));
    AnsweringServer server;
    return runBesideServer(argc, argv, server, "bench_http");
}
