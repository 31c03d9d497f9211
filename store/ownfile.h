// Files the program writes for itself (its logs, a unit's settings image): a link at such a
// path is never followed, nor is a file that has another name too written, copied or
// emptied. Plain POSIX descriptors, so the store and the Qt side open them the same way.
#ifndef TARN_STORE_OWNFILE_H
#define TARN_STORE_OWNFILE_H

#include <sys/stat.h>
#include <sys/types.h>

// Opens path (O_NOFOLLOW and O_CLOEXEC added; mode for a file it creates); the open file
// must be a regular file of the effective user with no other name. -1 otherwise, errno
// ELOOP when something else stands at the path. flags never hold O_TRUNC, which would
// empty a file with another name before it is looked at: the caller empties the file it got.
int ownFileOpen(const char *path, int flags, mode_t mode, struct stat *st);

// The same, but whatever else stands at the path is removed first (a link goes, never what
// it points at) and the file is created anew. flags should hold O_CREAT.
int ownFileOpenReplacing(const char *path, int flags, mode_t mode, struct stat *st);

// 1 when ownFileOpen() failed with this errno because something other than a file of the
// program's own stands at the path: a link, a socket or FIFO, a file with another name too
// or of another user.
int ownFileIsForeign(int error);

#endif
