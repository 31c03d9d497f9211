// The settings read of the editing session against the simulated unit on loopback: 21
// requests, each sent when the answer to the one before has arrived. The time of one read
// is split into the tool's own work (entering the state and building the first request,
// and per answer: taking it into the store and sending the next request) and the rest,
// the protocol's round trips through the sockets and the unit. Counters are per read:
// "tool_ms" the tool's own work, "wait_ms" the rest, "requests" the requests the unit got.
// The log goes through the program's own handler into a log file with every debug trace on,
// as users run it; the store's console lines are off.
//
// The programming of nine staged groups into the unit of settings version 5: the opening
// command, the nine frames and the closing command, each sent once, until the result is
// true. Counters per programming: "frames" the frames the unit took.
//
// Run from the build's bin folder (the simulated unit and libklnschemas.so lie there).
#include "bench/support/unitbench.h"
#include "endpoint/klnbp.h"
#include "frame/commandlineoptions.h"
#include "frame/logfile.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "session/chosenadapter.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
#include "settings/typedsettings.h"
#include "statemachine/editing/settingsframes.h"
#include "statemachine/states/discoverklns.h"
#include "statemachine/states/kleditsettings.h"
#include "statemachine/tarnstatemachine.h"
#include "store/boardflash.h"
#include "store/dbsprint.h"
#include "store/dbstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

// Loopback addresses of their own, away from those a running Tarn or the tests use.
const QString toolAddress = QStringLiteral("127.77.0.1");
const QString unitAddress = QStringLiteral("127.77.0.2");

struct Session : benchunit::IdleMachine
{
    Session()
        : IdleMachine(toolAddress, QStringLiteral("127.77.0.255"), unitAddress)
    {
        session.ioStatusPolling = false;
        edit = new KL_EditSettings(discover);
        addTrans(idle, edit, NoSwUpdate);
        addTrans(edit, idle, StartNewDiscover);
    }

    KL_EditSettings *edit = nullptr;
};

// The tool's image as a login leaves it: the unit's fixed settings, settings version 5.
bool prepareImage(const QString &path)
{
    if (!Board_Flash_Open(path.toLocal8Bit().constData(), 1))
        return false;
    DbStoreInit(0);
    return setUint8Setting(KEY_SETTINGS_VERSION, 5, 255, false)
        && setQStringSetting(KEY_FIXED_HWTYPE, QStringLiteral("KLQ8-ETH"), false)
        && setUint8Setting(KEY_FIXED_HWREVISION, 2, 255, true);
}

// The unit of settings version 5 started, the machine idle with its endpoint, the tool's
// image prepared; false, with the benchmark skipped, when any of it fails.
bool startSession(benchmark::State &state, QTemporaryDir &dir, benchunit::SimUnit &unit, Session &s)
{
    if (!dir.isValid() || !unit.start({"--address", unitAddress, "--settings-version", "5"})) {
        state.SkipWithError("the simulated unit does not start");
        return false;
    }
    s.machine.start();
    if (!benchunit::waitFor([&] { return s.idle->active() && s.session.klnBp; }, 5000)
        || !prepareImage(dir.filePath(QStringLiteral("tool.kls")))) {
        state.SkipWithError("no endpoint or no settings image");
        return false;
    }
    return true;
}

void BM_SettingsRead(benchmark::State &state)
{
    QTemporaryDir dir;
    benchunit::SimUnit unit;
    Session s;
    if (!startSession(state, dir, unit, s))
        return;

    QElapsedTimer clock;
    clock.start();
    qint64 handlerStart = 0;
    qint64 toolNs = 0;
    int answers = 0;
    // Around the state's handler: the first slot is connected before the state's, the
    // second after it, on each entry.
    QObject::connect(s.session.klnBp, &KlnBp::sigSettingsDataRcvd,
                     [&](uint8_t *) { handlerStart = clock.nsecsElapsed(); });
    qint64 postedAt = 0;
    QMetaObject::Connection after;
    QObject::connect(s.edit, &QState::entered, [&] {
        toolNs += clock.nsecsElapsed() - postedAt;
        after = QObject::connect(s.session.klnBp, &KlnBp::sigSettingsDataRcvd, [&](uint8_t *data) {
            // Only the read's answers; the status answer after it is not part of the read.
            if (klcpGetType(data) != TP_SETTINGS)
                return;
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
        s.machine.postTarnEvent(NoSwUpdate, false, unitAddress);
        const bool read = benchunit::waitFor([&] { return s.edit->settingsRead(); }, 10000);
        const qint64 total = clock.nsecsElapsed() - start;
        state.PauseTiming();
        totalMs += total / 1e6;
        toolMs += toolNs / 1e6;
        if (!read || answers != 21)
            error = QStringLiteral("the read did not complete: %1 answers").arg(answers);
        s.machine.postTarnEvent(StartNewDiscover, false, unitAddress);
        benchunit::waitFor([&] { return s.idle->active(); }, 5000);
        // Connected anew after the next entry, behind the state's own handler.
        QObject::disconnect(after);
        QThread::msleep(20); // the exit's stop command and the last status answer settle
        QCoreApplication::processEvents();
        unit.drain();
        state.ResumeTiming();
        if (!error.isEmpty()) {
            state.SkipWithError(error.toLocal8Bit().constData());
            return;
        }
    }
    const double reads = double(state.iterations());
    state.counters["tool_ms"] = toolMs / reads;
    state.counters["wait_ms"] = (totalMs - toolMs) / reads;
    state.counters["requests"] = 21;
}

// The frames of nine settings groups, built from the store.
QList<QByteArray> nineGroups()
{
    return {settingsframes::system(),        settingsframes::ethernet(),  settingsframes::server(),
            settingsframes::gprs(),          settingsframes::gsm(),       settingsframes::callList(0, 0, 3),
            settingsframes::ioChannel(0),    settingsframes::sysInputs(), settingsframes::modem()};
}

void BM_ProgramNineGroups(benchmark::State &state)
{
    QTemporaryDir dir;
    benchunit::SimUnit unit;
    Session s;
    if (!startSession(state, dir, unit, s))
        return;
    s.machine.postTarnEvent(NoSwUpdate, false, unitAddress);
    if (!benchunit::waitFor([&] { return s.edit->settingsRead() && !s.edit->waitingForReply(); }, 10000)) {
        state.SkipWithError("the settings read did not complete");
        return;
    }
    s.edit->stopGetStatus();
    int frames = 0;
    QObject::connect(s.session.klnBp, &KlnBp::sigResponseRcvd, [&](uint8_t *) { ++frames; });
    QString error;
    for (auto _ : state) {
        state.PauseTiming();
        for (const QByteArray &frame : nineGroups())
            s.edit->sendMessage(reinterpret_cast<const uint8_t *>(frame.constData()), frame.size(), false);
        frames = 0;
        state.ResumeTiming();
        const bool started = s.edit->startProgramSettings();
        const bool done = started && benchunit::waitFor([&] { return !s.edit->programmingUnderWay(); }, 10000);
        if (!done || s.edit->programResultFlag() != 1 || frames != 11) {
            error = QStringLiteral("the programming did not succeed: %1 frames taken").arg(frames);
            state.SkipWithError(error.toLocal8Bit().constData());
            return;
        }
    }
    state.counters["frames"] = 11;
}

} // namespace

BENCHMARK(BM_SettingsRead)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_ProgramNineGroups)->Unit(benchmark::kMillisecond)->Iterations(50);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir logFolder;
    if (!logFolder.isValid()) {
        fprintf(stderr, "bench_editsession: no folder for the log file\n");
        return 1;
    }
    // As the program does: the log file in its folder, every debug trace on.
    static LogFile logFile(logFolder.path());
    dbsPrintMask = 0;
    TarnConfig::setBroadcastAddress(QStringLiteral("127.77.0.255"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
