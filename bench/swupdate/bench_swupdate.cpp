// The firmware update of a 512 KiB image against the simulated unit on loopback: erase,
// 2048 blocks of 256 bytes stop-and-wait, the CRC check. The time of one update is split
// into the tool's own work (entering the state, and per answer: taking it and building and
// sending the next request) and the rest, the round trips through the sockets and the
// unit. Counters per update: "tool_ms", "wait_ms", "round_trips".
//
// Run from the build's bin folder (the simulated unit lies there).
#include "bench/support/unitbench.h"
#include "endpoint/klnbp.h"
#include "frame/commandlineoptions.h"
#include "frame/logfile.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "protocol/klcppacket.h"
#include "session/chosenadapter.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
#include "platform/net/ipv4text.h"
#include "statemachine/states/discoverklns.h"
#include "statemachine/states/doswupdate.h"
#include "statemachine/tarnevent.h"
#include "statemachine/tarnstatemachine.h"
#include "store/dbsprint.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

// Loopback addresses of their own, away from those a running Tarn or the tests use.
const QString toolAddress = QStringLiteral("127.78.0.1");
const QString unitAddress = QStringLiteral("127.78.0.2");
constexpr int imageSize = 512 * 1024;
constexpr int roundTrips = imageSize / 256 + 2; // erase, blocks, check

QByteArray testImage()
{
    QByteArray image(imageSize, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 131) ^ (i >> 8));
    return image;
}

// The silent UI declines the activation: every update ends with FinishedSwUpdate.
struct Session : benchunit::IdleMachine
{
    Session()
        : IdleMachine(toolAddress, QStringLiteral("127.78.0.255"), unitAddress)
    {
        update = new DoSwUpdate(discover);
        addTrans(idle, update, StartSwUpdate);
        addTrans(update, idle, FinishedSwUpdate);
    }

    DoSwUpdate *update = nullptr;
};

void BM_Update512KiB(benchmark::State &state)
{
    benchunit::SimUnit unit;
    if (!unit.start({"--address", unitAddress})) {
        state.SkipWithError("the simulated unit does not start");
        return;
    }
    Session s;
    s.machine.start();
    if (!benchunit::waitFor([&] { return s.idle->active() && s.session.klnBp; }, 5000)) {
        state.SkipWithError("no endpoint");
        return;
    }
    s.session.klnBp->unitAddress = QHostAddress(unitAddress);
    klcpSetDestIp(nullptr, textToIpv4(unitAddress));
    const QByteArray image = testImage();

    QElapsedTimer clock;
    clock.start();
    qint64 handlerStart = 0;
    qint64 toolNs = 0;
    int answers = 0;
    // Around the state's handler: the first slot is connected before the state's, the
    // second after it, on each entry.
    QObject::connect(s.session.klnBp, &KlnBp::sigResponseRcvd, [&](uint8_t *) { handlerStart = clock.nsecsElapsed(); });
    qint64 postedAt = 0;
    QMetaObject::Connection after;
    QObject::connect(s.update, &QState::entered, [&] {
        toolNs += clock.nsecsElapsed() - postedAt;
        after = QObject::connect(s.session.klnBp, &KlnBp::sigResponseRcvd, [&](uint8_t *) {
            toolNs += clock.nsecsElapsed() - handlerStart;
            ++answers;
        });
    });

    double toolMs = 0;
    double totalMs = 0;
    QString error;
    for (auto _ : state) {
        toolNs = 0;
        answers = 0;
        const qint64 start = clock.nsecsElapsed();
        postedAt = start;
        auto *event = new TarnEvent(StartSwUpdate, 1, false);
        event->_ipAddr = unitAddress;
        event->_data = image;
        s.machine.postTarnEvent(event);
        const bool done = benchunit::waitFor([&] { return s.idle->active() && answers > 0; }, 60000);
        const qint64 total = clock.nsecsElapsed() - start;
        state.PauseTiming();
        totalMs += total / 1e6;
        toolMs += toolNs / 1e6;
        QObject::disconnect(after);
        if (!done || answers != roundTrips || s.ui.warnings != 0)
            error = QStringLiteral("the update did not complete: %1 answers").arg(answers);
        unit.drain();
        state.ResumeTiming();
        if (!error.isEmpty()) {
            state.SkipWithError(error.toLocal8Bit().constData());
            return;
        }
    }
    const double updates = double(state.iterations());
    state.counters["tool_ms"] = toolMs / updates;
    state.counters["wait_ms"] = (totalMs - toolMs) / updates;
    state.counters["round_trips"] = roundTrips;
}

} // namespace

BENCHMARK(BM_Update512KiB)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir logFolder;
    if (!logFolder.isValid()) {
        fprintf(stderr, "bench_swupdate: no folder for the log file\n");
        return 1;
    }
    // As the program does: the log file in its folder, every debug trace on.
    static LogFile logFile(logFolder.path());
    dbsPrintMask = 0;
    TarnConfig::setBroadcastAddress(QStringLiteral("127.78.0.255"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
