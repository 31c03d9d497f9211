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
#include "jsonfuzzunit.h"

#include "store/dbsprint.h"

#include <QtGlobal>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

namespace {

const int versions = 5;
char imagePath[] = "/tmp/json-fuzz-image-XXXXXX";
// The factory image of each version and hardware type, written back whenever a run changed
// the image.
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

std::vector<uint8_t> readImageFile()
{
    std::vector<uint8_t> bytes(BOARD_FLASH_SIZE);
    FILE *file = fopen(imagePath, "rb");
    if (!file || fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        fprintf(stderr, "cannot read the settings image %s\n", imagePath);
        abort();
    }
    fclose(file);
    return bytes;
}

void useImage(int version, unsigned hardware)
{
    if (version == openVersion && hardware == openHardware && !imageChanged)
        return;
    Board_Flash_Close();
    FILE *file = fopen(imagePath, "wb");
    const std::vector<uint8_t> &bytes = pristine[version][hardware];
    if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || fclose(file) != 0) {
        fprintf(stderr, "cannot write the settings image %s\n", imagePath);
        abort();
    }
    if (Board_Flash_Open(imagePath, 0) != 1)
        abort();
    installSchemaOfVersion(version);
    DbStoreInit(0);
    openVersion = version;
    openHardware = hardware;
    imageChanged = false;
}

// The newest values of the settings keys of the groups (a key without a value reads as zeros,
// which is how a document shows it).
std::vector<QByteArray> groupValues()
{
    std::vector<QByteArray> values;
    const SchemaEntry *table = altSettingsGetSchemaTable();
    for (uint16_t i = 0; i < altSettingsGetSchemaCount(); ++i) {
        const SchemaEntry &row = table[i];
        const bool grouped = (row.key > 1000 && row.key < 10100) || (row.key > 65000 && row.key < 65012);
        if (row.type == FREE || !grouped)
            continue;
        QByteArray value(row.size, '\0');
        getNewKeyValue(row.key, value.data(), row.size);
        values.push_back(value);
    }
    return values;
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
    qInstallMessageHandler(ignoreMessages);  // the readers' refusal lines
    const int fd = mkstemp(imagePath);
    if (fd < 0) {
        perror("mkstemp");
        abort();
    }
    close(fd);
    atexit(removeImage);
    for (int version = 1; version <= versions; ++version) {
        for (unsigned hardware = 0; hardware < jsonFuzzHardwareCount; ++hardware) {
            if (!makeUnitImage(imagePath, version, jsonFuzzHardware[hardware])) {
                fprintf(stderr, "cannot make the settings image of version %d, hardware %s\n", version,
                        jsonFuzzHardware[hardware].hwtype);
                abort();
            }
            Board_Flash_Close();
            pristine[version][hardware] = readImageFile();
        }
    }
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
    if (Board_Flash_BytesWrittenForTest() != 0)
        imageChanged = true;
    if (!accepted) {
        if (imageChanged)
            fail("a refused body changed the store", conditions);
        return 0;
    }

    // What the store holds now goes out as a document that the reader takes as it is.
    imageChanged = true;
    const int rounds = reader.settlesInTwoRounds ? 2 : 1;
    for (int round = 1; round <= rounds; ++round) {
        const QByteArray document = reader.write(json, conditions, body);
        const std::vector<QByteArray> before = groupValues();
        if (!reader.readBack(json, conditions, document))
            fail("the group's own document was refused", conditions);
        if (round == rounds && groupValues() != before)
            fail("the group's own document changed the store", conditions);
    }
    return 0;
}
