#include "frame/ownfolder.h"

#include "frame/ownfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace OwnFolder {

QString whyForeign(const QString &folder)
{
    struct stat st;
    if (folder.isEmpty() || ::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(folder.isEmpty() ? ENOENT : errno));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("no folder");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("a folder of another user");
    // Whoever may write in it may put a file of theirs there, or a link.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("a folder that others may write in");
    return QString();
}

bool make(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString made;
    for (const QString &part : parts) {
        made += QLatin1Char('/') + part;
        // The umask can take bits away, never add any: 0700 stays the user's alone.
        if (::mkdir(QFile::encodeName(made).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(path).isDir();
}

Temporary::Temporary()
{
    QByteArray name = QFile::encodeName(QDir::tempPath() + QStringLiteral("/Tarn-XXXXXX"));
    if (::mkdtemp(name.data()))
        m_path = QFile::decodeName(name);
    else
        m_error = QString::fromLocal8Bit(std::strerror(errno));
}

Temporary::~Temporary()
{
    if (isValid())
        QDir(m_path).removeRecursively();
}

QString Temporary::filePath(const QString &name) const
{
    return m_path + QLatin1Char('/') + name;
}

QString Temporary::privateCopy(const QString &name, const QByteArray &bytes, QString *why) const
{
    const int error = isValid() ? OwnFile::writeNewPrivate(QFile::encodeName(filePath(name)), bytes) : 0;
    if (isValid() && error == 0)
        return filePath(name);
    *why = QStringLiteral("no private copy in the temporary folder: ") + (isValid() ? qt_error_string(error) : m_error);
    return QString();
}

} // namespace OwnFolder
