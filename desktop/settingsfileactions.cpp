#include "desktop/settingsfileactions.h"

#include "desktop/filedialogs.h"
#include "desktop/messagebox.h"
#include "frame/ownfile.h"
#include "frame/tarnconstants.h"
#include "json/requestbody.h"
#include "json/tofromjson.h"
#include "protocol/settingsmessages.h"
#include "schemas/tables/schematables.h"
#include "session/unitsession.h"
#include "settings/hwcapabilities.h"
#include "settings/typedsettings.h"
#include "statemachine/states/kleditsettings.h"
#include "store/boardflash.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QWidget>

namespace {

const QString settingsImportDir = QStringLiteral("SettingsImportDir");
const QString settingsExportDir = QStringLiteral("SettingsExportDir");

// The texts belong to the main window's translation context.
QString tr(const char *text)
{
    return QCoreApplication::translate("TarnMainWindow", text);
}

QString logPrefix(const QWidget *window, const char *method)
{
    const QString owner = window ? window->objectName() : mainWindowObjectName;
    return QStringLiteral("%1::%2():").arg(owner, QLatin1String(method));
}

// A file that would be imported whatever its identity (access code) must still hold the
// settings of a unit: a known settings version and a hardware type. Only items that differ
// from the unit's appear in the check's document; the others are the unit's own.
bool holdsUnitSettings(const QJsonObject &check)
{
    if (check.contains(QStringLiteral("newSetVersion"))) {
        uint16_t rows = 0;
        const int version = check.value(QStringLiteral("newSetVersion")).toInt();
        if (version <= 0 || version > 255 || !schemaTableOfVersion(version, &rows))
            return false;
    }
    if (check.contains(QStringLiteral("newHwtype")) && check.value(QStringLiteral("newHwtype")).toString().isEmpty())
        return false;
    return true;
}

} // namespace

// ---- the session's editing state ----

EditStateTarget::EditStateTarget(UnitSession *unitSession)
    : session(unitSession)
    , state(unitSession ? unitSession->editSettingsState : nullptr)
{
}

bool EditStateTarget::registered() const
{
    return state && session->editSettingsState == state;
}

void EditStateTarget::stopGetStatus()
{
    state->stopGetStatus();
}

void EditStateTarget::resumeGetStatus()
{
    state->resumeGetStatus();
}

bool EditStateTarget::importSettings(const QString &path)
{
    state->importSettings(path);
    return state->lastImportSucceeded();
}

QString EditStateTarget::imageInUse() const
{
    return state->imageInUse();
}

// ---- the actions ----

SettingsFileActions::SettingsFileActions(QWidget *parentWindow, UnitSession *unitSession, ToFromJson *converter)
    : window(parentWindow)
    , session(unitSession)
    , givenConverter(converter)
{
}

SettingsFileActions::~SettingsFileActions()
{
    delete ownConverter;
}

ToFromJson *SettingsFileActions::converter()
{
    if (givenConverter)
        return givenConverter;
    if (!ownConverter)
        ownConverter = new ToFromJson(nullptr);
    return ownConverter;
}

void SettingsFileActions::warn(const QString &title, const QString &text)
{
    TarnMessageBox::show({TarnMessageBox::Kind::Warning, window, title, text, QMessageBox::Ok});
}

void SettingsFileActions::importSettings(SettingsEditTarget *target)
{
    QSettings settings;
    const QString folder = settings.value(settingsImportDir).toString();
    if (!target)
        return;

    target->stopGetStatus();
    const QString path = TarnFileDialog::getOpenFileName(window, tr("Open File"), folder, tr("Files (*.kls)"));
    if (path.isEmpty()) {
        target->resumeGetStatus();
        return;
    }
    const QFileInfo chosen(path);
    settings.setValue(settingsImportDir, chosen.absolutePath());

    const auto refuse = [&](const QString &why) {
        qCWarning(main_d).noquote() << logPrefix(window, "on_actionImport_Settings_triggered")
                                    << "import refused:" << why;
        warn(tr("Import settings file refused"), tr("%1\n%2").arg(QDir::toNativeSeparators(path), why));
        if (target->registered())
            target->resumeGetStatus();
    };
    // The unit may have been let go while the dialog was open: then there is nothing to
    // import into, and no polling to resume.
    if (!target->registered()) {
        refuse(tr("The unit's session ended while the file was chosen; nothing was imported."));
        return;
    }

    const QString problem = importFileProblem(path);
    if (!problem.isEmpty()) {
        refuse(problem);
        return;
    }

    QByteArray json;
    // After an earlier import the store works on that import's copy, not on the unit's own
    // image: the check must leave it there.
    const QString imageInUse = target->imageInUse();
    if (imageInUse.isEmpty()) {
        refuse(tr("The settings image in use is not known."));
        return;
    }
    const bool match = converter()->importMismatchToJson(imageInUse, chosen.absolutePath(), chosen.fileName(), json);
    const QJsonObject check = QJsonDocument::fromJson(json).object();
    // A file of another unit or settings version gets the mismatch box, whatever else it
    // lacks: a file of an earlier version lacks the settings that later versions added.
    const QString mismatch = match || session->allowEditFixedSettings ? QString() : mismatchMessage(json);
    if (check.contains(QStringLiteral("error")) && mismatch.isEmpty()) {
        refuse(check.value(QStringLiteral("error")).toString());
        return;
    }
    if (!Board_Flash_IsOpen()) {
        refuse(tr("The unit's settings image cannot be opened again."));
        return;
    }

    if (match || session->allowEditFixedSettings) {
        if (!match && !holdsUnitSettings(check)) {
            refuse(tr("The file holds no settings of a unit."));
            return;
        }
        if (!target->importSettings(chosen.absoluteFilePath())) {
            qCCritical(main_d).noquote() << logPrefix(window, "on_actionImport_Settings_triggered")
                                         << "error import settings";
            warn(tr("Import settings failed"),
                 tr("%1\nThe unit's settings are unchanged.").arg(QDir::toNativeSeparators(path)));
            target->resumeGetStatus();
        }
        return;
    }

    if (mismatch.isEmpty()) {
        // Not a mismatch: the check itself failed (the unit's image could not be opened again).
        refuse(tr("The file could not be checked."));
        return;
    }
    warn(tr("Mismatch in import settings file!"), mismatch);
    target->resumeGetStatus();
}

void SettingsFileActions::exportSettings(SettingsEditTarget *target)
{
    QSettings settings;
    const QString folder = settings.value(settingsExportDir).toString();
    const QString proposal =
        proposedExportPath(folder, getQStringSettingValue(KEY_HWTYPE), getQStringSettingValue(KEY_SERIAL));
    if (!target)
        return;

    target->stopGetStatus();
    // An existing file is never replaced, so the dialog does not offer to replace it.
    const QString path = TarnFileDialog::getSaveFileName(window, tr("Open File"), proposal, tr("Files (*.kls)"),
                                                         QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty()) {
        target->resumeGetStatus();
        return;
    }
    settings.setValue(settingsExportDir, QFileInfo(path).absolutePath());
    reportExportFailure(exportSettingsFile(path));
    if (target->registered())
        target->resumeGetStatus();
}

SettingsFileActions::ExportResult SettingsFileActions::exportSettingsFile(const QString &dirFile)
{
    ExportResult result;
    // While a unit is edited, the image its store works on (after an import, that import's
    // copy): the file holds the settings the web application shows.
    const EditStateTarget editing(session);
    const QString source = editing.isNull() || session->settingsFile.isEmpty() ? session->settingsFile
                                                                               : editing.imageInUse();
    if (source.isEmpty())
        return result;
    result.attempted = true;
    qCDebug(main_d).noquote() << logPrefix(window, "slExportSettingsFile") << "dirFile:" << dirFile
                              << "settingsFile:" << source;

    // The file lands in the folder of the path given, under the name given, and nowhere
    // else: the name is a plain name, and what already stands there is left alone.
    const QFileInfo target(dirFile);
    const QFileInfo folder(target.absolutePath());
    const QString name = target.fileName();
    QString path;
    if (dirFile.isEmpty() || !isPlainFileName(name))
        result.error = tr("The name is no plain file name.");
    else if (!folder.isDir() || folder.canonicalFilePath().isEmpty())
        result.error = tr("The folder does not exist.");
    else {
        path = QDir(folder.canonicalFilePath()).filePath(name);
        const QFileInfo existing(path);
        if (existing.exists() || existing.isSymLink())
            result.error = tr("The file exists already; it was not replaced.");
    }
    if (result.error.isEmpty()) {
        // A file of the user's alone, as the image: it holds the unit's login.
        QFile file(source);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (file.error() != QFileDevice::NoError)
            result.error = tr("The copy failed: %1").arg(file.errorString());
        else if (const int error = OwnFile::writeNewPrivate(QFile::encodeName(path), bytes))
            result.error = tr("The copy failed: %1").arg(qt_error_string(error));
        else
            result.ok = true;
    }
    if (!result.ok)
        qCCritical(main_d).noquote() << logPrefix(window, "slExportSettingsFile") << "error export settings:"
                                     << result.error;
    return result;
}

void SettingsFileActions::reportExportFailure(const ExportResult &result)
{
    if (!result.attempted || result.ok)
        return;
    warn(tr("Export settings failed"), tr("The settings were not exported.\n%1").arg(result.error));
}

QString SettingsFileActions::exportFolderKey()
{
    return settingsExportDir;
}

QString SettingsFileActions::proposedExportPath(const QString &folder, const QString &hwtype, const QString &serial)
{
    // A name the import's "*.kls" filter and the REST import both take. The values come
    // from the unit: a name that would lead elsewhere is not proposed.
    const QString name = hwtype + QLatin1Char('-') + serial + QStringLiteral(".kls");
    return folder + QLatin1Char('/') + (isPlainFileName(name) ? name : QString());
}

QString SettingsFileActions::importFileProblem(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return info.isSymLink() ? tr("The link leads to no file.") : tr("The file does not exist.");
    // Checked before anything opens it: opening a pipe or a device could block or read forever.
    if (!info.isFile())
        return tr("The name is no regular file.");
    QFile file(path);
    if (!info.isReadable() || !file.open(QIODevice::ReadOnly))
        return tr("The file cannot be read.");
    const qint64 size = file.size();
    file.close();
    if (size > qint64(BOARD_FLASH_SIZE))
        return tr("The file is larger than a settings file (%1 bytes).").arg(size);
    if (size < qint64(BOARD_FLASH_SIZE))
        return tr("The file is smaller than a settings file (%1 bytes).").arg(size);
    return QString();
}

QString SettingsFileActions::mismatchMessage(const QByteArray &checkJson)
{
    const QJsonObject check = QJsonDocument::fromJson(checkJson).object();
    QString message;
    if (check.contains(QStringLiteral("orgHwtype")))
        message += tr("Type mismatch: %1 / %2\n")
                       .arg(check.value(QStringLiteral("orgHwtype")).toString(),
                            check.value(QStringLiteral("newHwtype")).toString());
    if (check.contains(QStringLiteral("orgSpecial")))
        message += tr("Special mismatch: %1 / %2\n")
                       .arg(check.value(QStringLiteral("orgSpecial")).toString(),
                            check.value(QStringLiteral("newSpecial")).toString());
    if (check.contains(QStringLiteral("orgSetVersion")))
        message += tr("Setings version mismatch: %1 / %2\n")
                       .arg(check.value(QStringLiteral("orgSetVersion")).toInt() & 0xFF)
                       .arg(check.value(QStringLiteral("newSetVersion")).toInt() & 0xFF);
    return message;
}
