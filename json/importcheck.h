#pragma once
// The check before a settings file is imported into the unit being edited: the file's
// hardware type, software special and settings version must be the unit's. A private copy of
// the file is read with the store itself, as its open image for the time of the check; the
// unit's image is open again afterwards. The file itself is only read.
#include "json/storedsettingscheck.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVector>

// The file named fileName (a name without a folder) in folder, against the unit's image at
// unitImage, which is the open image when the check is called. True when all three agree;
// object receives hwtypeMismatch, specialMismatch and setVersionMismatch and, for each that
// is true, the unit's ("org...") and the file's ("new...") value.
//
// Only a regular file that lies in folder itself, also when its name is resolved through
// symbolic links, is read; anything else is neither opened nor compared: false, and object
// holds only "error" with the reason. A file whose settings are damaged (settingsProblem)
// is compared but refused: false, with "error" beside the comparison (naming the setting
// when a value is at fault). False also when the
// unit's image cannot be opened again.
bool importMismatchCheck(const QString &unitImage, const QString &folder, const QString &fileName,
                         QJsonObject &object);
// The same for a private copy of a file (a path of the caller's own), which the store opens
// as it stands.
bool importCopyMismatchCheck(const QString &unitImage, const QString &copy, QJsonObject &object);

// What the unit's image holds, read before a file's image takes its place: the keys of the
// active schema table it holds a value for, and its numbers.
struct HeldSettings
{
    QVector<quint16> keys;
    HeldNumbers numbers;
    QString serverKeys; // storedServerKeys()
};
// From the open image.
HeldSettings settingsHeld();

// Why the settings of the open image (its indexes built) must not take the place of those
// of an image that holds `held`, or empty: a settings record that fails its check, or one of
// held's keys without a value (either would be programmed into the unit as a blank
// setting), or a value that the same setting could not take in a request body on the unit
// whose channels allow channelKinds (allowedChannelKindsMap of its image) and that holds
// namelessNumbers (namelessNumbersHeld of its image), unless it is one the unit holds and
// the web takes back as it is.
QString settingsProblem(const HeldSettings &held, const QMap<int, QByteArray> &channelKinds,
                        const QMap<quint16, QString> &namelessNumbers);
