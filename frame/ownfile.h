#pragma once
// Files a program writes for itself in its folders (logs, traces): a link at such a path is
// never followed, nor is a file that has another name too written, copied or emptied.
// Plain POSIX descriptors, so a caller can keep one open and write each line with one call.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <sys/stat.h>

namespace OwnFile {

// Opens path (O_NOFOLLOW and O_CLOEXEC added, a new file 0644, as ownFileOpen() of
// store/ownfile.h); the open file must be a regular file of the user's own with no other
// name. -1 otherwise, errno ELOOP when something else stands at the path.
int open(const QByteArray &path, int flags, struct stat *st);

// The same, but whatever else stands at the path is removed first (a link goes, never what
// it points at) and the file is created anew. flags should hold O_CREAT.
int openReplacing(const QByteArray &path, int flags, struct stat *st);

// Writes all bytes, going on after interruptions; false when the file took less.
bool writeAll(int fd, const char *data, size_t size);

// Appends all bytes or none (fd open for appending): what a full file system took of them
// is cut off again, so a line is never left torn. False, with errno, when none stay.
bool appendWhole(int fd, const char *data, size_t size);

// Puts bytes into a new file at path that only the user may read and write, whatever the
// umask (for files that hold a unit's settings). What already stands at the path, a link
// above all, is left as it is (EEXIST). The file is written and synced beside the path, as
// replaceWhole does, and only then takes the name: the path holds the whole file or nothing,
// also after a kill or a power cut. 0 when the file holds them all; else the errno, and no
// file is left behind.
int writeNewPrivate(const QByteArray &path, const QByteArray &bytes);

// Puts bytes into the file at path as a file of the program's own: whatever else stands
// there (a link, a file with another name too) is removed first, never what it points at or
// shares its data with, and a file of the program's own is emptied. A new file gets 0644.
// 0 when the file holds them all; else the errno, and no file is left at the path.
int writeReplacing(const QByteArray &path, const QByteArray &bytes);

// Copies the newest bytes of `from` (size bytes long), at most limit, to `to`, starting at
// the beginning of a line. The number copied, or -1.
qint64 copyNewest(int from, qint64 size, qint64 limit, int to);

// Puts a new file at path that holds the newest bytes of `from` (size bytes long), at most
// limit, from the beginning of a line; it is written beside it as path + ".new" and then
// takes the name. Its descriptor, open for appending, or -1 when that failed (path is
// unchanged then). `from` stays open.
int replaceWithNewest(const QByteArray &path, int from, qint64 size, qint64 limit, struct stat *st);

// Puts a new file that holds contents at path: it is written beside it under a name of its
// own (path.<hex>.new) and then takes the name, so whatever stood at the path (a link, a
// second name of another file) is replaced, never written through. False, with errno, when
// that failed; path is unchanged then and nothing is left beside it.
bool replaceWhole(const QByteArray &path, const QByteArray &contents);

// True when a file name (without its folder) is one that replaceWhole writes under.
bool isReplacingName(const QByteArray &name);
// The name of the file such a name was written for ("KL.bin" of "KL.bin.1f.new"); empty
// when it is none.
QByteArray replacedName(const QByteArray &name);

// Removes what a replaceWhole broken off by a kill or a crash left in folder: regular files
// of the user's own with no other name, named as isReplacingName says. Nothing is followed:
// not a link at the folder's path, nor one at such a name. The number removed, or -1 with
// *whyNot set when folder is not the user's alone (another user's, or one others may write
// in, where a name need not be the user's doing) or cannot be read (errno ENOENT: none).
int removeReplacingLeftovers(const QByteArray &folder, QString *whyNot);
// The same, for a folder that is not the program's own: only what was written for one of
// these names.
int removeReplacingLeftoversOf(const QByteArray &folder, const QList<QByteArray> &names, QString *whyNot);
// The same, for a folder of the user's that Tarn writes files of one kind in (exports): only
// what was written for a name that ends in suffix.
int removeReplacingLeftoversEndingIn(const QByteArray &folder, const QByteArray &suffix, QString *whyNot);

enum class Backup {
    NoFile, // nothing to copy: no file, or no regular file of the program's own at the path
    Copied, // the newest bytes, at most the limit, are in the backup file
    Failed, // the backup file could not be made or written; none is left behind
};
// Copies the file at path into backupPath, a new file that must not exist yet: its newest
// bytes, at most limit, from the beginning of a line.
Backup backUp(const QByteArray &path, const QByteArray &backupPath, qint64 limit);

} // namespace OwnFile
