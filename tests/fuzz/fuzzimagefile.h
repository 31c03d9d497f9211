// The image file of a fuzz program.
#pragma once

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

// Creates a new empty file named after name in /dev/shm where it can be written, else in /tmp,
// and puts its path into path; false (with a line on stderr) when none can be made. The store
// writes on most inputs: in memory those writes cost a fraction of what a disk file system's do.
inline bool createFuzzImageFile(char *path, size_t size, const char *name)
{
    const char *folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    snprintf(path, size, "%s/%s-XXXXXX", folder, name);
    const int fd = mkstemp(path);
    if (fd < 0) {
        perror(path);
        return false;
    }
    close(fd);
    return true;
}
