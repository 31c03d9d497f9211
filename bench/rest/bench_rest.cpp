// The web application's most frequent read, GET /settings/system, against a running Tarn:
// the whole road of a request in the program (its window, unit session, log and editing
// session), which the in-process server of bench_web leaves partly out. Tarn must be
// running with a unit chosen and its settings read (GET /settings/system answered 200);
// TARN_BENCH_PORT names its REST port (8888 when unset). Each iteration is one answered
// request over 1 or 8 keep-alive connections, one request in flight on each; the counters
// give the median and the 99th percentile of the latency. scripts/bench-rest.sh runs two
// builds of Tarn side by side against the simulated unit.
#include "bench/support/keepaliveclient.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <unistd.h>

namespace {

quint16 restPort()
{
    const QByteArray port = qgetenv("TARN_BENCH_PORT");
    bool ok = false;
    const uint value = port.toUInt(&ok);
    return ok && value > 0 && value < 65536 ? quint16(value) : quint16(8888);
}

void BM_RunningTarnGetSettingsGroup(benchmark::State &state)
{
    const quint16 port = restPort();
    const QByteArray request = "GET /settings/system HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
        + "\r\nAccept: application/json\r\n\r\n";
    benchhttp::runKeepAliveRequests(state, port, request, true);
}
BENCHMARK(BM_RunningTarnGetSettingsGroup)->Arg(1)->Arg(8)->UseRealTime()->MinTime(10.0)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    const int probe = benchhttp::connectLoopback(restPort());
    if (probe < 0) {
        std::fprintf(stderr,
                     "bench_rest: no Tarn answers on 127.0.0.1:%u; start one with a unit chosen "
                     "(TARN_BENCH_PORT names another port), or run bench/rest/side-by-side.sh\n",
                     unsigned(restPort()));
        return 1;
    }
    ::close(probe);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
