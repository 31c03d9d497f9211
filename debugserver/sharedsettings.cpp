#include "debugserver/sharedsettings.h"

#include "frame/ownfile.h"
#include "frame/ownfolder.h"
#include "frame/settingsstore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString sharedSettingsPath()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velkor"), QStringLiteral("Tarn"))
        .fileName();
}

namespace {

// The store as it is now, read only as a regular file of the user's own within the store's
// bound (nothing at the path: empty). False when something else stands there.
bool readCurrent(const QString &path, bool *exists, QByteArray *bytes)
{
    struct stat st;
    const int fd = OwnFile::open(QFile::encodeName(path), O_RDONLY, &st);
    *exists = fd >= 0;
    if (fd < 0)
        return errno == ENOENT;
    bool whole = st.st_size <= SettingsStore::maxFileBytes;
    if (whole) {
        bytes->resize(int(st.st_size));
        whole = ::read(fd, bytes->data(), size_t(bytes->size())) == ssize_t(bytes->size());
    }
    ::close(fd);
    return whole;
}

} // namespace

bool writeSharedSettings(const QVariantMap &values)
{
    if (!SettingsStore::whyNotTaken().isEmpty())
        return false;
    const QString path = sharedSettingsPath();
    OwnFolder::make(QFileInfo(path).absolutePath());
    QLockFile lock(path + QStringLiteral(".lock")); // the one QSettings takes to write
    if (!lock.tryLock(SettingsStore::lockWaitMs))
        return false;

    // The file as it is now, copied beside it and changed there with Qt's own writer.
    QTemporaryFile copy(path + QStringLiteral(".XXXXXX"));
    QFile current(path);
    bool exists = false;
    QByteArray bytes;
    if (!readCurrent(path, &exists, &bytes) || !copy.open() || copy.write(bytes) != bytes.size())
        return false;
    copy.close();
    {
        QSettings settings(copy.fileName(), QSettings::IniFormat);
        for (auto value = values.cbegin(); value != values.cend(); ++value)
            settings.setValue(value.key(), value.value());
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return false;
    }

    // A later millisecond than the file it replaces: every view of that file sees a change.
    QFile changed(copy.fileName());
    if (exists) {
        changed.setPermissions(current.permissions());
        const QDateTime before = QFileInfo(path).lastModified();
        if (QFileInfo(changed).lastModified() <= before
            && (!changed.open(QIODevice::ReadWrite)
                || !changed.setFileTime(before.addMSecs(1), QFileDevice::FileModificationTime)))
            return false;
        changed.close();
    }
    if (std::rename(QFile::encodeName(changed.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    copy.setAutoRemove(false); // it is the store now
    return true;
}
