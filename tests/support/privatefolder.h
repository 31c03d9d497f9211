#pragma once
// A folder only its user may enter, made with its parents: an XDG runtime folder must be
// one (Qt warns at any other mode), and so must any folder a test hands a program as its
// own.
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace tarntest {

inline bool makePrivateFolder(const QString &path)
{
    return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

} // namespace tarntest
