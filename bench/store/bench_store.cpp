// Store speed: writes until an area is full, DbStoreInit on typical images, the index build.
// The store's console lines are switched off so that the figures are the store's own work.
// The counter "file_writes" is the number of writes (system calls) per operation.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "store/boardflash.h"
#include "store/dbsprint.h"
#include "store/dbstore.h"
#include "store/keyaccess.h"

namespace {

const uint32_t areasOffset = 0xE0000;   // status and settings areas
const uint32_t areasSize = 0x20000;

std::string imageFile()
{
    static std::string path;
    if (path.empty()) {
        char dir[] = "/tmp/bench_store_XXXXXX";
        if (!mkdtemp(dir))
            abort();
        path = std::string(dir) + "/unit.kls";
        static std::string folder = dir;
        atexit([] {
            Board_Flash_Close();
            unlink(imageFile().c_str());
            rmdir(folder.c_str());
        });
    }
    return path;
}

void freshImage()
{
    DbStoreResetForTest();
    dbsPrintMask = 0;
    if (!Board_Flash_Open(imageFile().c_str(), 1))
        abort();
}

std::vector<uint8_t> snapshot()
{
    std::vector<uint8_t> bytes(areasSize);
    Board_Flash_ReadData(areasOffset, bytes.data(), areasSize);
    return bytes;
}

void restore(const std::vector<uint8_t> &bytes)
{
    Board_Flash_WriteData(areasOffset, bytes.data(), areasSize);
}

// Writes every key of the active table with a value derived from round.
void writeAllKeys(int round)
{
    const SchemaEntry *table = altSettingsGetSchemaTable();
    for (uint16_t i = 0; i < altSettingsGetSchemaCount(); ++i) {
        const SchemaEntry &row = table[i];
        if (row.type == FREE || row.key >= 65013)
            continue;
        uint8_t buffer[1024];
        memset(buffer, 0, sizeof buffer);
        if (row.type == SINT || row.type == UINT) {
            uint32_t v = uint32_t(row.key + round);
            memcpy(buffer, &v, row.size);
        } else if (row.type >= STR_12 && row.type <= STR_1020) {
            memset(buffer, 'a' + round % 26, row.size - 1u);
        } else {
            memset(buffer, round, row.size);
        }
        if (row.key == 65002)
            buffer[0] = 5;
        if (setKeyValue(row.key, buffer, row.size) < 0)
            abort();
    }
}

// A full, committed version-5 image: every key holds a value.
void fullCommittedImage()
{
    freshImage();
    writeAllKeys(0);
    DbStoreInit(0);
}

void BM_WritesUntilAreaFull(benchmark::State &state)
{
    const uint16_t key = uint16_t(state.range(0));
    const SchemaEntry *row = altSettingsGetEntry(key);
    int64_t writes = 0;
    int64_t fileWrites = 0;
    for (auto _ : state) {
        state.PauseTiming();
        freshImage();
        DbStoreInit(1);
        row = altSettingsGetEntry(key);
        Board_Flash_SetWriteBudgetForTest(-1);
        state.ResumeTiming();
        for (uint32_t i = 0;; ++i) {
            uint8_t buffer[64] = {0};
            if (row->type == UINT)
                memcpy(buffer, &i, row->size);
            else
                snprintf(reinterpret_cast<char *>(buffer), row->size, "value %u", i);
            if (setKeyValue(key, buffer, row->size) < 0)
                break;
            ++writes;
        }
        fileWrites += Board_Flash_WritesForTest();
    }
    state.SetItemsProcessed(writes);
    state.counters["writes_per_fill"] = double(writes) / double(state.iterations());
    state.counters["file_writes"] = double(fileWrites) / double(writes);
}

// Runs DbStoreInit(0) on the image that prepare leaves, and counts its file writes.
template <typename Prepare>
void timeCommit(benchmark::State &state, Prepare prepare)
{
    int64_t fileWrites = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        Board_Flash_SetWriteBudgetForTest(-1);
        state.ResumeTiming();
        benchmark::DoNotOptimize(DbStoreInit(0));
        fileWrites += Board_Flash_WritesForTest();
    }
    state.counters["file_writes"] = double(fileWrites) / double(state.iterations());
}
BENCHMARK(BM_WritesUntilAreaFull)->Arg(2010)->Arg(1001)->Unit(benchmark::kMillisecond);

void BM_DbStoreInitBlank(benchmark::State &state)
{
    freshImage();
    std::vector<uint8_t> blank = snapshot();
    timeCommit(state, [&blank] { restore(blank); });
}
BENCHMARK(BM_DbStoreInitBlank)->Unit(benchmark::kMicrosecond);

void BM_DbStoreInitFullVersion5(benchmark::State &state)
{
    fullCommittedImage();
    for (auto _ : state)
        benchmark::DoNotOptimize(DbStoreInit(0));
}
BENCHMARK(BM_DbStoreInitFullVersion5)->Unit(benchmark::kMicrosecond);

void BM_DbStoreInitFullVersion5WithConsole(benchmark::State &state)
{
    fullCommittedImage();
    dbsPrintMask = DBS_PRINT_MASK_DEFAULT;
    // The console lines go to /dev/null, not into the report.
    fflush(stdout);
    int saved = dup(1);
    FILE *null = fopen("/dev/null", "w");
    dup2(fileno(null), 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(DbStoreInit(0));
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    fclose(null);
    dbsPrintMask = 0;
}
BENCHMARK(BM_DbStoreInitFullVersion5WithConsole)->Unit(benchmark::kMicrosecond);

void BM_DbStoreInitOldAndNew(benchmark::State &state)
{
    fullCommittedImage();
    writeAllKeys(1);   // every key: the committed record turns old, a new one is added
    std::vector<uint8_t> pending = snapshot();
    timeCommit(state, [&pending] {
        restore(pending);
        DbStoreInit(1);
    });
}
BENCHMARK(BM_DbStoreInitOldAndNew)->Unit(benchmark::kMicrosecond);

void BM_DbStoreInitNeedsGarbageCollection(benchmark::State &state)
{
    fullCommittedImage();
    writeAllKeys(1);
    PromoteNewValues(DBS_AREA_SETTINGS);   // promoted, but the freed sectors not yet compacted
    std::vector<uint8_t> collectable = snapshot();
    timeCommit(state, [&collectable] {
        restore(collectable);
        DbStoreInit(1);
    });
}
BENCHMARK(BM_DbStoreInitNeedsGarbageCollection)->Unit(benchmark::kMicrosecond);

void BM_BuildIndexFull(benchmark::State &state)
{
    fullCommittedImage();
    for (auto _ : state)
        BuildIndex(DBS_AREA_SETTINGS);
}
BENCHMARK(BM_BuildIndexFull)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
