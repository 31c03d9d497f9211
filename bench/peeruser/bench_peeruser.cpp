// New connections to an HTTP server that looks up the user of each peer before it reads a
// byte, as Tarn's REST interface does, while another process holds 0 or 10,000 loopback
// connections of its own: the lookup must not cost more with the machine's other
// connections. Each iteration is one new connection that sends a GET and reads the answer.
// Counters: median_us and p99_us; in the 10,000 case p99_ratio, its p99 over the 0 case's
// (run the two side by side, as the default filter does; target: at most 2).
#include "bench/support/keepaliveclient.h"
#include "platform/http/qhttprequest.h"
#include "platform/http/qhttpresponse.h"
#include "platform/http/qhttpserver.h"
#include "platform/net/peeruser.h"
#include "tests/platform/http/httpresponsereader.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QLoggingCategory>

#include <algorithm>

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using qhttp::server::QHttpRequest;
using qhttp::server::QHttpResponse;
using qhttp::server::QHttpServer;
using namespace benchhttp;

namespace {

quint16 g_port = 0;
double g_p99WithoutHeld = 0;

class CheckingServer : public ServerThread
{
public:
    void run() override
    {
        QHttpServer server;
        server.setPeerCheck([](int descriptor, QString *who) { return PeerUser::isOwnUser(descriptor, who); });
        server.listen(QHostAddress::LocalHost, 0, [](QHttpRequest *request, QHttpResponse *response) {
            QObject::connect(request, &QHttpRequest::end, response, [response] {
                response->addHeader("Content-Length", "2");
                response->setStatusCode(200);
                response->end("{}");
            });
        });
        g_port = port = server.serverPort();
        ready.release();
        exec();
    }
};

// A child process that holds `count` established loopback connections between its own
// sockets (both ends are its own, so the machine lists 2 * count of them), until killed;
// -1 when it could not.
pid_t holdConnections(int count)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child != 0) {
        ::close(ready[1]);
        char done = 0;
        const bool held = child > 0 && ::read(ready[0], &done, 1) == 1 && done == 'y';
        ::close(ready[0]);
        if (!held && child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            return -1;
        }
        return child;
    }
    ::close(ready[0]);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    bool ok = listener >= 0 && ::bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0
              && ::listen(listener, 4096) == 0 && ::getsockname(listener, reinterpret_cast<sockaddr *>(&at), &size) == 0;
    for (int i = 0; ok && i < count; ++i) {
        const int client = ::socket(AF_INET, SOCK_STREAM, 0);
        ok = client >= 0 && ::connect(client, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0
             && ::accept(listener, nullptr, nullptr) >= 0;
    }
    (void)::write(ready[1], ok ? "y" : "n", 1);
    ::pause();
    ::_exit(0);
}

// The connections, in children that each stay well within a common limit of open files.
bool holdConnectionsInChildren(int count, std::vector<pid_t> *holders)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    const int perChild = std::max(1, int(std::min<rlim_t>(limit.rlim_cur, 1 << 20) / 2) - 64);
    for (int left = count; left > 0; left -= perChild) {
        const pid_t holder = holdConnections(std::min(left, perChild));
        if (holder < 0)
            return false;
        holders->push_back(holder);
    }
    return true;
}

void endHolders(const std::vector<pid_t> &holders)
{
    for (pid_t holder : holders) {
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
    }
}

void BM_NewConnectionBesideHeldConnections(benchmark::State &state)
{
    const int held = int(state.range(0));
    std::vector<pid_t> holders;
    if (!holdConnectionsInChildren(held, &holders)) {
        endHolders(holders);
        state.SkipWithError("cannot hold the connections");
        return;
    }
    const QByteArray request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    std::vector<double> latencies;
    std::vector<char> buffer(4096);
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        Connection c;
        c.fd = connectLoopback(g_port);
        if (c.fd < 0 || !sendRequest(c, request)) {
            state.SkipWithError("cannot reach the server");
            break;
        }
        bool answered = false;
        pollfd wait{c.fd, POLLIN, 0};
        while (!answered && ::poll(&wait, 1, 10000) > 0) {
            const ssize_t n = ::recv(c.fd, buffer.data(), buffer.size(), 0);
            if (n <= 0 || !c.reader->feed(QByteArray(buffer.data(), int(n))))
                break;
            answered = !c.reader->answers.empty();
        }
        ::close(c.fd);
        if (!answered || c.reader->answers.front().status != 200) {
            state.SkipWithError("a connection was not answered 200");
            break;
        }
        latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    endHolders(holders);
    if (latencies.empty())
        return;
    const double p99 = percentile(latencies, 0.99);
    state.counters["median_us"] = percentile(latencies, 0.5);
    state.counters["p99_us"] = p99;
    if (held == 0)
        g_p99WithoutHeld = p99;
    else if (g_p99WithoutHeld > 0)
        state.counters["p99_ratio"] = p99 / g_p99WithoutHeld;
}

BENCHMARK(BM_NewConnectionBesideHeldConnections)
    ->Arg(0)
    ->Arg(10000)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    CheckingServer server;
    return runBesideServer(argc, argv, server, "bench_peeruser");
}
