#pragma once
// Whether the unit that answers is still the one whose settings were read. A unit can
// restart under the same address as another settings version or on other hardware, and the
// values read from it, or staged for it, would then be written into a unit they do not fit.
// Its fixed settings tell: what names it (MAC address, serial number) and what shapes its
// settings (settings version, hardware type, kind, revision and modification).
#include <QMap>
#include <QString>

#include <cstdint>

namespace unitidentity {

// One of those settings: its schema name, and its value as compared and named.
struct Value
{
    QString name;
    QString value;
};
using Identity = QMap<uint16_t, Value>;

// What the open image holds of them: the unit as its settings were read.
Identity ofImage();

// What a GET_FIXED reply (validated, unscrambled) holds otherwise than `read`, as
// "settingsVersion 1, now 5"; empty when it is the unit read. A reply that cannot be read
// through, or that lacks one of those settings, counts as another unit.
QString changes(const uint8_t *fixedReply, const Identity &read);

// The login password a system settings frame (a GET_SYSTEM reply or a PUT_SYSTEM, validated
// and unscrambled) carries, empty for none; false when it carries no such setting or cannot
// be read through. A unit can also restart with another password, which staged system
// settings would overwrite with the one read.
bool loginPassword(const uint8_t *systemFrame, QString *password);

} // namespace unitidentity
