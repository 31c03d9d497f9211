#pragma once
// Resident memory of this process, for tests and benchmarks that bound what the server
// holds while clients strain it.
#include <QtGlobal>
#include <cstdio>
#include <unistd.h>

namespace tarntest {

// In bytes; 0 when it cannot be read.
inline qint64 residentBytes()
{
    long pages = 0, resident = 0;
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    const int n = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return n == 2 ? qint64(resident) * ::sysconf(_SC_PAGESIZE) : 0;
}

} // namespace tarntest
