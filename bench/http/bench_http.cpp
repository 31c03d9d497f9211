// Throughput and latency of the HTTP server layer for a small GET on 127.0.0.1: one
// keep-alive connection, and 8 parallel keep-alive connections. The server runs on its
// own thread with its own event loop; the client is plain sockets in the benchmark
// thread, one request in flight per connection. Each benchmark iteration is one answered
// request; requests are bounded by the benchmark's own iteration count and time.
#include "platform/http/qhttprequest.h"
#include "platform/http/qhttpresponse.h"
#include "platform/http/qhttpserver.h"
#include "tests/platform/http/httpresponsereader.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSemaphore>
#include <QThread>
#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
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
using Clock = std::chrono::steady_clock;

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

class ServerThread : public QThread
{
public:
    void run() override
    {
        QHttpServer server;
        server.listen(QHostAddress::LocalHost, 0, &answer);
        g_port = server.serverPort();
        ready.release();
        exec();
    }
    QSemaphore ready;
};

struct Connection
{
    int fd = -1;
    std::unique_ptr<tarntest::HttpAnswerReader> reader = std::make_unique<tarntest::HttpAnswerReader>();
    Clock::time_point sent;
};

const char kRequest[] = "GET /status/dbstatus HTTP/1.1\r\nHost: 127.0.0.1:8888\r\nAccept: application/json\r\n\r\n";

bool sendRequest(Connection &c)
{
    c.sent = Clock::now();
    const ssize_t n = ::send(c.fd, kRequest, sizeof(kRequest) - 1, MSG_NOSIGNAL);
    return n == ssize_t(sizeof(kRequest) - 1);
}

int connectLoopback()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(g_port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return fd;
}

double percentile(std::vector<double> &v, double p)
{
    if (v.empty())
        return 0;
    const size_t k = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    std::nth_element(v.begin(), v.begin() + long(k), v.end());
    return v[k];
}

void BM_SmallGet(benchmark::State &state)
{
    const int connections = int(state.range(0));
    std::vector<Connection> conns(static_cast<size_t>(connections));
    for (auto &c : conns) {
        c.fd = connectLoopback();
        if (c.fd < 0) {
            state.SkipWithError("cannot connect to the server");
            return;
        }
    }
    std::vector<pollfd> pfds;
    for (auto &c : conns)
        pfds.push_back({c.fd, POLLIN, 0});
    std::vector<double> latencies;
    latencies.reserve(1 << 20);
    int ready = 0; // answered requests not yet counted by an iteration
    char buffer[16384];
    bool failed = false;

    for (auto &c : conns)
        sendRequest(c);
    for (auto _ : state) {
        while (ready == 0 && !failed) {
            if (::poll(pfds.data(), pfds.size(), 5000) <= 0) {
                failed = true;
                break;
            }
            for (size_t i = 0; i < pfds.size(); ++i) {
                if (!(pfds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                Connection &c = conns[i];
                const ssize_t n = ::recv(c.fd, buffer, sizeof(buffer), MSG_DONTWAIT);
                if (n <= 0) {
                    failed = true;
                    break;
                }
                const int before = c.reader->answers.size();
                if (!c.reader->feed(QByteArray::fromRawData(buffer, int(n)))) {
                    failed = true;
                    break;
                }
                const int got = c.reader->answers.size() - before;
                if (got > 0) {
                    latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - c.sent).count());
                    c.reader->answers.clear();
                    ready += got;
                    sendRequest(c);
                }
            }
        }
        if (failed) {
            state.SkipWithError("connection failed or timed out");
            break;
        }
        --ready;
    }
    for (auto &c : conns)
        ::close(c.fd);
    state.SetItemsProcessed(state.iterations());
    state.counters["median_us"] = percentile(latencies, 0.50);
    state.counters["p99_us"] = percentile(latencies, 0.99);
    state.counters["connections"] = connections;
}

BENCHMARK(BM_SmallGet)->Arg(1)->Arg(8)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("qhttp.debug=false"));
    ServerThread server;
    server.start();
    server.ready.acquire();
    int status = 0;
    if (g_port == 0) {
        fprintf(stderr, "bench_http: the server could not listen on 127.0.0.1\n");
        status = 1;
    } else {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    server.quit();
    server.wait();
    return status;
}
