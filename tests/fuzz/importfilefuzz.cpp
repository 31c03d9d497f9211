// Fuzz target of a settings file offered for import (importfuzzfile.h): the file goes through
// what the editing session does with it. The import check against the unit's image; where it
// passes (or the fixed settings may be edited and the file was checked), the store takes the
// file over as an import does: the keys the unit's image holds are checked, the store is
// opened on the copy with its indexes built and its values committed, the unit's identity
// written back, the server address split, every group's PUT frame built and checked; then
// every group's document is written as the web application reads it.
//
// Stops on crashes, sanitizer findings and leaks.
#include "importfuzzfile.h"

#include "json/importcheck.h"
#include "json/serveraddress.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "settings/settingtexts.h"
#include "statemachine/editing/settingsframes.h"
#include "statemachine/editing/settingsimport.h"
#include "store/dbsprint.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QtGlobal>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

const int versions = 5;
const quint16 keyServerUrl = 3001;
const char offeredName[] = "offered.kls";
std::string folder;
std::string unitPath;
std::string offeredPath;
std::string copyPath;
// The unit images' areas as made at start, by version and hardware type.
std::vector<uint8_t> unitAreas[versions + 1][jsonFuzzHardwareCount];
int unitVersion = 0;
unsigned unitHardware = 0;

void ignoreMessages(QtMsgType, const QMessageLogContext &, const QString &)
{
}

[[noreturn]] void fail(const char *what, const std::string &path)
{
    fprintf(stderr, "import fuzz: %s %s\n", what, path.c_str());
    abort();
}

// Writes the areas (in image order) into the image file at path.
void writeAreas(const std::string &path, const uint8_t *areas)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        fail("cannot open", path);
    for (size_t i = 0; i < importAreaCount; ++i) {
        if (pwrite(fd, areas + i * DBS_AREA_SIZE, DBS_AREA_SIZE, off_t(importAreaOffsets[i])) != ssize_t(DBS_AREA_SIZE))
            fail("cannot write", path);
    }
    close(fd);
}

// An erased image file at path.
void makeErasedFile(const std::string &path)
{
    if (Board_Flash_Open(path.c_str(), 1) != 1)
        fail("cannot make", path);
    Board_Flash_Close();
}

void removeFiles()
{
    Board_Flash_Close();
    for (const std::string *path : {&unitPath, &offeredPath, &copyPath})
        unlink(path->c_str());
    rmdir(folder.c_str());
}

// The unit's image is open, its table installed and its indexes built.
void openUnit(int version, unsigned hardware)
{
    if (version != unitVersion || hardware != unitHardware) {
        Board_Flash_Close();
        writeAreas(unitPath, unitAreas[version][hardware].data());
        unitVersion = version;
        unitHardware = hardware;
    }
    installSchemaOfVersion(version);
    if (Board_Flash_Open(unitPath.c_str(), 0) != 1)
        fail("cannot open", unitPath);
    DbStoreInit(1);
}

// Every group's PUT frame, as the import stages them.
void buildFrames()
{
    settingsframes::system();
    settingsframes::ethernet();
    settingsframes::server();
    settingsframes::gprs();
    settingsframes::gsm();
    for (uint8_t list = 0; list < KLCP_CALLLIST_COUNT; ++list) {
        for (const settingsframes::CallListHalf &half : settingsframes::callListHalves)
            settingsframes::callList(list, half.first, half.last);
    }
    for (uint8_t channel = 0; channel < KLCP_IO_CHANNELS; ++channel)
        settingsframes::ioChannel(channel);
    settingsframes::sysInputs();
    settingsframes::modem();
}

// Every group's document, as the web application reads them once the import is in.
void writeDocuments(const ImportFuzzConditions &c)
{
    SettingsToFromJson json;
    json.setAllowEditFixedSettings(c.allowFixed);
    for (unsigned reader = 0; reader < jsonReaderCount; ++reader) {
        // A channel's deltaT shows in the channel's document.
        if (reader > 0 && jsonReaders[reader].write == jsonReaders[reader - 1].write)
            continue;
        for (int document = 0; document < jsonReaders[reader].documents; ++document) {
            const JsonFuzzConditions conditions{reader, c.hardware, c.allowFixed, c.version, document};
            jsonReaders[reader].write(json, conditions, QByteArray());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    dbsPrintMask = 0;
    qInstallMessageHandler(ignoreMessages);
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    // In memory where it can be: the store writes on most inputs.
    char path[64];
    snprintf(path, sizeof path, "%s/import-fuzz-XXXXXX", access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    if (!mkdtemp(path))
        fail("cannot make", path);
    folder = path;
    unitPath = folder + "/unit";
    offeredPath = folder + "/" + offeredName;
    copyPath = folder + "/copy";
    atexit(removeFiles);
    // The check's private copies go where the images are.
    qputenv("TMPDIR", QByteArray::fromStdString(folder));
    makeErasedFile(offeredPath);
    makeErasedFile(copyPath);
    for (int version = 1; version <= versions; ++version) {
        for (unsigned hardware = 0; hardware < jsonFuzzHardwareCount; ++hardware) {
            if (!makeUnitImage(unitPath.c_str(), version, jsonFuzzHardware[hardware]))
                fail("cannot make the unit of", unitPath);
            std::vector<uint8_t> &areas = unitAreas[version][hardware];
            areas.resize(importAreasSize);
            for (size_t i = 0; i < importAreaCount; ++i) {
                if (Board_Flash_ReadData(importAreaOffsets[i], areas.data() + i * DBS_AREA_SIZE, DBS_AREA_SIZE) != 1)
                    fail("cannot read", unitPath);
            }
        }
    }
    // The image holds the last unit made.
    unitVersion = versions;
    unitHardware = jsonFuzzHardwareCount - 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < importConditionBytes)
        return 0;
    const ImportFuzzConditions c = importConditions(data[0]);
    static std::vector<uint8_t> areas(importAreasSize);
    importAreasOfInput(data + importConditionBytes, size - importConditionBytes, areas.data());
    openUnit(c.version, c.hardware);
    writeAreas(offeredPath, areas.data());

    QJsonObject check;
    const bool match = importMismatchCheck(QString::fromStdString(unitPath), QString::fromStdString(folder),
                                           QLatin1String(offeredName), check);
    if (!match && !(c.allowFixed && !check.contains(QStringLiteral("error"))))
        return 0;

    // The import's own copy of the file, which the store takes over.
    const settingsimport::KeptIdentity identity = settingsimport::KeptIdentity::read();
    const HeldSettings held = settingsHeld();
    Board_Flash_Close();
    writeAreas(copyPath, areas.data());
    if (!settingsimport::takeOver(QString::fromStdString(copyPath), identity, held).isEmpty())
        return 0;
    if (getQStringSettingValue(keyServerUrl).contains(QLatin1Char('/')))
        splitStoredServerAddress();
    buildFrames();
    setUint8Setting(KEY_SETTINGS_CHANGED, 1, 255, false);
    writeDocuments(c);
    return 0;
}
