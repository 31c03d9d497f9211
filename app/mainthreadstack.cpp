// The main thread's stack without /proc (a minimal container or chroot). The C library
// learns where that stack lies only from /proc/self/maps, and fails without it; the web
// view's script engine asks it once for the thread it runs on, the main thread, takes no
// failure into account and scans from there to address 0 at its first garbage collection,
// a crash. So this program's own pthread_getattr_np, which the libraries it loads reach
// before the C library's, answers for the main thread what the C library would: the stack
// ends at the page above the one the program started on, and may grow as far as its limit.
#include <pthread.h>

#include <cerrno>
#include <cstdint>
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

extern "C" void *__libc_stack_end; // where the stack stood when the program started

namespace {

// Taken while the program starts, on the main thread.
const pthread_t mainThread = ::pthread_self();

constexpr size_t stackWithoutLimit = 8 * 1024 * 1024; // the usual limit, when none is set

int mainThreadStack(pthread_attr_t *attr)
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_STACK, &limit) != 0)
        return errno;
    const size_t size = limit.rlim_cur == RLIM_INFINITY ? stackWithoutLimit : size_t(limit.rlim_cur);
    const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t end = (uintptr_t(__libc_stack_end) + page - 1) & ~(page - 1);
    if (::pthread_attr_init(attr) != 0 || end < size)
        return EINVAL;
    return ::pthread_attr_setstack(attr, reinterpret_cast<void *>(end - size), size);
}

} // namespace

extern "C" int pthread_getattr_np(pthread_t thread, pthread_attr_t *attr) noexcept
{
    using GetAttr = int (*)(pthread_t, pthread_attr_t *);
    static const GetAttr system = reinterpret_cast<GetAttr>(::dlsym(RTLD_NEXT, "pthread_getattr_np"));
    const int error = system ? system(thread, attr) : ENOSYS;
    if (error != 0 && ::pthread_equal(thread, mainThread))
        return mainThreadStack(attr);
    return error;
}
