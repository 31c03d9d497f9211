#pragma once
// The settings files (".kls") that the web application exports and imports. Their names
// come from a request body, so a name is only ever a plain file name in one folder of the
// tool's own: the export folder, "export" in the application-data folder. An export never
// replaces or follows what is there; an import is read from a regular file of at most one
// settings image, opened read-only, and is never created or changed.
#include <QByteArray>
#include <QString>

#include <optional>

namespace SettingsFiles {

// The size of a settings image.
constexpr qint64 maxFileBytes = 1024 * 1024;

// The export folder of the application-data folder; empty without one.
QString folder(const QString &applDataDir);
// Creates the folder when it is missing; false when it cannot, or when what stands there is
// no folder of the user's own.
bool makeFolder(const QString &folder);
// Why what stands at folder is no folder of the user's own (a symbolic link, no folder, a
// folder of another user); empty when it is one or when nothing stands there.
QString foreignFolder(const QString &folder);

// A plain file name that ends in ".kls".
bool isSettingsFileName(const QString &name);

// Copies the image file into folder as name, a file the user alone may read; the name
// holds the whole copy or nothing, even after a kill. False, with why, when the image cannot
// be read or is larger than an image, when name is no settings file name or is taken (then
// nameRefused is set), or when the copy cannot be written (a full or read-only folder);
// nothing is left under the name then.
bool exportImage(const QString &image, const QString &folder, const QString &name, QString *why, bool *nameRefused);

// The bytes of folder/name, or none, with why; missing is set when no file of that name is
// there (else what stands there cannot be imported: no regular file, larger than an image,
// unreadable).
std::optional<QByteArray> readImport(const QString &folder, const QString &name, QString *why, bool *missing);

} // namespace SettingsFiles
