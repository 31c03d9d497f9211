#pragma once
// The persistent settings store that Tarn and the debug server share (Tarn.conf of the
// organisation and application names): both programs make it theirs through here before
// anything reads or writes it. Another user who could write in it would choose the ports
// the debug server listens on and where it sends the units' lines.
#include <QString>
#include <QStringList>

namespace SettingsStore {

// The store's file, for the names the application was given.
QString filePath();

// The largest store a program reads: a few keys, far below it.
constexpr qint64 maxFileBytes = 1024 * 1024;
// How long a write or a start's sweep waits for the store's lock, which the other program
// holds while it writes (Qt's own writes would wait for it without end).
constexpr int lockWaitMs = 5000;

// Makes the store the user's own: its folder, when it has to be made, the user's alone
// (0700) and the file, when it has to be made, 0600, whatever the umask; a folder or file
// of the user's own that others may write in is narrowed to the user's alone. One that is
// not the user's (another user's, a link, no folder or no regular file, a file past
// maxFileBytes), or one whose way from the home folder down is not the user's alone (or
// passes a link that someone else could have made: FolderWay), is not taken: the run uses
// the defaults and no choice is kept. A store taken is reached through the folder the walk
// checked, held for the run, never by its name again. Whatever stands at the
// name of the store's lock and is no small regular file of the user's own is removed
// unopened. Then what a write broken off by a kill left beside the file goes. Without HOME
// the store is not taken. An error of the system that breaks the check off (too many open
// files, an I/O error) says nothing of whose the store is: it is neither read nor written
// until a write checks it again. Call once, after the names, before the first QSettings.
// The lines for the log (the log may not be open yet): what was narrowed, removed or refused.
QStringList prepare();

// Checks again, before a write, that the store and the way to it from the home folder down
// are still the user's alone, and lead to the folder taken at the start; when not, the
// store is not taken from now on (the run goes on with the defaults, and the log says so).
// An error of the system that breaks the check off (too many open files, an I/O error)
// says nothing of whose the way is: it stops this write alone, and the next write checks
// again (and takes the store, when such an error kept the start from taking it). Why the
// write must not go ahead (for a store not taken before, why it was not), or empty.
QString whyNotTaken();

} // namespace SettingsStore
