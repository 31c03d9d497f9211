// Writes the seed corpus of the JSON reader fuzz target into a folder: every reader's document
// of a factory unit of every settings version and hardware type (the channel documents of
// every channel), each behind its condition bytes. With a second argument it also writes the
// fuzzer's dictionary there: every member name of those documents and the words that the
// readers' values are made of.
#include "fuzzimagefile.h"
#include "jsonfuzzunit.h"

#include "store/dbsprint.h"

#include <QJsonArray>
#include <QSet>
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

// The JSON words and the value forms that the readers tell apart, as dictionary entries (a
// backslash and a quote are escaped).
const char *const dictionaryWords[] = {
    "{", "}", "[", "]", ":", ",", "\\\"", "\\\\u0000", "\\\\n", "true", "false", "null", "0", "1", "-1", "255",
    "256", "65535", "65536", "2147483647", "4294967295", "4294967296", "1.5", "1e3", "-0",
    "off", "info", "debug", "details", "verbose", "0.0.0.0", "255.255.255.255", "192.168.1.10",
    "http://", "https://", "[::1]", ":8080", "/data", "00:11:22:33:44:55",
};

void collectNames(const QJsonValue &value, QSet<QString> &names)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            names.insert(it.key());
            collectNames(it.value(), names);
        }
    } else if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            collectNames(item, names);
    }
}

bool writeDictionary(const char *path, const QSet<QString> &names)
{
    FILE *file = fopen(path, "w");
    if (!file)
        return false;
    for (const char *word : dictionaryWords)
        fprintf(file, "\"%s\"\n", word);
    QStringList sorted = names.values();
    sorted.sort();
    for (const QString &name : sorted)
        fprintf(file, "\"\\\"%s\\\"\"\n", name.toUtf8().constData());
    return fclose(file) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: %s <seed folder> [dictionary file]\n", argv[0]);
        return 2;
    }
    dbsPrintMask = 0;
    qInstallMessageHandler(ignoreMessages);
    char imagePath[64];
    if (!createFuzzImageFile(imagePath, sizeof imagePath, "json-fuzz-corpus"))
        return 1;

    int result = 0;
    QSet<QString> names;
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
                    const QByteArray document = jsonReaders[reader].write(json, conditions, QByteArray());
                    collectNames(QJsonDocument::fromJson(document).object(), names);
                    if (!writeSeed(argv[1], name, conditions, document)) {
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
    if (result == 0 && argc == 3 && !writeDictionary(argv[2], names)) {
        fprintf(stderr, "cannot write the dictionary %s\n", argv[2]);
        result = 1;
    }
    return result;
}
