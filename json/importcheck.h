#pragma once
// The check before a settings file is imported into the unit being edited: the file's
// hardware type, software special and settings version must be the unit's. The file is read
// with the store itself, as its open image for the time of the check; the unit's image is
// open again afterwards.
#include <QJsonObject>
#include <QString>

// The file named fileName (a name without a folder) in folder, against the unit's image at
// unitImage, which is the open image when the check is called. True when all three agree;
// object receives hwtypeMismatch, specialMismatch and setVersionMismatch and, for each that
// is true, the unit's ("org...") and the file's ("new...") value.
//
// Only a regular file that lies in folder itself, also when its name is resolved through
// symbolic links, is read; anything else is neither opened nor compared: false, and object
// holds only "error" with the reason. False also when the unit's image cannot be opened
// again.
bool importMismatchCheck(const QString &unitImage, const QString &folder, const QString &fileName,
                         QJsonObject &object);
