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

// Makes the store the user's own: its folder, when it has to be made, the user's alone
// (0700) and the file, when it has to be made, 0600, whatever the umask; a folder or file
// of the user's own that others may write in is narrowed to the user's alone. One that is
// not the user's (another user's, a link, no folder or no regular file) is not taken: the
// run uses the defaults and no choice is kept. Then what a write broken off by a kill left
// beside the file goes. Call once, after the names, before the first QSettings. The lines
// for the log (the log may not be open yet): what was narrowed, removed or refused.
QStringList prepare();

} // namespace SettingsStore
