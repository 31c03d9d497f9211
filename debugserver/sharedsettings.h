#pragma once
// Writes into the settings store the debug server shares with Tarn (organisation "Velkor",
// application "Tarn"). Qt keeps a view of the file in each process and, before it writes,
// reads the file again only when its size or time (to the millisecond) changed since; a
// change of the other program in the same millisecond and of the same size is not seen,
// and the next write puts the old value back. So the debug server writes its keys on a
// fresh reading of the file, under the lock Qt takes for its own writes, and moves the
// file's time past that of the file it replaces, so the other program's view sees it.
#include <QString>
#include <QVariantMap>

// The shared store's file.
QString sharedSettingsPath();

// Sets the keys to the values and leaves every other key as the file holds it now. False
// when the file could not be written (nothing is changed then).
bool writeSharedSettings(const QVariantMap &values);
