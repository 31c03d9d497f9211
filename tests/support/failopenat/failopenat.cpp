// Preloaded into a program under test: every openat() of the name $TARN_FAIL_OPENAT (as
// given, relative to a folder) fails with the error number $TARN_FAIL_OPENAT_ERRNO for as
// long as the file $TARN_FAIL_OPENAT_WHILE exists, as too many open files or an I/O error
// would make it fail. Other calls go through.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

bool failsNow(const char *path)
{
    static const char *const name = std::getenv("TARN_FAIL_OPENAT");
    static const char *const marker = std::getenv("TARN_FAIL_OPENAT_WHILE");
    return name && marker && path && std::strcmp(path, name) == 0 && ::access(marker, F_OK) == 0;
}

int failure()
{
    static const char *const number = std::getenv("TARN_FAIL_OPENAT_ERRNO");
    return number ? std::atoi(number) : EMFILE;
}

} // namespace

extern "C" int openat(int dirfd, const char *path, int flags, ...)
{
    using OpenAt = int (*)(int, const char *, int, ...);
    static const OpenAt next = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, "openat"));
    // The mode is only there for a file that may be created.
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list rest;
        va_start(rest, flags);
        mode = mode_t(va_arg(rest, int));
        va_end(rest);
    }
    if (failsNow(path)) {
        errno = failure();
        return -1;
    }
    return next(dirfd, path, flags, mode);
}
