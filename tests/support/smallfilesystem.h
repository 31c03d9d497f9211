#pragma once
// A program's folder on a small file system of its own (1 MiB of tmpfs that only its owner
// may write), mounted in a private mount namespace: a folder that fills at once. Needs root
// and `unshare --mount`.
#include <QString>
#include <QStringList>

namespace tarntest {

// Whether such a file system can be mounted at folder here (in a namespace that ends at once).
bool canMountSmallFileSystem(const QString &folder);

// The arguments of "unshare" that run program with arguments with such a file system at
// folder. The program's view of folder is then /proc/<its pid>/root + folder.
QStringList onSmallFileSystem(const QString &folder, const QString &program, const QStringList &arguments = {});

// Takes every byte the file system at folder has left, in a file "filler" there; true when
// nothing is left.
bool fillFileSystem(const QString &folder);
// Gives the room back.
bool makeRoom(const QString &folder);

} // namespace tarntest
