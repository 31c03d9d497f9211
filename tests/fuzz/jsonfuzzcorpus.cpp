// Writes the seed corpus of the JSON reader fuzz target into a folder: every reader's document
// of a factory unit of every settings version and hardware type (the channel documents of
// every channel), each behind its condition bytes.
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

bool writeSeed(const char *folder, const char *name, const JsonFuzzConditions &conditions, const QByteArray &body)
{
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", folder, name);
    FILE *file = fopen(path, "wb");
    if (!file)
        return false;
    uint8_t condition[jsonConditionBytes];
    encodeJsonConditions(conditions, condition);
    const bool written = fwrite(condition, 1, sizeof condition, file) == sizeof condition &&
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
        for (unsigned hardware = 0; hardware < jsonFuzzHardwareCount && result == 0; ++hardware) {
            if (!makeUnitImage(imagePath, version, jsonFuzzHardware[hardware])) {
                fprintf(stderr, "cannot make the settings image of version %d, hardware %s\n", version,
                        jsonFuzzHardware[hardware].hwtype);
                result = 1;
                break;
            }
            SettingsToFromJson json;
            json.setAllowEditFixedSettings(true);
            for (unsigned reader = 0; reader < jsonReaderCount && result == 0; ++reader) {
                for (int channel = 0; channel < jsonReaders[reader].documents; ++channel) {
                    const JsonFuzzConditions conditions{reader, hardware, true, version, channel};
                    char name[96];
                    snprintf(name, sizeof name, "v%d-%s-%s-%d", version, jsonFuzzHardware[hardware].hwtype,
                             jsonReaders[reader].name, channel);
                    if (!writeSeed(argv[1], name, conditions, jsonReaders[reader].write(json, conditions, QByteArray()))) {
                        fprintf(stderr, "cannot write the seed %s\n", name);
                        result = 1;
                        break;
                    }
                }
            }
        }
    }
    Board_Flash_Close();
    unlink(imagePath);
    return result;
}
