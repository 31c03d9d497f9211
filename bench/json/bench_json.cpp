// JSON bridge speed: the status documents of a unit with all eight channels in use (both the
// status-area form and the record form of older firmware), the unit list, and the provider
// list looked up through its cache and read from disk each time, as every request did before.
#include <benchmark/benchmark.h>

#include "frame/logfile.h"
#include "json/providercodes.h"
#include "json/tofromjson.h"
#include "schemas/tables/schematables.h"
#include "settings/channelconversions.h"
#include "settings/factorydefaults.h"
#include "settings/typedsettings.h"
#include "store/boardflash.h"
#include "store/dbschema.h"
#include "store/dbsprint.h"
#include "store/dbstore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <stdlib.h>

namespace {

// The directory is made on the first call and lives until the process's statics are destroyed, so
// the unit's image and the provider file share it and neither outlasts the run.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Aborts when the store refuses the value, so that no benchmark times a unit lacking it.
void setText(quint16 key, const char *text)
{
    if (!setQStringSetting(key, QLatin1String(text), false))
        abort();
}

// A unit of settings version 5 (hardware KLT4-4220: PT100 3-wire inputs 0 to 3 with their
// third wires 4 to 7) with every channel configured and every status key reported.
void openFullUnit()
{
    // The benchmark library calls a benchmark function several times while it looks for an
    // iteration count, and four benchmarks share this unit; the flag makes all calls after the
    // first return at once.
    static bool open = false;
    if (open)
        return;
    open = true;
    uint16_t count = 0;
    const SchemaEntry *table = schemaTableOfVersion(5, &count);
    const QByteArray path = folder().filePath(QStringLiteral("unit.kls")).toUtf8();
    // The schema table is handed over only once the image is open; if either step fails the
    // process ends, so the flag set above never stands for a store that did not open.
    if (!Board_Flash_Open(path.constData(), 1) || altSettingsSetSchemaTable(table, count) != 0)
        abort();
    altSettingsSetSchemaType(5);
    DbStoreInit(0);
    setUint8Setting(65002, 5, 255, false);
    setText(65005, "KLT4-4220");
    setUint8Setting(65007, 6, 255, false);
    DbStoreInit(0);
    setFactorySettings(5, QString(), 0);

    // Indexed by channel. Channel 4 is the third wire of the 3-wire input on channel 0, and
    // channel 5 is the digital contact that the loop below makes the pulse counter.
    const int kinds[IO_CHANNEL_COUNT] = {IOTYPE_PT100_3WIRE,   IOTYPE_PT100_2WIRE,      IOTYPE_ANALOG_4_20MA,
                                         IOTYPE_ANALOG_0_10V,  IOTYPE_PT100_THIRD_WIRE, IOTYPE_DIGITAL_CONTACT,
                                         IOTYPE_DIGITAL_VOLTAGE, IOTYPE_RELAY};
    // Runs after the factory settings, so that the values written here are the ones that stay.
    for (int c = 0; c < IO_CHANNEL_COUNT; ++c) {
        setUint8Setting(ioChannelKey(c, IOCH_IO_TYPE), kinds[c], IOTYPE_RELAY, false);
        setQStringSetting(ioChannelKey(c, 20), QStringLiteral("m3/h"), false);
        setInt32Setting(ioChannelKey(c, IOCH_UNIT_MIN_SCOPE), -5000, INT32_MAX, false);
        setInt32Setting(ioChannelKey(c, IOCH_UNIT_MAX_SCOPE), 120000, INT32_MAX, false);
        setUint16Setting(ioChannelKey(c, IOCH_MIN_SCOPE), 800, 65535, false);
        setUint16Setting(ioChannelKey(c, IOCH_MAX_SCOPE), 4000, 65535, false);
        setInt32Setting(ioChannelKey(c, IOCH_DELTA_T), 250, INT32_MAX, false);
        // Each channel has its status keys in a block of 100: channel 5 uses 1501 to 1505, and its
        // key 1504 gets 11000 + 500 = 11500.
        const int base = 1000 + 100 * c;
        rtsetSetUint8Setting(quint16(base + 1), c, 255, false);
        rtsetSetUint8Setting(quint16(base + 2), c == 5 ? 3 : 0, 255, false);  // one pulse counter
        rtsetSetUint8Setting(quint16(base + 3), c % 4, 255, false);
        rtsetSetUint16Setting(quint16(base + 4), 11000 + 100 * c, 65535, false);
        rtsetSetUint32Setting(quint16(base + 5), 123456, UINT32_MAX, false);
    }
    rtsetSetQStringSetting(6001, QStringLiteral("356938035643809"), false);
    rtsetSetQStringSetting(6002, QStringLiteral("204080123456789"), false);
    rtsetSetQStringSetting(6003, QStringLiteral("EC25EFAR06A03M4G"), false);
    rtsetSetQStringSetting(6004, QStringLiteral("204-08"), false);
    rtsetSetUint8Setting(6005, 23, 255, false);
    rtsetSetUint32Setting(6006, 0x0A01A8C0u, UINT32_MAX, false);
    rtsetSetUint8Setting(6007, 4, 255, false);
    DbStoreInit(0);
}

// A provider list of the size of a real one: about a thousand codes.
QString providerFile()
{
    static QString path;
    if (path.isEmpty()) {
        path = folder().filePath(QStringLiteral("providercode.csv"));
        // The file object goes out of scope at the end of this block, which flushes and closes it
        // before a caller gets the path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            abort();
        // Codes run from 20400 to 21399, so the 20808 that both provider benchmarks look up is the
        // line with i = 408, a hit well inside the list.
        for (int i = 0; i < 1000; ++i)
            file.write(QStringLiteral("Provider %1,%2\n").arg(i).arg(20400 + i).toUtf8());
    }
    return path;
}

// The null pointer means no records are handed in, so the values have to come from the status keys
// that openFullUnit() stored. The setup stands before the loop and is not timed.
void BM_IoStatusFromStatusArea(benchmark::State &state)
{
    openFullUnit();
    ToFromJson json;
    for (auto _ : state)
        benchmark::DoNotOptimize(json.ioStatusToJson(nullptr));
}
BENCHMARK(BM_IoStatusFromStatusArea);

void BM_IoStatusFromRecords(benchmark::State &state)
{
    openFullUnit();
    IoChannelStatus records[IO_CHANNEL_COUNT] = {};
    // Repeats the values of the status keys so that both forms describe the same unit: channel 5
    // becomes 5, 3, 1, 11500. The casts are needed because braces do not allow narrowing from int.
    for (int c = 0; c < IO_CHANNEL_COUNT; ++c)
        records[c] = IoChannelStatus{quint8(c), quint8(c == 5 ? 3 : 0), quint8(c % 4), quint16(11000 + 100 * c), 0, 0, 0};
    ToFromJson json;
    for (auto _ : state)
        benchmark::DoNotOptimize(json.ioStatusToJson(records));
}
BENCHMARK(BM_IoStatusFromRecords);

void BM_ModemStatus(benchmark::State &state)
{
    openFullUnit();
    ToFromJson json;
    for (auto _ : state)
        benchmark::DoNotOptimize(json.gsmStatusToJson(nullptr));
}
BENCHMARK(BM_ModemStatus);

void BM_Counters(benchmark::State &state)
{
    openFullUnit();
    ToFromJson json;
    for (auto _ : state)
        benchmark::DoNotOptimize(json.countersToJson());
}
BENCHMARK(BM_Counters);

// The address passed to dialersToJson() is that of entry 1, so it matches a unit in the lists of
// 16 and 256 but none in the list of one. Entry numbers go into the last part of the IP address as
// they are, which holds up to 255, the last entry of the largest list.
void BM_UnitList(benchmark::State &state)
{
    QVector<UnitListEntry> units;
    for (int i = 0; i < state.range(0); ++i) {
        const QString n = QString::number(i);
        units.append({QStringLiteral("Pumpstation ") + n, QStringLiteral("KLT4-4220"), QStringLiteral("KL00") + n,
                      QStringLiteral("127.0.1.") + n, QStringLiteral("02:00:11:ff:%1:%2").arg(i / 256).arg(i % 256),
                      i % 2 == 0});
    }
    ToFromJson json;
    for (auto _ : state)
        benchmark::DoNotOptimize(json.dialersToJson(units, QStringLiteral("02:00:11:ff:0:1")));
    // Counts units rather than documents, so that the rates of the three list sizes can be
    // compared.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnitList)->Arg(1)->Arg(16)->Arg(256);

void BM_ProviderListReadEachTime(benchmark::State &state)
{
    // Fetched before the loop, so that writing the file is not timed, only reading it and the
    // lookup.
    const QString path = providerFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(readProviderCodes(path).value(QStringLiteral("20808")));
}
BENCHMARK(BM_ProviderListReadEachTime);

void BM_ProviderListCached(benchmark::State &state)
{
    // One cache serves all iterations of a run; built inside the loop, it would start empty each
    // time.
    ProviderCodeCache cache(providerFile(), 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.names().value(QStringLiteral("20808")));
    // Read after the loop: set against the iteration count, it shows how many lookups went to the
    // disk.
    state.counters["file_reads"] = cache.reads();
}
BENCHMARK(BM_ProviderListCached);

} // namespace

int main(int argc, char **argv)
{
    dbsPrintMask = 0;
    QTemporaryDir logFolder;
    if (!logFolder.isValid()) {
        fprintf(stderr, "bench_json: no folder for the log file\n");
        return 1;
    }
    // As the program does: the log file in its folder, every debug trace on.
    static LogFile logFile(logFolder.path());
    // Takes the library's own flags out of argv; whatever is left is unknown and ends the program
    // before anything is measured.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Closes the image while its directory still exists, since folder() removes that only at
    // process exit.
    Board_Flash_Close();
    return 0;
}
