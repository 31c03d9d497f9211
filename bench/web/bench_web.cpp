// The local HTTP server of Tarn answering the web application's most frequent reads on
// 127.0.0.1: a settings group (GET /settings/system) and the unit's status (GET
// /status/ioChannels), each over 1, 8 and 64 keep-alive connections with one request in
// flight per connection. Each iteration is one answered request; the counters give the
// median and the 99th percentile of the latency (targets: p99 below 2 ms at 8 connections,
// below 15 ms at 64). The program's own log handler is installed with its filter rules, so
// every request's traces go to a log file as they do for the user. The server runs with a
// unit session, the unit's settings image and an editing session on its own thread with
// its own event loop; the client is plain sockets in the benchmark thread.
#include "bench/support/keepaliveclient.h"
#include "frame/logfile.h"
#include "frame/tarnconfig.h"
#include "schemas/tables/schematables.h"
#include "session/editingsession.h"
#include "session/unitsession.h"
#include "settings/factorydefaults.h"
#include "settings/typedsettings.h"
#include "store/boardflash.h"
#include "store/dbschema.h"
#include "store/dbsprint.h"
#include "store/dbstore.h"
#include "web/tarnhttpsrv.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>


namespace {

quint16 g_port = 0;

class BenchEditing : public EditingSession
{
public:
    const SysErrorStatus &rawSysErrors() const override { return sysErrors; }
    const IoChannelStatus *rawIoStatus() const override { return ioStatus; }
    const GsmInfoStatus &rawGsmStatus() const override { return gsmInfo; }
    quint8 programResultFlag() const override { return 0; }

    SysErrorStatus sysErrors{};
    IoChannelStatus ioStatus[KLCP_IO_CHANNELS]{};
    GsmInfoStatus gsmInfo{};
};

// A unit of settings version 5 with its factory settings and the status of all channels.
bool openUnit(const QString &folder)
{
    uint16_t count = 0;
    const SchemaEntry *table = schemaTableOfVersion(5, &count);
    const QByteArray path = (folder + QStringLiteral("/unit.kls")).toUtf8();
    if (!Board_Flash_Open(path.constData(), 1) || altSettingsSetSchemaTable(table, count) != 0)
        return false;
    altSettingsSetSchemaType(5);
    DbStoreInit(0);
    setUint8Setting(65002, 5, 255, false);
    setQStringSetting(65005, QStringLiteral("KLT4-4220"), false);
    setUint8Setting(65007, 6, 255, false);
    DbStoreInit(0);
    if (!setFactorySettings(5, QString(), 0))
        return false;
    for (int c = 0; c < int(KLCP_IO_CHANNELS); ++c) {
        const int base = 1000 + 100 * c;
        rtsetSetUint8Setting(quint16(base + 1), c, 255, false);
        rtsetSetUint8Setting(quint16(base + 3), c % 4, 255, false);
        rtsetSetUint16Setting(quint16(base + 4), 11000 + 100 * c, 65535, false);
        rtsetSetUint32Setting(quint16(base + 5), 123456, UINT32_MAX, false);
    }
    DbStoreInit(0);
    return true;
}

class ServerThread : public benchhttp::ServerThread
{
public:
    void run() override
    {
        QTemporaryDir folder;
        BenchEditing editing;
        if (folder.isValid() && openUnit(folder.path())) {
            UnitSession session{CommandLineOptions()};
            session.klSwVersion = 10220;
            TarnHttpSrv server(&session);
            server.setEditingLookup([&editing]() -> EditingSession * { return &editing; });
            g_port = port = server.isListening() ? server.port() : 0;
            ready.release();
            exec();
            return;
        }
        ready.release();
    }
};

QByteArray requestFor(const char *target)
{
    return "GET " + QByteArray(target) + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(g_port)
        + "\r\nAccept: application/json\r\n\r\n";
}

void runGets(benchmark::State &state, const char *target)
{
    benchhttp::runKeepAliveRequests(state, g_port, requestFor(target), true);
}

void BM_GetSettingsGroup(benchmark::State &state)
{
    runGets(state, "/settings/system");
}
BENCHMARK(BM_GetSettingsGroup)->Arg(1)->Arg(8)->Arg(64)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

void BM_GetUnitStatus(benchmark::State &state)
{
    runGets(state, "/status/ioChannels");
}
BENCHMARK(BM_GetUnitStatus)->Arg(1)->Arg(8)->Arg(64)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir logFolder;
    if (!logFolder.isValid()) {
        fprintf(stderr, "bench_web: no folder for the log file\n");
        return 1;
    }
    // As the program does: the log file in its folder, every debug trace on.
    static LogFile logFile(logFolder.path());
    dbsPrintMask = 0;
    TarnConfig::setHttpPort(0);
    ServerThread server;
    return benchhttp::runBesideServer(argc, argv, server, "bench_web");
}
