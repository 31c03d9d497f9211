#pragma once
// Caps the size of the files this process writes while it lives, as a disk that is full
// there would: a write that would pass the cap takes what fits, the next one nothing
// (EFBIG; the signal that would end the process is ignored meanwhile).
#include <csignal>
#include <sys/resource.h>

namespace tarntest {

class FileSizeCap
{
public:
    explicit FileSizeCap(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit capped = saved;
        capped.rlim_cur = bytes;
        applied = ::setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    ~FileSizeCap() { lift(); }
    FileSizeCap(const FileSizeCap &) = delete;
    FileSizeCap &operator=(const FileSizeCap &) = delete;

    // Whether the cap is in force.
    bool active() const { return applied; }
    // The disk has room again.
    void lift()
    {
        if (lifted)
            return;
        lifted = true;
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }

private:
    struct rlimit saved {};
    void (*oldHandler)(int) = SIG_DFL;
    bool applied = false;
    bool lifted = false;
};

} // namespace tarntest
