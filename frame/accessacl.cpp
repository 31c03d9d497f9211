/*
 * Fetches the raw access ACL of an open descriptor or of a path, and decodes such bytes into the
 * users and groups that may write. Both reads hand their result and errno to taken(), which
 * separates "no ACL" from a real error. Decoding makes no system call, so the caller carries the
 * bytes from a read to writers(). An empty result must be sorted out before that, since writers()
 * answers false to it as it does to malformed bytes.
 */
#include "frame/accessacl.h"

#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace AccessAcl {

namespace {

const char attribute[] = "system.posix_acl_access";
constexpr int maxBytes = 64 * 1024; // the most an extended attribute holds

constexpr quint32 version = 2;
constexpr int headerBytes = 4;
constexpr int entryBytes = 8; // tag (16 bits), permissions (16 bits), id (32 bits)

enum Tag : quint16 { UserObj = 0x01, User = 0x02, GroupObj = 0x04, Group = 0x08, Mask = 0x10, Other = 0x20 };
constexpr quint16 writeBit = 0x02;

// What a read gave: the bytes, none when there is no ACL, or the error.
QByteArray taken(QByteArray *bytes, ssize_t length, int readError, int *error)
{
    if (length >= 0) {
        bytes->truncate(int(length));
        return *bytes;
    }
    // A missing attribute and a file system without ACLs count as "no ACL": the bytes are empty
    // and *error keeps its value, so the caller sets it to 0 beforehand.
    if (readError != ENODATA && readError != EOPNOTSUPP)
        *error = readError;
    return QByteArray();
}

} // namespace

QByteArray read(int fd, const struct stat &st, int *error)
{
    // Sized for the largest value an attribute can have, so one call is enough and no size has to
    // be asked first, which could change in between.
    QByteArray bytes(maxBytes, '\0');
    ssize_t length = ::fgetxattr(fd, attribute, bytes.data(), size_t(bytes.size()));
    int readError = errno;
    if (length < 0 && readError == EBADF) {
        // An O_PATH descriptor takes no fgetxattr: what it stands for is reached through
        // /proc, or without /proc, for a folder, opened again for reading.
        const QByteArray throughProc = "/proc/self/fd/" + QByteArray::number(fd);
        length = ::getxattr(throughProc.constData(), attribute, bytes.data(), size_t(bytes.size()));
        readError = errno;
        // "." is looked up relative to fd, so the same folder is reached even if its path was
        // renamed. If this fails too, the ENOENT from /proc stays in readError and is reported.
        const int folder = length < 0 && readError == ENOENT && S_ISDIR(st.st_mode)
            ? ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
            : -1;
        if (folder >= 0) {
            length = ::fgetxattr(folder, attribute, bytes.data(), size_t(bytes.size()));
            readError = errno;
            ::close(folder);
        }
    }
    return taken(&bytes, length, readError, error);
}

QByteArray read(const QByteArray &path, int *error)
{
    QByteArray bytes(maxBytes, '\0');
    const ssize_t length = ::lgetxattr(path.constData(), attribute, bytes.data(), size_t(bytes.size()));
    return taken(&bytes, length, errno, error);
}

bool writers(const QByteArray &acl, gid_t owningGroup, Writers *writers)
{
    // The bytes after the header must make whole entries: 28 bytes hold (28 - 4) / 8 = 3. A bare
    // header passes, with no entries and so no writers.
    if (acl.size() < headerBytes || (acl.size() - headerBytes) % entryBytes != 0
        || qFromLittleEndian<quint32>(acl.constData()) != version)
        return false;
    struct Entry
    {
        quint16 tag;
        quint16 permissions;
        quint32 id;
    };
    // Entries are collected before they are judged, because the mask may stand after entries that
    // it bounds.
    QVector<Entry> entries;
    quint16 mask = 0x07; // without a mask entry, nothing bounds the others
    for (int at = headerBytes; at < acl.size(); at += entryBytes) {
        const Entry entry{qFromLittleEndian<quint16>(acl.constData() + at),
                          qFromLittleEndian<quint16>(acl.constData() + at + 2),
                          qFromLittleEndian<quint32>(acl.constData() + at + 4)};
        if (entry.tag == Mask)
            mask = entry.permissions;
        else if (entry.tag != UserObj && entry.tag != User && entry.tag != GroupObj && entry.tag != Group
                 && entry.tag != Other)
            return false;
        entries.append(entry);
    }
    *writers = Writers();
    for (const Entry &entry : qAsConst(entries)) {
        // Permissions 6 (read, write) under mask 5 give 6 & 5 & 2 = 0, so no write; under mask 7
        // they give 2. UserObj and Other entries add to neither list.
        if (!(entry.permissions & mask & writeBit))
            continue;
        if (entry.tag == User)
            writers->users.append(uid_t(entry.id));
        else if (entry.tag == GroupObj)
            writers->groups.append(owningGroup);
        else if (entry.tag == Group)
            writers->groups.append(gid_t(entry.id));
    }
    return true;
}

} // namespace AccessAcl
