// Preloaded into a program under test: its first write() to a file whose path contains
// $TARN_HOLD_WRITE creates the file $TARN_HOLD_WRITE_MARK and then never returns, so that a
// test can kill the program in the middle of writing that file. Other writes go through.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" ssize_t write(int fd, const void *data, size_t size)
{
    using Write = ssize_t (*)(int, const void *, size_t);
    static const Write next = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    static const char *const pattern = std::getenv("TARN_HOLD_WRITE");
    if (pattern && *pattern) {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        char target[PATH_MAX];
        const ssize_t length = ::readlink(link, target, sizeof target - 1);
        if (length > 0) {
            target[length] = '\0';
            if (std::strstr(target, pattern)) {
                if (const char *mark = std::getenv("TARN_HOLD_WRITE_MARK")) {
                    const int made = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                    if (made >= 0)
                        ::close(made);
                }
                for (;;)
                    ::pause();
            }
        }
    }
    return next(fd, data, size);
}
