/*
 * Opens loopback TCP sockets, repeats one request over them and turns the answer times into
 * percentiles. In runKeepAliveRequests a single thread polls the sockets, feeds the bytes to the
 * connection's reader and sends the next request from the same loop. The sent time in Connection
 * links the two halves: sendRequest stamps it, and the loop subtracts it once an answer is
 * complete. runBesideServer puts a benchmark run inside the life of a server thread.
 */
#include "bench/support/keepaliveclient.h"

#include <algorithm>
#include <cstdio>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace benchhttp {

int connectLoopback(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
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

bool sendRequest(Connection &c, const QByteArray &request)
{
    c.sent = Clock::now();
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the program; a partial send counts as failure and is not continued.
    const ssize_t n = ::send(c.fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    return n == ssize_t(request.size());
}

double percentile(std::vector<double> &values, double p)
{
    if (values.empty())
        return 0;
    // Nearest rank: for 10 values, p = 0.5 gives 0.5 * 9 + 0.5 = 5, the sixth smallest, and p =
    // 0.99 gives index 9, the largest.
    const size_t k = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    std::nth_element(values.begin(), values.begin() + long(k), values.end());
    return values[k];
}

void runKeepAliveRequests(benchmark::State &state, quint16 port, const QByteArray &request, bool requireOk)
{
    const int connections = int(state.range(0));
    std::vector<Connection> conns(static_cast<size_t>(connections));
    for (auto &c : conns) {
        c.fd = connectLoopback(port);
        if (c.fd < 0) {
            state.SkipWithError("cannot connect to the server");
            for (auto &open : conns)
                if (open.fd >= 0)
                    ::close(open.fd);
            return;
        }
    }
    std::vector<pollfd> pfds;
    for (auto &c : conns)
        pfds.push_back({c.fd, POLLIN, 0});
    std::vector<double> latencies;
    latencies.reserve(1 << 20);
    int ready = 0; // answered requests not yet counted by an iteration
    std::vector<char> buffer(65536);
    bool failed = false;

    for (auto &c : conns)
        sendRequest(c, request);
    for (auto _ : state) {
        // One poll can bring several answers: with 3 in, this iteration takes one and the next two
        // finish without polling.
        while (ready == 0 && !failed) {
            if (::poll(pfds.data(), pfds.size(), 5000) <= 0) {
                failed = true;
                break;
            }
            for (size_t i = 0; i < pfds.size() && !failed; ++i) {
                // Hang-ups and errors go on to recv too, whose result of 0 or less ends the run.
                if (!(pfds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                Connection &c = conns[i];
                const ssize_t n = ::recv(c.fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
                // fromRawData does not copy, so these bytes hold only until the next recv
                // overwrites the buffer.
                if (n <= 0 || !c.reader->feed(QByteArray::fromRawData(buffer.data(), int(n)))) {
                    failed = true;
                    break;
                }
                const int got = c.reader->answers.size();
                if (got == 0)
                    continue;
                if (requireOk && c.reader->answers.first().status != 200) {
                    failed = true;
                    break;
                }
                // Must come before the sendRequest below, which overwrites c.sent.
                latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - c.sent).count());
                c.reader->answers.clear();
                ready += got;
                sendRequest(c, request);
            }
        }
        if (failed) {
            state.SkipWithError(requireOk ? "connection failed, timed out or not answered 200"
                                          : "connection failed or timed out");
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

int runBesideServer(int &argc, char **argv, ServerThread &server, const char *program)
{
    server.start();
    // Blocks until run() has released ready; port is not valid to read earlier.
    server.ready.acquire();
    int status = 0;
    if (server.port == 0) {
        fprintf(stderr, "%s: the server could not listen on 127.0.0.1\n", program);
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

} // namespace benchhttp
