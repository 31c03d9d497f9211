#include "web/settingsfiles.h"

#include "frame/ownfile.h"
#include "frame/ownfolder.h"
#include "json/requestbody.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SettingsFiles {

QString folder(const QString &applDataDir)
{
    return applDataDir.isEmpty() ? QString() : QDir(applDataDir).filePath(QStringLiteral("export"));
}

bool makeFolder(const QString &folder)
{
    // Nothing is made through a link at the folder's place (that name exists already); the
    // check afterwards refuses it.
    return OwnFolder::make(folder) && foreignFolder(folder).isEmpty();
}

QString foreignFolder(const QString &folder)
{
    // A link would lead exports out of the folder and imports in from anywhere, and a file
    // that another user put in it would be imported as the user's own.
    struct stat info {};
    if (folder.isEmpty() || ::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return QString();
    const QString why = OwnFolder::whyForeign(folder);
    return why.isEmpty() ? QString() : QStringLiteral("the export folder is ") + why;
}

bool isSettingsFileName(const QString &name)
{
    return isPlainFileName(name) && name.endsWith(QLatin1String(".kls")) && name.size() > 4;
}

bool exportImage(const QString &image, const QString &folder, const QString &name, QString *why, bool *nameRefused)
{
    *nameRefused = false;
    if (!isSettingsFileName(name)) {
        *nameRefused = true;
        *why = QStringLiteral("no settings file name");
        return false;
    }
    QFile source(image);
    if (image.isEmpty() || !source.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("the unit's settings image cannot be read");
        return false;
    }
    const QByteArray bytes = source.read(maxFileBytes + 1);
    if (bytes.size() > maxFileBytes || source.error() != QFileDevice::NoError) {
        *why = QStringLiteral("the unit's settings image cannot be read whole");
        return false;
    }
    // A new file of the user's alone: an existing file or link of that name stays as it is.
    const int error = OwnFile::writeNewPrivate(QFile::encodeName(QDir(folder).filePath(name)), bytes);
    if (error != 0) {
        *nameRefused = error == EEXIST;
        *why = error == EEXIST ? QStringLiteral("the file exists already")
                               : QStringLiteral("the file cannot be written: ") + qt_error_string(error);
        return false;
    }
    return true;
}

std::optional<QByteArray> readImport(const QString &folder, const QString &name, QString *why, bool *missing)
{
    *missing = false;
    if (!isSettingsFileName(name)) {
        *why = QStringLiteral("no settings file name");
        *missing = true;
        return std::nullopt;
    }
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
    // No link is followed, and a FIFO does not block the open.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        *missing = error == ENOENT || error == ENOTDIR;
        if (*missing)
            *why = QStringLiteral("the file does not exist");
        else if (error == ELOOP)
            *why = QStringLiteral("the name is no regular file");
        else
            *why = QStringLiteral("the file cannot be opened: %1").arg(qt_error_string(error));
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *why = QStringLiteral("the name is no regular file");
        return std::nullopt;
    }
    if (info.st_size > maxFileBytes) {
        ::close(fd);
        *why = QStringLiteral("the file is larger than a settings image");
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *why = QStringLiteral("the file cannot be read");
        return std::nullopt;
    }
    const QByteArray bytes = file.read(maxFileBytes + 1);
    if (bytes.size() > maxFileBytes || file.error() != QFileDevice::NoError) {
        *why = QStringLiteral("the file cannot be read whole");
        return std::nullopt;
    }
    return bytes;
}

} // namespace SettingsFiles
