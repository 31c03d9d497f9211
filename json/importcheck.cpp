#include "json/importcheck.h"

#include "frame/tarnconstants.h"
#include "json/requestbody.h"
#include "settings/hwcapabilities.h"
#include "settings/typedsettings.h"
#include "store/boardflash.h"
#include "store/dbstore.h"

#include <QDir>
#include <QFileInfo>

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

bool importMismatchCheck(const QString &unitImage, const QString &folder, const QString &fileName,
                         QJsonObject &object)
{
    object = QJsonObject();
    QString why;
    const QString path = fileInFolder(folder, fileName, why);
    if (path.isEmpty()) {
        qCWarning(app_d).noquote() << "::importMismatchToJson(): not checked:" << why;
        object.insert(QStringLiteral("error"), why);
        return false;
    }

    const Identity unit = openImageIdentity();
    // Indexes only: nothing is written to the file. A file that cannot be opened leaves no
    // image open, so each of its settings reads as empty or 0.
    Board_Flash_Open(path.toUtf8().constData(), 0);
    DbStoreInit(1);
    const Identity file = openImageIdentity();
    const bool reopened = Board_Flash_Open(unitImage.toUtf8().constData(), 0) == 1;
    DbStoreInit(0);

    compare(object, QStringLiteral("hwtype"), unit.hwtype, file.hwtype);
    compare(object, QStringLiteral("special"), unit.special, file.special);
    compare(object, QStringLiteral("setVersion"), int(unit.settingsVersion), int(file.settingsVersion));
    if (!reopened) {
        qCCritical(app_d).noquote() << "::importMismatchToJson(): Error! the unit's settings image cannot be opened again";
        return false;
    }
    return !object.value(QStringLiteral("hwtypeMismatch")).toBool() &&
           !object.value(QStringLiteral("specialMismatch")).toBool() &&
           !object.value(QStringLiteral("setVersionMismatch")).toBool();
}
