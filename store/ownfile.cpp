#include "store/ownfile.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

int ownFileOpen(const char *path, int flags, mode_t mode, struct stat *st)
{
    // O_NONBLOCK keeps a FIFO at the path from holding the open.
    const int fd = open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    // Another user's file is not written or read as the program's own: that user could
    // read what goes in, or have put there what comes out.
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode) || st->st_nlink != 1 || st->st_uid != geteuid()) {
        close(fd);
        errno = ELOOP;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int ownFileOpenReplacing(const char *path, int flags, mode_t mode, struct stat *st)
{
    int fd = ownFileOpen(path, flags, mode, st);
    if (fd < 0 && ownFileIsForeign(errno) && unlink(path) == 0)
        fd = ownFileOpen(path, flags | O_EXCL, mode, st);
    return fd;
}

int ownFileIsForeign(int error)
{
    return error == ELOOP || error == ENXIO ? 1 : 0;
}
