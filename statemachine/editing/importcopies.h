#pragma once
// The temporary copies of settings files that the store works on after an import: "_tarn"
// and a random UUID in the system's temporary folder. The process holds a shared lock on
// each copy of its own for as long as the copy exists, from before the copy bears its name,
// so that a copy left behind by a killed Tarn can be told from one that a running Tarn
// works on (another user's, or a copy of the program under another name).
#include <QString>

namespace importcopies {

// Copies the file to a new locked copy and checks that the copy is whole (size bytes): the
// copy's path, or empty with why, nothing being left behind.
QString make(const QString &from, qint64 size, QString *why);

// Removes the copies in the temporary folder that no running Tarn holds: regular files of
// this user named as a copy is, which nobody holds locked. Returns how many went.
int removeStale();

// Removes every copy this process made that is still there: the program ends, and the
// copies hold a unit's settings. Returns how many went.
int removeOwn();

// "_tarn" and a UUID without braces, as a copy is named; also with ".part", as it is
// named while it is being written.
bool isCopyName(const QString &name);

} // namespace importcopies
