// What the JSON fuzz programs share: the six settings groups of the converter and a unit's
// settings image of one settings version (fixed settings, factory defaults, committed).
#pragma once

#include "json/settingstofromjson.h"
#include "schemas/tables/schematables.h"
#include "settings/factorydefaults.h"
#include "settings/typedsettings.h"
#include "store/boardflash.h"
#include "store/dbschema.h"
#include "store/dbstore.h"
#include "store/keyaccess.h"

#include <QByteArray>
#include <QString>

struct JsonGroup {
    const char *name;
    QByteArray (SettingsToFromJson::*write)();
    bool (SettingsToFromJson::*read)(const QByteArray &);
};

const JsonGroup jsonGroups[] = {
    {"fixed", &SettingsToFromJson::setFixedToJsonKeyVal, &SettingsToFromJson::setFixedFromJsonKeyVal},
    {"system", &SettingsToFromJson::setSystemToJsonKeyVal, &SettingsToFromJson::setSystemFromJsonKeyVal},
    {"ethernet", &SettingsToFromJson::setEthernetToJsonKeyVal, &SettingsToFromJson::setEthernetFromJsonKeyVal},
    {"server", &SettingsToFromJson::setServerToJsonKeyVal, &SettingsToFromJson::setServerFromJsonKeyVal},
    {"gprs", &SettingsToFromJson::setGprsToJsonKeyVal, &SettingsToFromJson::setGprsFromJsonKeyVal},
    {"gsm", &SettingsToFromJson::setGsmToJsonKeyVal, &SettingsToFromJson::setGsmFromJsonKeyVal},
};
const unsigned jsonGroupCount = sizeof jsonGroups / sizeof jsonGroups[0];

// Input byte 0 of the fuzz target: the reader, the settings version and the permission to edit
// the fixed settings.
inline uint8_t jsonConditionByte(unsigned group, int version, bool allowFixed)
{
    return static_cast<uint8_t>(group | (static_cast<unsigned>(version - 1) << 3) | (allowFixed ? 0x40u : 0u));
}
inline unsigned jsonConditionGroup(uint8_t byte) { return (byte & 7u) % jsonGroupCount; }
inline int jsonConditionVersion(uint8_t byte) { return static_cast<int>((byte >> 3) & 7u) % 5 + 1; }
inline bool jsonConditionAllowFixed(uint8_t byte) { return (byte & 0x40u) != 0; }

inline void installSchemaOfVersion(int version)
{
    uint16_t count = 0;
    altSettingsSetSchemaTable(schemaTableOfVersion(version, &count), count);
    altSettingsSetSchemaType(version);
}

// Creates the image at path as a unit of the version; false when the image cannot be made.
inline bool makeUnitImage(const char *path, int version)
{
    if (Board_Flash_Open(path, 1) != 1)
        return false;
    installSchemaOfVersion(version);
    DbStoreInit(0);
    uint8_t settingsVersion = static_cast<uint8_t>(version);
    uint8_t mac[6] = {0x02, 0x00, 0x11, 0xff, 0xd0, 0x0a};
    setKeyValue(65002, &settingsVersion, 1);
    setKeyValue(65003, mac, 6);
    setQStringSetting(65004, QStringLiteral("KL0012345"), false);
    setQStringSetting(65005, QStringLiteral("KLT4-4220"), false);
    setUint8Setting(65007, 6, 255, false);
    DbStoreInit(0);
    return setFactorySettings(static_cast<uint8_t>(version), QString(), 0);
}
