#pragma once
// A folder of copies that grows with each event (a copy of a log at each selection of a
// unit, say) must not fill the disk: its files together keep within a cap, the oldest go
// first. Only regular files of the user's own are counted and removed; a link, a folder,
// another user's file or anything else in it is left alone, and no link is followed.
#include <QString>
#include <QtGlobal>

namespace ArchiveFolder {

struct Trim
{
    int removed = 0;    // files removed
    int failed = 0;     // files that should have gone and could not be removed
    qint64 kept = 0;    // bytes of the regular files left
};

// Removes the oldest regular files of the user's own in folder (by their time of last
// change) until the rest take at most maxBytes together.
Trim keepNewest(const QString &folder, qint64 maxBytes);

} // namespace ArchiveFolder
