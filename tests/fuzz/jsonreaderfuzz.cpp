// Fuzz target of the settings JSON readers: a request body goes to one group's reader on a
// unit's settings image as it comes from the factory.
//
// Input byte 0 chooses the conditions (jsonfuzzunit.h), the rest is the body:
//   bits 0-2  the group: fixed, system, ethernet, server, gprs, gsm (6, 7: fixed, system)
//   bits 3-5  the settings version 1 to 5 (6, 7: 1, 2)
//   bit 6     the permission to edit the fixed settings
//
// Besides crashes it stops on:
//   - a refused body that wrote anything into the image;
//   - an accepted body whose group document, read back, is refused or changes the store.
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
// Each version's factory image, written back whenever a run changed the image.
std::vector<uint8_t> pristine[versions + 1];
int openVersion = 0;
bool imageChanged = false;

[[noreturn]] void fail(const char *what, unsigned group, int version)
{
    fprintf(stderr, "json fuzz: %s (group %s, settings version %d)\n", what, jsonGroups[group].name, version);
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

void useImage(int version)
{
    if (version == openVersion && !imageChanged)
        return;
    Board_Flash_Close();
    FILE *file = fopen(imagePath, "wb");
    const std::vector<uint8_t> &bytes = pristine[version];
    if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || fclose(file) != 0) {
        fprintf(stderr, "cannot write the settings image %s\n", imagePath);
        abort();
    }
    if (Board_Flash_Open(imagePath, 0) != 1)
        abort();
    installSchemaOfVersion(version);
    DbStoreInit(0);
    openVersion = version;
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
        const bool grouped = (row.key > 1000 && row.key < 4000) || (row.key > 8000 && row.key < 10000) ||
                             (row.key > 65000 && row.key < 65012);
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
        if (!makeUnitImage(imagePath, version)) {
            fprintf(stderr, "cannot make the settings image of version %d\n", version);
            abort();
        }
        Board_Flash_Close();
        pristine[version] = readImageFile();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const unsigned group = jsonConditionGroup(data[0]);
    const int version = jsonConditionVersion(data[0]);
    const JsonGroup &calls = jsonGroups[group];
    useImage(version);

    SettingsToFromJson json;
    json.setAllowEditFixedSettings(jsonConditionAllowFixed(data[0]));
    const QByteArray body(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1));
    Board_Flash_SetWriteBudgetForTest(-1);  // counts the bytes written from here on
    const bool accepted = (json.*calls.read)(body);
    if (Board_Flash_BytesWrittenForTest() != 0)
        imageChanged = true;
    if (!accepted) {
        if (imageChanged)
            fail("a refused body changed the store", group, version);
        return 0;
    }

    // What the store holds now goes out as a document that the reader takes as it is.
    const QByteArray document = (json.*calls.write)();
    const std::vector<QByteArray> before = groupValues();
    if (!(json.*calls.read)(document))
        fail("the group's own document was refused", group, version);
    imageChanged = true;
    if (groupValues() != before)
        fail("the group's own document changed the store", group, version);
    return 0;
}
