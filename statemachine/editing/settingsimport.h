#pragma once
// The pieces of a settings import: the check of the chosen file and the connected unit's
// own identity, which the imported settings must not replace.
#include "json/importcheck.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>

namespace settingsimport {

// Empty when path names a readable regular file of exactly a flash image's size; else why
// it cannot be imported.
QString unusableFile(const QString &path);

// The values that make the unit itself: fixed settings (versions, MAC, serial, hardware,
// software) and the location name, as raw bytes of their schema sizes.
class KeptIdentity
{
public:
    // From the open image.
    static KeptIdentity read();
    // Into the open image, not committed; false when a value was refused.
    bool write() const;
    int size() const { return values.size(); }
    // The kinds each channel's hardware allows on the unit (allowedChannelKindsMap).
    const QMap<int, QByteArray> &channelKinds() const { return kinds; }
    // The numbers the unit holds for call list entries without a name (namelessNumbersHeld).
    const QMap<quint16, QString> &namelessNumbers() const { return numbers; }

private:
    struct Value
    {
        uint16_t key;
        QByteArray bytes;
    };
    QList<Value> values;
    QMap<int, QByteArray> kinds;
    QMap<quint16, QString> numbers;
};

// Makes the image at copy the store's open image, with the unit's identity kept and its
// settings committed; held: what the unit's image holds (settingsHeld). Empty once the
// store works on the copy; else why the copy must not take the place of the unit's image (the
// copy may be open then: the caller opens its own image again).
QString takeOver(const QString &copy, const KeptIdentity &identity, const HeldSettings &held);

} // namespace settingsimport
