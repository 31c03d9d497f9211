/*
 * Lists a folder once, sorts what it found by age and unlinks from the oldest on until the total
 * fits the cap. Look-ups and removals go through the one open descriptor, so they stay in the same
 * folder even if its path is replaced meanwhile.
 */
#include "frame/archivefolder.h"

#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ArchiveFolder {

namespace {

struct Entry
{
    QByteArray name;
    qint64 size;
    timespec changed;
};

bool older(const Entry &a, const Entry &b)
{
    if (a.changed.tv_sec != b.changed.tv_sec)
        return a.changed.tv_sec < b.changed.tv_sec;
    if (a.changed.tv_nsec != b.changed.tv_nsec)
        return a.changed.tv_nsec < b.changed.tv_nsec;
    // Equal times fall back to the name, so the order does not depend on how the folder is read.
    return a.name < b.name;
}

} // namespace

Trim keepNewest(const QString &folder, qint64 maxBytes)
{
    Trim trim;
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A folder that cannot be opened, or is itself a link, gives the same zeros as an empty one.
    if (dirFd < 0)
        return trim;
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return trim;
    }
    std::vector<Entry> files;
    while (const dirent *e = ::readdir(dir)) {
        struct stat st;
        // Another user's file is that user's: it neither pushes the copies out nor goes.
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
            || st.st_uid != ::geteuid())
            continue;
        files.push_back({QByteArray(e->d_name), qint64(st.st_size), st.st_mtim});
        trim.kept += qint64(st.st_size);
    }
    std::sort(files.begin(), files.end(), older);
    for (const Entry &file : files) {
        // With sizes 50, 40 and 30 from the oldest on and a cap of 80, removing the first brings
        // 120 down to 70 and the loop ends.
        if (trim.kept <= maxBytes)
            break;
        if (::unlinkat(dirFd, file.name.constData(), 0) == 0) {
            ++trim.removed;
            trim.kept -= file.size;
        } else {
            // Its size stays in kept, so newer files go in its place.
            ++trim.failed;
        }
    }
    ::closedir(dir); // closes dirFd too
    return trim;
}

} // namespace ArchiveFolder
