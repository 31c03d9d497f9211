// Cost of one read of the system's adapters, which the adapter dialog makes twice every
// 5 seconds on the GUI thread; it must stay well under a millisecond.
#include "platform/net/linuxnetadapterprovider.h"
#include "platform/net/netroutetable.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

void BM_ReadAdapters(benchmark::State &state)
{
    LinuxNetAdapterProvider provider;
    QVector<NetAdapter> adapters;
    QString error;
    for (auto _ : state) {
        provider.readAdapters(&adapters, &error);
        benchmark::DoNotOptimize(adapters.data());
    }
    state.counters["adapters"] = adapters.size();
}
BENCHMARK(BM_ReadAdapters)->Unit(benchmark::kMicrosecond);

void BM_ParseRouteTable(benchmark::State &state)
{
    QByteArray table = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    for (int i = 0; i < 16; ++i)
        table += "eth" + QByteArray::number(i) + "\t00000000\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                 "eth" + QByteArray::number(i) + "\t000200C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(defaultGateways(table));
}
BENCHMARK(BM_ParseRouteTable)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
