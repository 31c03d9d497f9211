// The cost of one line of Tarn's log, as a REST request writes it: a debug line through the
// program's message handler into its log file (time stamp, category, the write). The file
// stays far below its size cap, so no line pays for cutting the log down.
#include "frame/logfile.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

void BM_LogLine(benchmark::State &state)
{
    const QString path = QStringLiteral("/settings/system");
    for (auto _ : state)
        qCDebug(main_d).noquote() << "TarnHttpSrv::handleRequest(): GET" << path << "from 127.0.0.1:48213";
}
BENCHMARK(BM_LogLine)->MinTime(2.0)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir logFolder;
    if (!logFolder.isValid()) {
        fprintf(stderr, "bench_logline: no folder for the log file\n");
        return 1;
    }
    // Room for every line of a run: the cost measured is the line's, not the cap's.
    TarnConfig::setLogFileMaxBytes(qint64(1) << 40);
    static LogFile logFile(logFolder.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
