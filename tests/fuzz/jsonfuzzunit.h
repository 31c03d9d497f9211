// What the JSON fuzz programs share: the settings readers of the converter with the writers of
// their documents, the conditions an input chooses, and a unit's settings image of one settings
// version and hardware type (fixed settings, factory defaults, readings of the channels,
// committed).
#pragma once

#include "json/settingstofromjson.h"
#include "schemas/tables/schematables.h"
#include "settings/channelconversions.h"
#include "settings/factorydefaults.h"
#include "settings/typedsettings.h"
#include "store/boardflash.h"
#include "store/dbschema.h"
#include "store/dbstore.h"
#include "store/keyaccess.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>

// The conditions of one input, from its first two bytes:
//   byte 0  bits 0-3 the reader (modulo the count), bits 4-6 the hardware type (modulo the
//           count), bit 7 the permission to edit the fixed settings
//   byte 1  bits 0-2 the settings version 1 to 5 (modulo 5), bits 3-6 the channel 0 to 15
//           (8 to 15 are refused)
struct JsonFuzzConditions {
    unsigned reader;
    unsigned hardware;
    bool allowFixed;
    int version;
    int channel;
};

const int jsonConditionBytes = 2;

struct JsonFuzzHardware {
    const char *hwtype;
    int revision;
};

// PT100 pairs in both encodings, analog inputs, a model without accept times, and a type with
// no channels.
const JsonFuzzHardware jsonFuzzHardware[] = {
    {"KLT4-4220", 6}, {"KLT0440", 5}, {"KLQ4400", 6}, {"KLR2200", 3}, {"VLX1234", 6},
};
const unsigned jsonFuzzHardwareCount = sizeof jsonFuzzHardware / sizeof jsonFuzzHardware[0];

inline const QMap<int, QString> &jsonFuzzTempUnits()
{
    static const QMap<int, QString> units = {{1, QStringLiteral("\u00b0C")}, {2, QStringLiteral("K")}, {3, QStringLiteral("\u00b0F")}};
    return units;
}

struct JsonReader {
    const char *name;
    // The document that shows what the reader stored (body: the accepted body).
    QByteArray (*write)(SettingsToFromJson &, const JsonFuzzConditions &, const QByteArray &body);
    bool (*read)(SettingsToFromJson &, const JsonFuzzConditions &, const QByteArray &body);
    // The reader of that document.
    bool (*readBack)(SettingsToFromJson &, const JsonFuzzConditions &, const QByteArray &document);
    // The document shows some values rounder than the reader takes them: it stores the same
    // values only from its second round on.
    bool settlesInTwoRounds;
    // How many documents there are: one per channel or list (the corpus seeds them all).
    int documents;
};

namespace jsonfuzz {

inline bool readChannel(SettingsToFromJson &json, const JsonFuzzConditions &c, const QByteArray &body)
{
    quint8 partner = 0;
    return json.setIoChannelFromJsonKeyVal(c.channel, body, &partner, jsonFuzzTempUnits());
}

inline bool readDeltaT(SettingsToFromJson &json, const JsonFuzzConditions &c, const QByteArray &body)
{
    return json.setDeltaTFromJsonKeyVal(c.channel, body);
}

inline QByteArray writeChannel(SettingsToFromJson &json, const JsonFuzzConditions &c, const QByteArray &)
{
    return json.setIoChannelToJsonKeyVal(c.channel, jsonFuzzTempUnits());
}

// The list the body names, else the list of the channel condition.
inline QByteArray writeCallList(SettingsToFromJson &json, const JsonFuzzConditions &c, const QByteArray &body)
{
    const QJsonValue listNr = QJsonDocument::fromJson(body).object().value(QStringLiteral("listNr"));
    const int list = listNr.isDouble() ? listNr.toInt() : c.channel;
    return json.setCallListToJsonKeyVal(list >= 0 && list <= 2 ? list : 0);
}

template <QByteArray (SettingsToFromJson::*Write)()>
QByteArray write(SettingsToFromJson &json, const JsonFuzzConditions &, const QByteArray &)
{
    return (json.*Write)();
}

template <bool (SettingsToFromJson::*Read)(const QByteArray &)>
bool read(SettingsToFromJson &json, const JsonFuzzConditions &, const QByteArray &body)
{
    return (json.*Read)(body);
}

} // namespace jsonfuzz

const JsonReader jsonReaders[] = {
    {"fixed", jsonfuzz::write<&SettingsToFromJson::setFixedToJsonKeyVal>, jsonfuzz::read<&SettingsToFromJson::setFixedFromJsonKeyVal>,
     jsonfuzz::read<&SettingsToFromJson::setFixedFromJsonKeyVal>, false, 1},
    {"system", jsonfuzz::write<&SettingsToFromJson::setSystemToJsonKeyVal>, jsonfuzz::read<&SettingsToFromJson::setSystemFromJsonKeyVal>,
     jsonfuzz::read<&SettingsToFromJson::setSystemFromJsonKeyVal>, false, 1},
    {"ethernet", jsonfuzz::write<&SettingsToFromJson::setEthernetToJsonKeyVal>, jsonfuzz::read<&SettingsToFromJson::setEthernetFromJsonKeyVal>,
     jsonfuzz::read<&SettingsToFromJson::setEthernetFromJsonKeyVal>, false, 1},
    {"server", jsonfuzz::write<&SettingsToFromJson::setServerToJsonKeyVal>, jsonfuzz::read<&SettingsToFromJson::setServerFromJsonKeyVal>,
     jsonfuzz::read<&SettingsToFromJson::setServerFromJsonKeyVal>, false, 1},
    {"gprs", jsonfuzz::write<&SettingsToFromJson::setGprsToJsonKeyVal>, jsonfuzz::read<&SettingsToFromJson::setGprsFromJsonKeyVal>,
     jsonfuzz::read<&SettingsToFromJson::setGprsFromJsonKeyVal>, false, 1},
    {"gsm", jsonfuzz::write<&SettingsToFromJson::setGsmToJsonKeyVal>, jsonfuzz::read<&SettingsToFromJson::setGsmFromJsonKeyVal>,
     jsonfuzz::read<&SettingsToFromJson::setGsmFromJsonKeyVal>, false, 1},
    {"sysinputs", jsonfuzz::write<&SettingsToFromJson::setSysInputsToJsonKeyVal>,
     jsonfuzz::read<&SettingsToFromJson::setSysInputsFromJsonKeyVal>, jsonfuzz::read<&SettingsToFromJson::setSysInputsFromJsonKeyVal>, false, 1},
    {"modem", jsonfuzz::write<&SettingsToFromJson::setModemToJsonKeyVal>, jsonfuzz::read<&SettingsToFromJson::setModemFromJsonKeyVal>,
     jsonfuzz::read<&SettingsToFromJson::setModemFromJsonKeyVal>, false, 1},
    {"calllist", jsonfuzz::writeCallList, jsonfuzz::read<&SettingsToFromJson::setCallListFromJsonKeyVal>,
     jsonfuzz::read<&SettingsToFromJson::setCallListFromJsonKeyVal>, false, 3},
    {"channel", jsonfuzz::writeChannel, jsonfuzz::readChannel, jsonfuzz::readChannel, true, IO_CHANNEL_COUNT},
    {"deltat", jsonfuzz::writeChannel, jsonfuzz::readDeltaT, jsonfuzz::readChannel, true, IO_CHANNEL_COUNT},
};
const unsigned jsonReaderCount = sizeof jsonReaders / sizeof jsonReaders[0];

inline JsonFuzzConditions jsonConditions(const uint8_t *bytes)
{
    JsonFuzzConditions c;
    c.reader = (bytes[0] & 0x0Fu) % jsonReaderCount;
    c.hardware = ((bytes[0] >> 4) & 7u) % jsonFuzzHardwareCount;
    c.allowFixed = (bytes[0] & 0x80u) != 0;
    c.version = static_cast<int>(bytes[1] & 7u) % 5 + 1;
    c.channel = static_cast<int>((bytes[1] >> 3) & 0x0Fu);
    return c;
}

inline void encodeJsonConditions(const JsonFuzzConditions &c, uint8_t bytes[jsonConditionBytes])
{
    bytes[0] = static_cast<uint8_t>(c.reader | (c.hardware << 4) | (c.allowFixed ? 0x80u : 0u));
    bytes[1] = static_cast<uint8_t>(static_cast<unsigned>(c.version - 1) | (static_cast<unsigned>(c.channel) << 3));
}

inline void installSchemaOfVersion(int version)
{
    uint16_t count = 0;
    altSettingsSetSchemaTable(schemaTableOfVersion(version, &count), count);
    altSettingsSetSchemaType(version);
}

// Makes the image at path, if open already only the store's two areas (the store writes
// nothing else), erased; false when it cannot be made. Making the whole 1 MiB file anew for
// each of the 25 units took most of a fuzzer's start under ASan.
inline bool eraseUnitImage(const char *path)
{
    if (!Board_Flash_IsOpen())
        return Board_Flash_Open(path, 1) == 1;
    const int first = DBS_AREA_STATUS * DBS_SECTORS_PER_AREA;
    for (int sector = first; sector < first + 2 * DBS_SECTORS_PER_AREA; ++sector) {
        if (Board_Flash_SectorErase(sector) != 1)
            return false;
    }
    return true;
}

// Makes the image at path a unit of the version and hardware type, with a temperature unit
// that changes with the version and a reading on every channel; false when the image cannot
// be made.
inline bool makeUnitImage(const char *path, int version, const JsonFuzzHardware &hardware)
{
    if (!eraseUnitImage(path))
        return false;
    installSchemaOfVersion(version);
    DbStoreInit(0);
    uint8_t settingsVersion = static_cast<uint8_t>(version);
    uint8_t mac[6] = {0x02, 0x00, 0x11, 0xff, 0xd0, 0x0a};
    setKeyValue(65002, &settingsVersion, 1);
    setKeyValue(65003, mac, 6);
    setQStringSetting(65004, QStringLiteral("KL0012345"), false);
    setQStringSetting(65005, QLatin1String(hardware.hwtype), false);
    setUint8Setting(65007, hardware.revision, 255, false);
    DbStoreInit(0);
    if (!setFactorySettings(static_cast<uint8_t>(version), QString(), 0))
        return false;
    bool made = setUint8Setting(KEY_TEMP_UNIT, version % 3 + 1, 3, false);
    for (int c = 0; c < IO_CHANNEL_COUNT; ++c) {
        // About 20 to 200 degrees on a PT100; the factory settings leave alarmToServer out.
        made = rtsetSetUint16Setting(static_cast<quint16>(1004 + 100 * c), 10780 + 1000 * c, 65535, false) && made;
        made = setUint8Setting(ioChannelKey(c, 12), c % 2, 1, false) && made;
    }
    DbStoreInit(0);
    return made;
}
