#pragma once
// Whether the unit that answers is still the one whose settings were read. A unit can
// restart under the same address as another settings version or on other hardware, and the
// values read from it, or staged for it, would then be written into a unit they do not fit.
// Its fixed settings tell: what names it (MAC address, serial number) and what shapes its
// settings (settings version, hardware type, kind, revision and modification).
#include "store/dbschema.h"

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

// Whether a GET_SYSTEM reply (validated, unscrambled) says the unit's login flag is clear;
// any other packet, or one that cannot tell, counts as the flag held. Read from the reply
// alone: nothing of it goes into the image.
bool loginFlagClear(const uint8_t *systemReply);

// Every setting a settings frame (validated, unscrambled) carries after prefix bytes (the
// channel, or the call list and its entries), as compared and named, its rows as lookup
// gives them; empty when its pairs cannot be read through.
using RowLookup = const SchemaEntry *(*)(uint16_t key);
Identity values(const uint8_t *frame, unsigned prefix = 0, RowLookup lookup = altSettingsGetEntry);

// The unit selected from the list as it names itself: its MAC address, and its serial number
// when not empty.
Identity ofSelected(const QString &mac, const QString &serial);

// What the unit's MAC address and serial number in a GET_FIXED reply are otherwise than
// those of the unit selected, as changes() says it; empty when they are its own. An empty
// serial is not compared.
QString otherThanSelected(const uint8_t *fixedReply, const QString &mac, const QString &serial);

// The status line of a write refused because the unit answering is not the one read.
QString refusal(const QString &what);

} // namespace unitidentity
