/*
 * Builds the unshare command lines that mount a tmpfs over a folder, and fills or frees such a
 * file system through a single filler file, whose path both operations share.
 */
#include "tests/support/smallfilesystem.h"

#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tarntest {

namespace {

const QString options = QStringLiteral("size=1m,mode=0700");

QString fillerPath(const QString &folder)
{
    return folder + QStringLiteral("/filler");
}

} // namespace

bool canMountSmallFileSystem(const QString &folder)
{
    return QProcess::execute("unshare", {"--mount", "--", "mount", "-t", "tmpfs", "-o", options, "tmpfs", folder}) == 0;
}

QStringList onSmallFileSystem(const QString &folder, const QString &program, const QStringList &arguments)
{
    // The second "sh" is the script's $0, so options is $1 and folder $2. After the shift, "$@" is
    // the program with its arguments, each still one word, and exec runs it in the shell's own
    // process.
    return QStringList{"--mount", "--", "sh", "-c", "mount -t tmpfs -o \"$1\" tmpfs \"$2\" && shift 2 && exec \"$@\"",
                       "sh", options, folder, program}
        + arguments;
}

bool fillFileSystem(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(fillerPath(folder)).constData(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0)
        return false;
    const QByteArray chunk(4096, 'f');
    // Sizes go 4096, 2048 and so on down to 1, so smaller writes take the rest that a larger one
    // no longer fits in.
    for (int size = chunk.size(); size > 0; size /= 2) {
        while (::write(fd, chunk.constData(), size_t(size)) == size) {
        }
    }
    ::close(fd);
    struct statvfs fs;
    return ::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 && fs.f_bavail == 0;
}

bool makeRoom(const QString &folder)
{
    return QFile::remove(fillerPath(folder));
}

} // namespace tarntest
