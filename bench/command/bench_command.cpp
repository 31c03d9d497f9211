// The command routes of Tarn's local HTTP server (POST /debug/cliCommand and POST
// /setOutput): each is answered once the unit answered the command. The unit is a fake
// editing session on the server's thread that answers every command unitAnswerMs after it
// was queued (a unit on the LAN answers in about 1.5 ms). Each iteration is one answered
// command over one keep-alive connection, as a script sends them one after another; the
// counters give the median and the 99th percentile of the latency from the POST to its
// 200. What the route adds to the unit's answer is that latency less unitAnswerMs.
#include "bench/support/keepaliveclient.h"
#include "frame/commandlineoptions.h"
#include "frame/tarnconfig.h"
#include "session/editingsession.h"
#include "session/unitsession.h"
#include "web/tarnhttpsrv.h"

#include <QCoreApplication>
#include <QState>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

namespace {

constexpr int unitAnswerMs = 2;
quint16 g_port = 0;

// Takes every command and has the unit answer it unitAnswerMs later.
class AnsweringEditing : public EditingSession
{
public:
    const SysErrorStatus &rawSysErrors() const override { return sysErrors; }
    const IoChannelStatus *rawIoStatus() const override { return ioStatus; }
    const GsmInfoStatus &rawGsmStatus() const override { return gsmInfo; }
    quint8 programResultFlag() const override { return 0; }
    bool sendCliCommand(const QString &) override { return queue(); }
    bool setOutput(quint8, quint8) override { return queue(); }
    void whenLastCommandDone(const std::function<void(bool reached)> &done) override
    {
        if (answered)
            done(true);
        else
            waiting = done;
    }

    SysErrorStatus sysErrors{};
    IoChannelStatus ioStatus[KLCP_IO_CHANNELS]{};
    GsmInfoStatus gsmInfo{};

private:
    bool queue()
    {
        answered = false;
        unitTimer.setTimerType(Qt::PreciseTimer);
        unitTimer.setSingleShot(true);
        unitTimer.callOnTimeout([this] {
            answered = true;
            if (waiting)
                std::exchange(waiting, nullptr)(true);
        });
        unitTimer.start(unitAnswerMs);
        return true;
    }

    QTimer unitTimer;
    bool answered = true;
    std::function<void(bool)> waiting;
};

class ServerThread : public benchhttp::ServerThread
{
public:
    void run() override
    {
        AnsweringEditing editing;
        QState editingState;
        UnitSession session{CommandLineOptions()};
        session.activeState = &editingState;
        TarnHttpSrv server(&session);
        server.setEditingLookup([&editing]() -> EditingSession * { return &editing; });
        g_port = port = server.isListening() ? server.port() : 0;
        ready.release();
        exec();
    }
};

QByteArray post(const char *target, const QByteArray &body)
{
    return "POST " + QByteArray(target) + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(g_port)
        + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
        + body;
}

void BM_CliCommand(benchmark::State &state)
{
    benchhttp::runKeepAliveRequests(state, g_port, post("/debug/cliCommand", R"({"cliCommand":"status"})"), true);
}
BENCHMARK(BM_CliCommand)->Arg(1)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

void BM_SetOutput(benchmark::State &state)
{
    benchhttp::runKeepAliveRequests(state, g_port, post("/setOutput", R"({"chNr":1,"set":1})"), true);
}
BENCHMARK(BM_SetOutput)->Arg(1)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TarnConfig::setHttpPort(0);
    ServerThread server;
    return benchhttp::runBesideServer(argc, argv, server, "bench_command");
}
