#include "debugserver/sharedsettings.h"

#include "frame/ownfolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryFile>

#include <cstdio>

QString sharedSettingsPath()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velkor"), QStringLiteral("Tarn"))
        .fileName();
}

bool writeSharedSettings(const QVariantMap &values)
{
    const QString path = sharedSettingsPath();
    OwnFolder::make(QFileInfo(path).absolutePath());
    QLockFile lock(path + QStringLiteral(".lock")); // the one QSettings takes to write
    if (!lock.lock())
        return false;

    // The file as it is now, copied beside it and changed there with Qt's own writer.
    QTemporaryFile copy(path + QStringLiteral(".XXXXXX"));
    QFile current(path);
    const bool exists = current.exists();
    if (!copy.open() || (exists && (!current.open(QIODevice::ReadOnly) || copy.write(current.readAll()) != current.size())))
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
