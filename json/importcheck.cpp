#include "json/importcheck.h"

#include "frame/ownfolder.h"
#include "frame/tarnconstants.h"
#include "json/calllistjson.h"
#include "json/requestbody.h"
#include "json/serveraddress.h"
#include "json/storedsettingscheck.h"
#include "settings/hwcapabilities.h"
#include "settings/typedsettings.h"
#include "store/boardflash.h"
#include "store/dbstore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QVector>

namespace {

constexpr quint16 keySettingsVersion = 65002;
constexpr quint16 keySwSpecial = 65010;

struct Identity {
    QString hwtype;
    QString special;
    quint8 settingsVersion = 0;
};

Identity openImageIdentity()
{
    return {getQStringSettingValue(KEY_HWTYPE), getQStringSettingValue(keySwSpecial),
            getUint8SettingValue(keySettingsVersion)};
}

// The canonical path of the file, or empty with why.
QString fileInFolder(const QString &folder, const QString &fileName, QString &why)
{
    if (!isPlainFileName(fileName)) {
        why = QStringLiteral("the file name is no plain name of a file");
        return QString();
    }
    const QFileInfo folderInfo(folder);
    const QString canonicalFolder = folderInfo.canonicalFilePath();
    if (canonicalFolder.isEmpty() || !folderInfo.isDir()) {
        why = QStringLiteral("the import folder does not exist");
        return QString();
    }
    // A missing file must not get as far as the store, which would create it.
    const QFileInfo file(QDir(canonicalFolder).filePath(fileName));
    if (!file.exists()) {
        why = QStringLiteral("the file does not exist");
        return QString();
    }
    if (!file.isFile()) {
        why = QStringLiteral("the name is no regular file");
        return QString();
    }
    const QString canonicalFile = file.canonicalFilePath();
    if (canonicalFile.isEmpty() || QFileInfo(canonicalFile).absolutePath() != canonicalFolder) {
        why = QStringLiteral("the file lies outside the import folder");
        return QString();
    }
    return canonicalFile;
}

// Whether the open image holds a value for the row's key; null for rows without a value.
bool holdsValue(const SchemaEntry &row, QByteArray &buffer)
{
    buffer.resize(row.size);
    return getNewKeyValue(row.key, buffer.data(), row.size) != DBS_NOT_FOUND;
}

template <typename Visit>
void forEachValueRow(Visit visit)
{
    const SchemaEntry *table = altSettingsGetSchemaTable();
    for (uint16_t row = 0; table && row < altSettingsGetSchemaCount(); ++row) {
        if (table[row].attr != SCHEMA_ATTR_TERMINATOR && table[row].size != 0)
            visit(table[row]);
    }
}

template <typename T>
void compare(QJsonObject &object, const QString &item, const T &unit, const T &file)
{
    const bool mismatch = unit != file;
    object.insert(item + QStringLiteral("Mismatch"), mismatch);
    if (!mismatch)
        return;
    QString name = item;
    name[0] = name[0].toUpper();
    object.insert(QStringLiteral("org") + name, unit);
    object.insert(QStringLiteral("new") + name, file);
}

} // namespace

HeldSettings settingsHeld()
{
    HeldSettings held;
    QByteArray buffer;
    forEachValueRow([&](const SchemaEntry &row) {
        if (holdsValue(row, buffer))
            held.keys.append(row.key);
    });
    held.numbers = heldNumbers(held.keys);
    held.serverKeys = storedServerKeys();
    return held;
}

QString settingsProblem(const HeldSettings &held, const QMap<int, QByteArray> &channelKinds,
                        const QMap<quint16, QString> &namelessNumbers)
{
    if (!Board_Flash_IsOpen())
        return QStringLiteral("the file cannot be opened");
    if (const int damaged = CountDamagedRecords(DBS_AREA_SETTINGS))
        return QStringLiteral("the file is damaged: %1 settings record(s) fail their check").arg(damaged);
    QStringList missing;
    QByteArray buffer;
    for (const quint16 key : held.keys) {
        const SchemaEntry *row = altSettingsGetEntry(key);
        if (row && !holdsValue(*row, buffer))
            missing << QString::number(key);
    }
    if (missing.isEmpty()) {
        const QString problem = storedSettingsProblem(held.numbers, held.serverKeys, channelKinds);
        return problem.isEmpty() ? storedCallListMisfit(MemberSchema(), namelessNumbers) : problem;
    }
    if (missing.size() > 5)
        missing = missing.mid(0, 5) << QStringLiteral("%1 more").arg(missing.size() - 5);
    return QStringLiteral("the file holds no value for the settings %1").arg(missing.join(QStringLiteral(", ")));
}

bool importMismatchCheck(const QString &unitImage, const QString &folder, const QString &fileName,
                         QJsonObject &object)
{
    object = QJsonObject();
    const auto notChecked = [&object](const QString &why) {
        qCWarning(app_d).noquote() << "::importMismatchToJson(): not checked:" << why;
        object.insert(QStringLiteral("error"), why);
        return false;
    };
    QString why;
    const QString path = fileInFolder(folder, fileName, why);
    if (path.isEmpty())
        return notChecked(why);

    // The store opens its image for writing (and makes one where the file has gone since):
    // it gets a private copy, never the user's file, which may well be read-only. The copy
    // holds the unit's login: the user's alone from the start. One byte more than an image
    // is enough for the store to see all it reads.
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.read(qint64(BOARD_FLASH_SIZE) + 1) : QByteArray();
    if (file.error() != QFileDevice::NoError)
        return notChecked(QStringLiteral("the file cannot be read"));
    const OwnFolder::Temporary copyFolder;
    const QString copy = copyFolder.privateCopy(QStringLiteral("checked.kls"), bytes, &why);
    if (copy.isEmpty())
        return notChecked(why);
    return importCopyMismatchCheck(unitImage, copy, object);
}

bool importCopyMismatchCheck(const QString &unitImage, const QString &copy, QJsonObject &object)
{
    object = QJsonObject();
    const Identity unit = openImageIdentity();
    const HeldSettings held = settingsHeld();
    const QMap<int, QByteArray> channelKinds = allowedChannelKindsMap(unit.hwtype);
    const QMap<quint16, QString> namelessNumbers = namelessNumbersHeld(MemberSchema());
    // Indexes only: nothing is written to the copy. A copy that cannot be opened leaves no
    // image open, so each of its settings reads as empty or 0.
    Board_Flash_Open(copy.toUtf8().constData(), 0);
    DbStoreInit(1);
    const Identity file = openImageIdentity();
    const QString problem = settingsProblem(held, channelKinds, namelessNumbers);
    const bool reopened = Board_Flash_Open(unitImage.toUtf8().constData(), 0) == 1;
    // Indexes only here too: a full start would commit the values still waiting in the image
    // in use (an import's own), and committed values are what the unit holds.
    DbStoreInit(1);

    compare(object, QStringLiteral("hwtype"), unit.hwtype, file.hwtype);
    compare(object, QStringLiteral("special"), unit.special, file.special);
    compare(object, QStringLiteral("setVersion"), int(unit.settingsVersion), int(file.settingsVersion));
    if (!problem.isEmpty()) {
        qCWarning(app_d).noquote() << "::importMismatchToJson(): refused:" << problem;
        object.insert(QStringLiteral("error"), problem);
    }
    if (!reopened) {
        qCCritical(app_d).noquote() << "::importMismatchToJson(): Error! the unit's settings image cannot be opened again";
        return false;
    }
    return problem.isEmpty() && !object.value(QStringLiteral("hwtypeMismatch")).toBool() &&
           !object.value(QStringLiteral("specialMismatch")).toBool() &&
           !object.value(QStringLiteral("setVersionMismatch")).toBool();
}
