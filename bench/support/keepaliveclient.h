#pragma once
// A plain-socket HTTP client on 127.0.0.1 for the server benchmarks: keep-alive
// connections, each with one request in flight, and the latency of every answer.
#include "tests/platform/http/httpresponsereader.h"

#include <QByteArray>
#include <QSemaphore>
#include <QThread>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

namespace benchhttp {

using Clock = std::chrono::steady_clock;

struct Connection
{
    int fd = -1;
    std::unique_ptr<tarntest::HttpAnswerReader> reader = std::make_unique<tarntest::HttpAnswerReader>();
    Clock::time_point sent;
};

// A TCP connection to 127.0.0.1:port without Nagle's delay; -1 when it failed.
int connectLoopback(quint16 port);
// Sends the whole request and notes when; false when it did not all go out.
bool sendRequest(Connection &c, const QByteArray &request);
// The p-quantile (0 to 1) of the values; reorders them.
double percentile(std::vector<double> &values, double p);

// One answered request per benchmark iteration over range(0) keep-alive connections, each
// sending `request` again as soon as its answer is in. Counters: median_us, p99_us and
// connections. With requireOk an answer other than 200 ends the run as an error.
void runKeepAliveRequests(benchmark::State &state, quint16 port, const QByteArray &request, bool requireOk);

// A server on a thread of its own: run() sets port (0 when it could not listen), releases
// ready and runs the thread's event loop.
class ServerThread : public QThread
{
public:
    QSemaphore ready;
    quint16 port = 0;
};

// Starts the server, runs the benchmarks against it when it listens, and stops it; the
// program's exit status (1 with a line naming `program` when the server did not listen).
int runBesideServer(int &argc, char **argv, ServerThread &server, const char *program);

} // namespace benchhttp
