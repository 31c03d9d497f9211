// Writes the seed corpus of the JSON reader fuzz target into a folder: every group's
// document of a factory unit of every settings version, each with its condition byte.
#include "jsonfuzzunit.h"

#include "store/dbsprint.h"

#include <QtGlobal>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

void ignoreMessages(QtMsgType, const QMessageLogContext &, const QString &)
{
}

bool writeSeed(const char *folder, const char *name, uint8_t condition, const QByteArray &body)
{
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", folder, name);
    FILE *file = fopen(path, "wb");
    if (!file)
        return false;
    const bool written = fwrite(&condition, 1, 1, file) == 1 &&
                         fwrite(body.constData(), 1, static_cast<size_t>(body.size()), file) == static_cast<size_t>(body.size());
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
    char imagePath[] = "/tmp/json-fuzz-corpus-XXXXXX";
    const int fd = mkstemp(imagePath);
    if (fd < 0) {
        perror("mkstemp");
        return 1;
    }
    close(fd);

    int result = 0;
    for (int version = 1; version <= 5 && result == 0; ++version) {
        if (!makeUnitImage(imagePath, version)) {
            fprintf(stderr, "cannot make the settings image of version %d\n", version);
            result = 1;
            break;
        }
        SettingsToFromJson json;
        json.setAllowEditFixedSettings(true);
        for (unsigned g = 0; g < jsonGroupCount; ++g) {
            char name[64];
            snprintf(name, sizeof name, "v%d-%s", version, jsonGroups[g].name);
            if (!writeSeed(argv[1], name, jsonConditionByte(g, version, true), (json.*jsonGroups[g].write)())) {
                fprintf(stderr, "cannot write the seed %s\n", name);
                result = 1;
                break;
            }
        }
    }
    Board_Flash_Close();
    unlink(imagePath);
    return result;
}
