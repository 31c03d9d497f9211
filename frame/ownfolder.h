#pragma once
// Folders a program keeps files of the user's own in (settings files, the single-instance
// marker): made for the user alone whatever the umask, and trusted only while nobody else
// can put or replace anything in them.
#include <QByteArray>
#include <QString>

#include <sys/stat.h>

namespace OwnFolder {

// Whether someone but the user (or root) may write in a file or folder: everyone may, its
// group may and that group is not the user's private one (the user's primary group, named
// as the user, that no other account has as a member or as its primary group; umask 002
// gives every folder such a group), or its access ACL lets another user, or a group that is
// not the user's private one, write.
struct OthersWrite
{
    bool may = false;
    int error = 0; // whether they may could not be told for an error of the system (errno), which may pass
    QString why;   // why not, when error is set
};
// fd: a descriptor of it of any kind (O_PATH too), which st describes.
OthersWrite othersMayWrite(int fd, const struct stat &st);

// Why what fd is (st describes it) is no folder that the user owns and only the user can
// write in (a symbolic link, no folder, a folder of another user or one that others may
// write in); empty when it is one. *error is set when that could not be told (an error of
// the system, which may pass), and the text then says so.
QString whyForeign(int fd, const struct stat &st, int *error);

// The same for what stands at folder (not followed), or why nothing is there.
QString whyForeign(const QString &folder);

// Makes the folder and every missing folder above it, each for the user alone (0700).
// Folders that exist already are left as they are. False when one cannot be made.
bool make(const QString &folder);

// A new folder of the user's alone in the temporary folder ("Tarn-settings-XXXXXX"), for copies that
// hold a unit's settings: made 0700 from the start (QTemporaryDir makes its folder wider
// first and narrows it afterwards), and removed with all in it when this object goes. The
// process holds a shared lock on it meanwhile, so that one a killed program left can be told
// from one in use.
class Temporary
{
public:
    Temporary();
    ~Temporary();
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;

    // Removes the folders of this kind in the temporary folder that nobody holds: folders of
    // the user's own (no link is followed) with the files in them. Returns how many went.
    static int removeStale();

    bool isValid() const { return !m_path.isEmpty(); }
    // Puts bytes into a new file `name` in the folder that only the user may read and write
    // (a settings copy). Its path, or empty with why not (no folder, no room).
    QString privateCopy(const QString &name, const QByteArray &bytes, QString *why) const;

private:
    QString filePath(const QString &name) const;

    QString m_path;
    QString m_error;
    int m_lock = -1;
};

} // namespace OwnFolder
