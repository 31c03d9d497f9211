#pragma once
// Export and import of the edited unit's settings image as a settings file (".kls"),
// behind the main window's File menu. Export copies the unit's image to a file that the
// user names; import checks the chosen file's identity against the unit and lets the
// editing state program the unit from it. Both remember their last folder.
//
// A file is never replaced on export, and nothing is written beside the chosen folder. An
// import of a file that is missing, no regular file, unreadable, not the size of a settings
// image, or that holds no settings of a unit changes nothing, whatever the access code.
#include <QObject>
#include <QString>

class KL_EditSettings;
class QWidget;
class ToFromJson;
class UnitSession;

// What the actions ask of the editing session.
class SettingsEditTarget
{
public:
    virtual ~SettingsEditTarget() = default;
    // Still the session's editing state (a dialog may outlast it).
    virtual bool registered() const = 0;
    virtual void stopGetStatus() = 0;
    virtual void resumeGetStatus() = 0;
    // False when the import failed and the session's image was left untouched.
    virtual bool importSettings(const QString &path) = 0;
    // The image the store works on, which the import check opens again.
    virtual QString imageInUse() const = 0;
};

// The session's registered editing state as a target.
class EditStateTarget : public SettingsEditTarget
{
public:
    explicit EditStateTarget(UnitSession *session);
    bool isNull() const { return state == nullptr; }
    bool registered() const override;
    void stopGetStatus() override;
    void resumeGetStatus() override;
    bool importSettings(const QString &path) override;
    QString imageInUse() const override;

private:
    UnitSession *const session;
    KL_EditSettings *const state;
};

class SettingsFileActions
{
public:
    // window parents the dialogs and boxes; converter may be null (a private one is used).
    SettingsFileActions(QWidget *window, UnitSession *session, ToFromJson *converter);
    ~SettingsFileActions();

    // The menu actions; target null: no editing state is registered, nothing happens.
    void importSettings(SettingsEditTarget *target);
    void exportSettings(SettingsEditTarget *target);

    struct ExportResult
    {
        bool attempted = false; // false: no unit image, nothing was done
        bool ok = false;
        QString error;          // why it failed, for the user
    };
    // Copies the unit's settings image to dirFile: while the unit is edited, the image the
    // store works on (after an import, that import's copy). A failure is logged and
    // returned; the caller tells the user.
    ExportResult exportSettingsFile(const QString &dirFile);
    // Shows why an export failed, in a warning box.
    void reportExportFailure(const ExportResult &result);

    // The persistent key of the folder of the last export.
    static QString exportFolderKey();

    // The proposed export path: folder, "/", then the hardware type, "-", the serial number
    // and ".kls"; the folder alone when that is no plain file name.
    static QString proposedExportPath(const QString &folder, const QString &hwtype, const QString &serial);
    // Why the file cannot be imported, or empty when it may be checked.
    static QString importFileProblem(const QString &path);
    // The lines of the mismatch box from the import check's document.
    static QString mismatchMessage(const QByteArray &checkJson);

private:
    ToFromJson *converter();
    void warn(const QString &title, const QString &text);

    QWidget *const window;
    UnitSession *const session;
    ToFromJson *givenConverter;
    ToFromJson *ownConverter = nullptr;
};
