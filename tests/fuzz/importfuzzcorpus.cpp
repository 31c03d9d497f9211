// Writes the seed corpus of the settings-file fuzz target into a folder: for every settings
// version and hardware type, the file that an export of that unit's settings saves, offered
// to the same unit. The export is made as the editing session makes it: the unit answers the
// 21 requests of the settings read from its image, and a new image takes its fixed settings,
// the login flag of the session and every answer, committed at the end of the read.
#include "fuzzimagefile.h"
#include "importfuzzfile.h"

#include "protocol/klcppacket.h"
#include "statemachine/editing/settingsimport.h"
#include "statemachine/editing/settingsread.h"
#include "store/dbsprint.h"

#include <QtGlobal>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

namespace {

const quint16 keyLoginActive = 1008;

void ignoreMessages(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// The unit's answers to the settings read, from the open image.
std::vector<QByteArray> readAnswers(int version)
{
    std::vector<QByteArray> answers;
    SettingsReadStep step = SettingsReadStep::start();
    do {
        uint8_t packet[KLCP_MAX_PACKET_SIZE] = {};
        const int length = step.build(packet, version);
        if (length <= 0)
            return {};
        answers.push_back(QByteArray(reinterpret_cast<const char *>(packet), length));
    } while (step.advance());
    return answers;
}

// The image at path made anew as the editing session leaves it after reading the unit.
bool exportImage(const char *path, int version, const settingsimport::KeptIdentity &identity,
                 std::vector<QByteArray> answers)
{
    if (Board_Flash_Open(path, 1) != 1)
        return false;
    DbStoreInit(0);
    bool made = identity.write() && setUint8Setting(keyLoginActive, 1, 255, true);
    for (QByteArray &answer : answers)
        made = parseSettingsAnswer(reinterpret_cast<uint8_t *>(answer.data()), version) >= 0 && made;
    DbStoreInit(0);
    return made;
}

bool writeSeed(const char *folder, const char *name, const ImportFuzzConditions &conditions)
{
    std::vector<uint8_t> areas(importAreasSize);
    for (size_t i = 0; i < importAreaCount; ++i) {
        if (Board_Flash_ReadData(importAreaOffsets[i], areas.data() + i * DBS_AREA_SIZE, DBS_AREA_SIZE) != 1)
            return false;
    }
    // The whole file, its erased end too: the fuzzer's mutations then reach every byte of it
    // from the first run on, the status area behind the settings among them.
    const size_t used = areas.size();
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", folder, name);
    FILE *file = fopen(path, "wb");
    if (!file)
        return false;
    const uint8_t condition = encodeImportConditions(conditions);
    const bool written = fwrite(&condition, 1, 1, file) == 1 && fwrite(areas.data(), 1, used, file) == used;
    return fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    dbsPrintMask = 0;
    qInstallMessageHandler(ignoreMessages);
    char unitPath[64];
    char exportPath[64];
    if (!createFuzzImageFile(unitPath, sizeof unitPath, "import-fuzz-unit")
        || !createFuzzImageFile(exportPath, sizeof exportPath, "import-fuzz-export"))
        return 1;

    int result = 0;
    for (int version = 1; version <= 5 && result == 0; ++version) {
        for (unsigned hardware = 0; hardware < jsonFuzzHardwareCount; ++hardware) {
            const JsonFuzzHardware &unit = jsonFuzzHardware[hardware];
            Board_Flash_Close();
            const bool unitMade = makeUnitImage(unitPath, version, unit);
            const settingsimport::KeptIdentity identity = settingsimport::KeptIdentity::read();
            const std::vector<QByteArray> answers = readAnswers(version);
            char name[64];
            snprintf(name, sizeof name, "v%d-%s", version, unit.hwtype);
            if (!unitMade || answers.empty() || !exportImage(exportPath, version, identity, answers)
                || !writeSeed(argv[1], name, {version, hardware, false})) {
                fprintf(stderr, "cannot write the seed %s\n", name);
                result = 1;
                break;
            }
        }
    }
    Board_Flash_Close();
    unlink(unitPath);
    unlink(exportPath);
    return result;
}
