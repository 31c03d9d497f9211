// Fuzz target of the settings JSON readers: a request body goes to one reader on a unit's
// settings image as it comes from the factory.
//
// The first two input bytes choose the conditions (jsonfuzzunit.h): the reader (the groups
// fixed, system, ethernet, server, gprs, gsm, system inputs, modem and call list, an I/O
// channel, a channel's deltaT), the hardware type, the settings version, the channel and the
// permission to edit the fixed settings. The rest is the body.
//
// Besides crashes it stops on:
//   - a refused body that wrote anything into the image;
//   - an accepted body whose document, read back, is refused or changes the store (for the
//     channel readers, whose document shows some values rounder than they are taken: a
//     document that changes the store once more after its first round).
#include "fuzzimagefile.h"
#include "jsonfuzzunit.h"

#include "store/dbsprint.h"

#include <QLoggingCategory>
#include <QtGlobal>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <vector>

namespace {

const int versions = 5;
char imagePath[64];

// The store writes only its two areas, status then settings; the rest of an image stays
// erased. Each input starts on the areas of its version and hardware type as made at start:
// an input that changed them is undone by writing back the sectors that differ, and the
// store then rebuilds only the indexes of the areas written back.
const int storeAreas[] = {DBS_AREA_STATUS, DBS_AREA_SETTINGS};
const uint32_t storeAreasOffset = DBS_AREA_STATUS * DBS_AREA_SIZE;
const uint32_t storeAreasSize = 2 * DBS_AREA_SIZE;
const uint32_t settingsAreaOffset = DBS_AREA_SETTINGS * DBS_AREA_SIZE;
std::vector<uint8_t> pristine[versions + 1][jsonFuzzHardwareCount];
int openVersion = 0;
unsigned openHardware = 0;
bool imageChanged = false;

[[noreturn]] void fail(const char *what, const JsonFuzzConditions &c)
{
    fprintf(stderr, "json fuzz: %s (reader %s, hardware %s, settings version %d, channel %d)\n", what,
            jsonReaders[c.reader].name, jsonFuzzHardware[c.hardware].hwtype, c.version, c.channel);
    abort();
}

void ignoreMessages(QtMsgType, const QMessageLogContext &, const QString &)
{
}

void readImage(uint32_t offset, uint8_t *bytes, uint32_t length)
{
    if (Board_Flash_ReadData(offset, bytes, length) != 1) {
        fprintf(stderr, "cannot read the settings image %s\n", imagePath);
        abort();
    }
}

// Makes the image's bytes from offset on equal wanted, sector by sector; true when it wrote.
bool writeBack(uint32_t offset, const uint8_t *wanted, uint32_t length)
{
    static uint8_t sector[DBS_SECTOR_SIZE];
    bool wrote = false;
    for (uint32_t done = 0; done < length; done += DBS_SECTOR_SIZE) {
        readImage(offset + done, sector, DBS_SECTOR_SIZE);
        if (memcmp(sector, wanted + done, DBS_SECTOR_SIZE) == 0)
            continue;
        if (Board_Flash_WriteData(offset + done, wanted + done, DBS_SECTOR_SIZE) != 1) {
            fprintf(stderr, "cannot write the settings image %s\n", imagePath);
            abort();
        }
        wrote = true;
    }
    return wrote;
}

void useImage(int version, unsigned hardware)
{
    const bool sameUnit = version == openVersion && hardware == openHardware;
    if (sameUnit && !imageChanged)
        return;
    const std::vector<uint8_t> &wanted = pristine[version][hardware];
    if (!sameUnit)
        installSchemaOfVersion(version);
    for (int i = 0; i < 2; ++i) {
        const uint32_t offset = uint32_t(i) * DBS_AREA_SIZE;
        // Another unit's schema table needs new indexes even where the bytes are the same.
        if (writeBack(storeAreasOffset + offset, wanted.data() + offset, DBS_AREA_SIZE) || !sameUnit)
            BuildIndex(storeAreas[i]);
    }
    openVersion = version;
    openHardware = hardware;
    imageChanged = false;
}

// The newest values of the settings keys of the groups, one after the other (a key without a
// value reads as zeros, which is how a document shows it).
std::vector<uint8_t> groupValues()
{
    std::vector<uint8_t> values;
    values.reserve(16384);
    const SchemaEntry *table = altSettingsGetSchemaTable();
    for (uint16_t i = 0; i < altSettingsGetSchemaCount(); ++i) {
        const SchemaEntry &row = table[i];
        const bool grouped = (row.key > 1000 && row.key < 10100) || (row.key > 65000 && row.key < 65012);
        if (row.type == FREE || !grouped)
            continue;
        const size_t at = values.size();
        values.resize(at + row.size);
        getNewKeyValue(row.key, values.data() + at, row.size);
    }
    return values;
}

// The settings area before a document was read back, and after.
uint8_t settingsBefore[DBS_AREA_SIZE];
uint8_t settingsAfter[DBS_AREA_SIZE];

// Whether the settings values equal those of the area's bytes in settingsBefore. Equal bytes
// hold equal values; else the values of both are read, the area put back as it was for the
// first.
bool sameValuesAsBefore()
{
    readImage(settingsAreaOffset, settingsAfter, DBS_AREA_SIZE);
    if (memcmp(settingsAfter, settingsBefore, DBS_AREA_SIZE) == 0)
        return true;
    writeBack(settingsAreaOffset, settingsBefore, DBS_AREA_SIZE);
    BuildIndex(DBS_AREA_SETTINGS);
    const std::vector<uint8_t> valuesBefore = groupValues();
    writeBack(settingsAreaOffset, settingsAfter, DBS_AREA_SIZE);
    BuildIndex(DBS_AREA_SETTINGS);
    return groupValues() == valuesBefore;
}

void removeImage()
{
    Board_Flash_Close();
    unlink(imagePath);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    dbsPrintMask = 0;                       // the store's console lines
    // The readers' refusal lines: not even formatted where their category is off.
    qInstallMessageHandler(ignoreMessages);
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    if (!createFuzzImageFile(imagePath, sizeof imagePath, "json-fuzz-image"))
        abort();
    atexit(removeImage);
    for (int version = 1; version <= versions; ++version) {
        for (unsigned hardware = 0; hardware < jsonFuzzHardwareCount; ++hardware) {
            if (!makeUnitImage(imagePath, version, jsonFuzzHardware[hardware])) {
                fprintf(stderr, "cannot make the settings image of version %d, hardware %s\n", version,
                        jsonFuzzHardware[hardware].hwtype);
                abort();
            }
            std::vector<uint8_t> &areas = pristine[version][hardware];
            areas.resize(storeAreasSize);
            readImage(storeAreasOffset, areas.data(), storeAreasSize);
        }
    }
    // The image stays open as the last unit made.
    openVersion = versions;
    openHardware = jsonFuzzHardwareCount - 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < static_cast<size_t>(jsonConditionBytes))
        return 0;
    const JsonFuzzConditions conditions = jsonConditions(data);
    const JsonReader &reader = jsonReaders[conditions.reader];
    useImage(conditions.version, conditions.hardware);

    SettingsToFromJson json;
    json.setAllowEditFixedSettings(conditions.allowFixed);
    const QByteArray body(reinterpret_cast<const char *>(data + jsonConditionBytes),
                          static_cast<int>(size - jsonConditionBytes));
    Board_Flash_SetWriteBudgetForTest(-1);  // counts the bytes written from here on
    const bool accepted = reader.read(json, conditions, body);
    if (!accepted) {
        if (Board_Flash_BytesWrittenForTest() != 0) {
            imageChanged = true;
            fail("a refused body changed the store", conditions);
        }
        return 0;
    }

    // What the store holds now goes out as a document that the reader takes as it is.
    const int rounds = reader.settlesInTwoRounds ? 2 : 1;
    for (int round = 1; round <= rounds; ++round) {
        const QByteArray document = reader.write(json, conditions, body);
        if (round == rounds)
            readImage(settingsAreaOffset, settingsBefore, DBS_AREA_SIZE);
        const long writtenBefore = Board_Flash_BytesWrittenForTest();
        if (!reader.readBack(json, conditions, document))
            fail("the group's own document was refused", conditions);
        const bool wrote = Board_Flash_BytesWrittenForTest() != writtenBefore;
        if (round == rounds && wrote && !sameValuesAsBefore())
            fail("the group's own document changed the store", conditions);
        // A first round that left the image as it was settled it: the second would write the
        // same document and read it into the same store.
        if (!wrote)
            break;
    }
    imageChanged = Board_Flash_BytesWrittenForTest() != 0;
    return 0;
}
