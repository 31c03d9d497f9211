#pragma once
// Who a file's or folder's access ACL lets write, besides its owner: read from the extended
// attribute the kernel keeps it in (system.posix_acl_access), whose form the kernel's
// headers give: a version (2), then entries of a tag, permission bits and an id, each
// little-endian.
#include <QByteArray>
#include <QVector>

#include <sys/stat.h>
#include <sys/types.h>

namespace AccessAcl {

struct Writers
{
    QVector<uid_t> users;  // the users named in it
    QVector<gid_t> groups; // the owning group and the groups named in it
};

// The ACL's bytes, of what fd is (a descriptor of any kind, O_PATH too; st describes it):
// empty when it has none or its file system keeps none. *error is set when it cannot be
// read (an error of the system).
QByteArray read(int fd, const struct stat &st, int *error);
// The same for what stands at path, not followed.
QByteArray read(const QByteArray &path, int *error);

// Who the ACL lets write through its mask (owningGroup: the file's group, which its entry
// for the owning group stands for). False when the bytes are no ACL of that form.
bool writers(const QByteArray &acl, gid_t owningGroup, Writers *writers);

} // namespace AccessAcl
