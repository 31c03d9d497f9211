/*
 * Reads a file in chunks until its end, an error or the limit.
 */
#include "platform/net/procfile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

QByteArray readProcFile(const char *path, int limit)
{
    QByteArray data;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return data;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // With a limit of 5000, a first read of 4096 bytes is kept and a second of 1000 is dropped
        // whole.
        if (data.size() + n > limit)
            break;
        data.append(buffer, static_cast<int>(n));
    }
    ::close(fd);
    return data;
}
