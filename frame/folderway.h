#pragma once
// The way to a folder that holds files of the user's own (the settings store's), walked from
// the root one name at a time: each name is opened in the folder before it without being
// followed and is checked as it stands, and each symbolic link met is read and walked in its
// turn. What comes back is the folder that was checked, so nothing is looked up by name
// again, and nobody else can have changed the way between the check and the use.
#include <QString>

namespace FolderWay {

struct Reached
{
    int fd = -1;         // the folder, open for use as a starting point only (O_PATH); the caller closes it
    QString why;         // with no folder: "<step of the way>: <why>"
    bool unmade = false; // a folder of the way was missing and could not be made (why says why)
    // The walk was broken off by an error of the system (too many open files, an I/O error),
    // which may pass: why names no fault of the way.
    bool unchecked = false;
};

// Opens folder (top or below it) when only the user or root could have made the way to it:
// - from top down, each folder the way names is the user's and only the user may write in it;
// - each symbolic link met, wherever on the way and however many are chained (at most 40), is
//   the user's or root's, and the folder it stands in and every folder above that, from the
//   root down, are the user's or root's and nobody else may write in them;
// - once a link has been followed, so is every folder passed after it, "..", further links
//   and the folder finally named included.
// A folder the way names and that is not there yet is made for the user alone (0700); a
// link to nothing is refused.
Reached open(const QString &top, const QString &folder);

} // namespace FolderWay
