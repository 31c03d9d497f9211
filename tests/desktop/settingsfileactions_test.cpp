// Settings file export and import behind the File menu: the dialogs, the remembered
// folders, the identity check and its box, and the files that are refused without any
// change to the unit, its image or the chosen file.
#include "desktop/settingsfileactions.h"
#include "desktop/tarnmainwindow.h"
#include "session/unitsession.h"
#include "settings/hwcapabilities.h"
#include "settings/typedsettings.h"
#include "tests/desktop/desktoptestsupport.h"
#include "tests/desktop/filedialoganswers.h"
#include "tests/support/logcapture.h"
#include "tests/support/storeimage.h"
#include "ui_tarnmainwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The first three keys go into each image the tests write. The last is written just for tables
// later than version 3.
constexpr quint16 keySettingsVersion = 65002;
constexpr quint16 keySerial = 65004;
constexpr quint16 keySwSpecial = 65010;
constexpr quint16 keyPeriodicCheck = 1027; // since settings version 4

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The editing state as the actions see it, recording what they ask.
class FakeTarget : public SettingsEditTarget
{
public:
    // The path stands for the image the unit is working on. The fake hands it out and does not
    // touch the file, so a change to the image comes from the actions under test.
    explicit FakeTarget(const QString &imageInUse)
        : image(imageInUse)
    {
    }
    bool registered() const override { return isRegistered; }
    void stopGetStatus() override { ++stops; }
    void resumeGetStatus() override { ++resumes; }
    // Records the path and gives the prepared result. An entry in imports means that the file
    // passed the checks made before this call.
    bool importSettings(const QString &path) override
    {
        imports << path;
        return importResult;
    }
    QString imageInUse() const override { return image; }

    bool isRegistered = true;
    bool importResult = true;
    QString image;
    // Stops and resumes are counted apart. A refused or cancelled import has to resume the polling
    // it stopped, while a successful one leaves that to the editing state.
    int stops = 0;
    int resumes = 0;
    QStringList imports;
};

// The three items an import compares between the unit and the file. The version is a quint8
// because it is stored through putU8Key.
struct Identity
{
    const char *hwtype;
    const char *special;
    quint8 version;
};

const Identity unitIdentity = {"KL-TEST", "AB", 3};

class SettingsFileActionsTest : public DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        // The settings store is reached through free functions without a handle, so it is shared
        // by the whole process. Resetting it keeps an image opened by an earlier test out of this
        // one.
        DbStoreResetForTest();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("files"));
        unitImage = dir.filePath("KL0001.kls");
        writeImage(unitImage, unitIdentity, "KL0001");
        // writeImage leaves the store on the image it wrote. It is opened again the way a test
        // expects to find it, with the unit's values readable.
        openUnitImage();
        session = std::make_unique<UnitSession>(options);
        // The session's path is the source that an export copies from. It names the same file as
        // the open image.
        session->settingsFile = unitImage;
        window = std::make_unique<TarnMainWindow>(options, session.get());
    }
    void TearDown() override
    {
        // The window holds a plain pointer to the session, so it is destroyed first. The store is
        // reset after both are gone.
        window.reset();
        session.reset();
        DbStoreResetForTest();
        DesktopTest::TearDown();
    }

    // A settings image of the given settings version's table (3 unless told) with the given
    // identity; the store's open image is left closed or as the caller reopens it. An image
    // of a later version holds a setting that version 3 lacks.
    void writeImage(const QString &path, const Identity &identity, const char *serial, int tableVersion = 3)
    {
        uint16_t count = 0;
        const SchemaEntry *table = schemaTableOfVersion(tableVersion, &count);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(Board_Flash_Open(path.toUtf8().constData(), 1), 1);
        // The table and the type number are set for the same version, and both come before
        // DbStoreInit, so that the values written below meet the table they belong to.
        ASSERT_EQ(altSettingsSetSchemaTable(table, count), 0);
        altSettingsSetSchemaType(tableVersion);
        DbStoreInit(0);
        putTextKey(KEY_HWTYPE, identity.hwtype);
        putTextKey(keySwSpecial, identity.special);
        putTextKey(keySerial, serial);
        // The stored version is independent of the table used for the layout. settingsFile()
        // writes with the version 3 table even for an identity that claims version 4 or 5, so
        // those files differ in the stored number alone.
        putU8Key(keySettingsVersion, identity.version);
        putTextKey(1001, "Location");
        if (tableVersion > 3)
            putU8Key(keyPeriodicCheck, 1);
        DbStoreInit(0);
    }
    // Needed after writing any other image, because the store has a single image open and
    // getQStringSettingValue reads from that one.
    void openUnitImage()
    {
        ASSERT_EQ(Board_Flash_Open(unitImage.toUtf8().constData(), 0), 1);
        DbStoreInit(0);
    }
    // A settings file in the import folder, the unit's image open again afterwards.
    QString settingsFile(const QString &name, const Identity &identity)
    {
        const QString path = files(name);
        // The serial number differs from the unit's KL0001. Files made here are still imported
        // without a message, so the serial number takes no part in the comparison. It also tells
        // later checks which image is open.
        writeImage(path, identity, "OTHER1");
        openUnitImage();
        return path;
    }
    QString files(const QString &name) const { return dir.filePath("files/" + name); }

    CommandLineOptions options;
    QTemporaryDir dir;
    QString unitImage;
    std::unique_ptr<UnitSession> session;
    std::unique_ptr<TarnMainWindow> window;
};

// ---- import ----

TEST_F(SettingsFileActionsTest, AMatchingFileIsImportedWithoutAMessage)
{
    const QString file = settingsFile("same.kls", unitIdentity);
    FakeTarget target(unitImage);
    BoxRecorder boxes;
    FileDialogAnswers dialogs({file});
    SettingsFileActions(window.get(), session.get(), nullptr).importSettings(&target);

    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests[0].kind, TarnFileDialog::Kind::OpenFile);
    EXPECT_EQ(dialogs.requests[0].caption, "Open File");
    EXPECT_EQ(dialogs.requests[0].filter, "Files (*.kls)");
    // The editing state gets the absolute path, so the import does not depend on the working
    // folder.
    EXPECT_EQ(target.imports, QStringList({QFileInfo(file).absoluteFilePath()}));
    EXPECT_TRUE(boxes.requests.isEmpty());
    EXPECT_EQ(target.stops, 1);
    EXPECT_EQ(target.resumes, 0); // the editing state programs the unit from the file
    EXPECT_EQ(QSettings().value("SettingsImportDir").toString(), QFileInfo(file).absolutePath());

    // The next import starts in that folder.
    FileDialogAnswers again;
    SettingsFileActions(window.get(), session.get(), nullptr).importSettings(&target);
    // No answer is prepared, so this second dialog is cancelled. Its recorded request is enough to
    // see the start folder.
    EXPECT_EQ(again.requests[0].dir, QFileInfo(file).absolutePath());
}

TEST_F(SettingsFileActionsTest, AMismatchListsEachItemAndImportsNothing)
{
    // Each differing item gets a line of its own with the unit's value first and the file's
    // second. The type KL-%2 checks that a percent sign from the file reaches the text as it is:
    // filled in with repeated QString::arg calls, it could be taken for a placeholder.
    const struct {
        Identity file;
        bool accessCode;
        const char *message; // null: imported
        int unitVersion = 3; // the unit's settings version and the table of its image
    } cases[] = {
        {{"KL-TEST", "AB", 5}, false, "Setings version mismatch: 3 / 5\n"},
        {{"KL-OTHER", "CD", 4}, false, "Type mismatch: KL-TEST / KL-OTHER\nSpecial mismatch: AB / CD\n"
                                       "Setings version mismatch: 3 / 4\n"},
        {{"KL-%2", "AB", 3}, false, "Type mismatch: KL-TEST / KL-%2\n"},
        {{"KL-OTHER", "CD", 4}, true, nullptr},
        // A file of an earlier version lacks the settings that later versions added.
        {{"KL-TEST", "AB", 3}, false, "Setings version mismatch: 5 / 3\n", 5},
    };
    for (const auto &c : cases) {
        const QString file = settingsFile("other.kls", c.file);
        // The unit's image goes last: its table is the one installed, as after its login.
        writeImage(unitImage, {unitIdentity.hwtype, unitIdentity.special, quint8(c.unitVersion)}, "KL0001",
                   c.unitVersion);
        // Read after the image was rewritten for this case, so the later comparison sees changes
        // made by the import alone.
        const QByteArray unitBefore = readAll(unitImage);
        // With the access code the second identity, which differs in all three items, is let
        // through without a box.
        session->allowEditFixedSettings = c.accessCode;
        FakeTarget target(unitImage);
        BoxRecorder boxes;
        FileDialogAnswers dialogs({file});
        SettingsFileActions(window.get(), session.get(), nullptr).importSettings(&target);
        if (!c.message) {
            EXPECT_EQ(target.imports.size(), 1);
            EXPECT_TRUE(boxes.requests.isEmpty());
            continue;
        }
        EXPECT_TRUE(target.imports.isEmpty()) << c.message;
        ASSERT_EQ(boxes.requests.size(), 1) << c.message;
        EXPECT_EQ(boxes.requests[0].kind, TarnMessageBox::Kind::Warning);
        EXPECT_EQ(boxes.requests[0].title, "Mismatch in import settings file!");
        EXPECT_EQ(boxes.requests[0].text.toStdString(), c.message);
        // Nothing was programmed, so the polling stopped for the dialog has to go on.
        EXPECT_EQ(target.resumes, 1);
        EXPECT_EQ(readAll(unitImage), unitBefore);
        EXPECT_EQ(getQStringSettingValue(KEY_HWTYPE), "KL-TEST"); // the unit's image is open again
    }
}

TEST_F(SettingsFileActionsTest, ABadFileChangesNothingWhateverTheAccessCode)
{
    const QString valid = settingsFile("valid.kls", unitIdentity);
    // The bytes of a valid image are the raw material for the bad ones: one byte too long, twice
    // as long, cut to 100 bytes, or the right length with useless content. The last kind cannot be
    // caught by size.
    const QByteArray image = readAll(valid);
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString outside = elsewhere.filePath("outside.kls");
    ASSERT_TRUE(QFile::copy(valid, outside));

    const struct {
        const char *name;
        // Each file is made when its turn comes, so a skipped case leaves nothing behind. The pipe
        // has no writer: an import that simply opened it for reading would block and hang the
        // test.
        std::function<QString()> make;
        bool onlyWithoutCode; // a mismatch, which the access code lets through by design
    } cases[] = {
        {"missing", [&] { return files("missing.kls"); }, false},
        {"folder", [&] { QDir(files("")).mkdir("folder.kls"); return files("folder.kls"); }, false},
        {"pipe", [&] { ::mkfifo(files("pipe.kls").toUtf8().constData(), 0600); return files("pipe.kls"); }, false},
        {"dangling link", [&] { QFile::link(files("none.kls"), files("dangling.kls")); return files("dangling.kls"); }, false},
        {"link out of the folder", [&] { QFile::link(outside, files("out.kls")); return files("out.kls"); }, false},
        {"oversized", [&] { writeFile(files("big.kls"), image + "x"); return files("big.kls"); }, false},
        {"huge", [&] { writeFile(files("huge.kls"), image + image); return files("huge.kls"); }, false},
        {"short", [&] { writeFile(files("short.kls"), image.left(100)); return files("short.kls"); }, false},
        {"empty", [&] { writeFile(files("empty.kls"), QByteArray()); return files("empty.kls"); }, false},
        {"unreadable", [&] {
             writeFile(files("locked.kls"), image);
             // The content is written first, since the empty permission set takes away the right
             // to write as well as to read.
             QFile::setPermissions(files("locked.kls"), QFileDevice::Permissions());
             return files("locked.kls");
         }, false},
        {"blank image", [&] { writeFile(files("blank.kls"), QByteArray(image.size(), char(0xFF))); return files("blank.kls"); }, false},
        {"zeros", [&] { writeFile(files("zeros.kls"), QByteArray(image.size(), '\0')); return files("zeros.kls"); }, false},
        {"text", [&] { writeFile(files("text.kls"), QByteArray(image.size(), 'a')); return files("text.kls"); }, false},
        {"other unit type", [&] { return settingsFile("foreign.kls", {"KL-OTHER", "AB", 3}); }, true},
    };
    for (const auto &c : cases) {
        if (QByteArray(c.name) == "unreadable" && ::geteuid() == 0)
            continue; // the superuser reads every file
        const QString file = c.make();
        // The access code excuses a differing identity but not a damaged or unreachable file, so
        // each bad file is tried both ways. The file of the other unit type is the exception and
        // runs without the code.
        for (const bool accessCode : {false, true}) {
            if (accessCode && c.onlyWithoutCode)
                continue;
            SCOPED_TRACE(std::string(c.name) + (accessCode ? " with access code" : ""));
            session->allowEditFixedSettings = accessCode;
            const QByteArray unitBefore = readAll(unitImage);
            const QFileInfo info(file);
            // Guarded because reading the pipe would block and a folder has no bytes to read.
            // QFileInfo keeps its first answers, so the same test after the import takes the same
            // branch.
            const QByteArray fileBefore = info.isFile() && info.isReadable() ? readAll(file) : QByteArray();
            FakeTarget target(unitImage);
            BoxRecorder boxes;
            FileDialogAnswers dialogs({file});
            SettingsFileActions(window.get(), session.get(), nullptr).importSettings(&target);

            EXPECT_TRUE(target.imports.isEmpty());
            EXPECT_EQ(boxes.requests.size(), 1);
            EXPECT_EQ(target.resumes, 1);
            EXPECT_EQ(readAll(unitImage), unitBefore);
            if (info.isFile() && info.isReadable()) {
                EXPECT_EQ(readAll(file), fileBefore);
            }
            // Looking for a file that is not there must not create it, as opening it for writing
            // would.
            EXPECT_FALSE(QFileInfo::exists(files("missing.kls")));
            EXPECT_EQ(readAll(outside), image);
            EXPECT_EQ(getQStringSettingValue(KEY_HWTYPE), "KL-TEST");
            // The image files made from valid settings carry OTHER1 here. Reading KL0001 therefore
            // proves that the unit's image is open again, not a copy with the same type.
            EXPECT_EQ(getQStringSettingValue(keySerial), "KL0001");
        }
    }
}

TEST_F(SettingsFileActionsTest, CancelledImportsDoNothing)
{
    const QString file = settingsFile("same.kls", unitIdentity);
    {
        FileDialogAnswers dialogs({file});
        SettingsFileActions(window.get(), session.get(), nullptr).importSettings(nullptr);
        // An answer was waiting, so the empty list shows that without a target the import ends
        // before its dialog.
        EXPECT_TRUE(dialogs.requests.isEmpty());
    }
    {
        FakeTarget target(unitImage);
        FileDialogAnswers cancelled;
        SettingsFileActions(window.get(), session.get(), nullptr).importSettings(&target);
        EXPECT_TRUE(target.imports.isEmpty());
        EXPECT_EQ(target.resumes, 1);
        // Cancelling gives no folder to remember, so the key is not created.
        EXPECT_FALSE(QSettings().contains("SettingsImportDir"));
    }
}

TEST_F(SettingsFileActionsTest, AnImportChosenAfterTheSessionEndedSaysWhyNothingWasImported)
{
    const QString file = settingsFile("same.kls", unitIdentity);
    const QByteArray unitBefore = readAll(unitImage);
    // The unit was let go while the dialog was open.
    FakeTarget target(unitImage);
    BoxRecorder boxes;
    FileDialogAnswers dialogs;
    // The hook takes the place of the prepared answers. It ends the registration during the dialog
    // call, so a check made before the dialog has already passed and the refusal has to come from
    // one made after it.
    TarnFileDialog::setHook([&](const TarnFileDialog::Request &) {
        target.isRegistered = false;
        return file;
    });
    tarntest::LogCapture log;
    SettingsFileActions(window.get(), session.get(), nullptr).importSettings(&target);
    EXPECT_TRUE(target.imports.isEmpty());
    EXPECT_EQ(target.resumes, 0); // no polling to resume
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].kind, TarnMessageBox::Kind::Warning);
    EXPECT_EQ(boxes.requests[0].title, "Import settings file refused");
    EXPECT_TRUE(boxes.requests[0].text.contains("session")) << boxes.requests[0].text.toStdString();
    // The box names the file as the user knows it, with the separators of the platform.
    EXPECT_TRUE(boxes.requests[0].text.contains(QDir::toNativeSeparators(file)));
    EXPECT_TRUE(log.contains(QtWarningMsg, "import refused"));
    EXPECT_EQ(readAll(unitImage), unitBefore);
}

TEST_F(SettingsFileActionsTest, AFailedImportIsReported)
{
    const QString file = settingsFile("same.kls", unitIdentity);
    FakeTarget target(unitImage);
    target.importResult = false;
    BoxRecorder boxes;
    FileDialogAnswers dialogs({file});
    tarntest::LogCapture log;
    SettingsFileActions(window.get(), session.get(), nullptr).importSettings(&target);
    EXPECT_EQ(target.imports.size(), 1);
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].title, "Import settings failed");
    // Unlike a successful import, a failed one does not hand the unit over to be programmed, so
    // the polling is resumed here.
    EXPECT_EQ(target.resumes, 1);
    EXPECT_TRUE(log.contains(QtCriticalMsg, "error import settings"));
}

TEST_F(SettingsFileActionsTest, TheMenuActionsWaitForTheEditingStateToRegister)
{
    // Entered but not yet registered: both actions stop before their dialog.
    ASSERT_EQ(session->editSettingsState, nullptr);
    BoxRecorder boxes;
    // One answer per action. Had either gone as far as its dialog, a request would have been
    // recorded, and the export could have written x.kls.
    FileDialogAnswers dialogs({files("x.kls"), files("x.kls")});
    window->ui->actionImport_Settings->trigger();
    window->ui->actionExport_Settings->trigger();
    EXPECT_TRUE(dialogs.requests.isEmpty());
    EXPECT_TRUE(boxes.requests.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(files("x.kls")));
}

// ---- export ----

TEST_F(SettingsFileActionsTest, TheProposedNameIsOneTheImportTakes)
{
    // The name is hardware type, hyphen, serial number and .kls, added after the folder and a
    // slash. Two folders already contain the type or the whole name, which must not keep it from
    // being added. A value with a path separator drops the name altogether, so KL/.. with B leaves
    // just /exports/.
    const struct {
        const char *folder, *hwtype, *serial, *proposal;
    } cases[] = {
        {"/exports", "KLQ8-ETH", "SIM000001", "/exports/KLQ8-ETH-SIM000001.kls"},
        {"/KLQ8-ETH-SIM000001", "KLQ8-ETH", "SIM000001", "/KLQ8-ETH-SIM000001/KLQ8-ETH-SIM000001.kls"},
        {"/exports/KLQ8-ETH", "KLQ8-ETH", "SIM000001", "/exports/KLQ8-ETH/KLQ8-ETH-SIM000001.kls"},
        {"", "A", "B", "/A-B.kls"},
        // Values of the unit that would lead out of the folder: the folder alone.
        {"/exports", "KL/..", "B", "/exports/"},
        {"/exports", "A", "../../etc/x", "/exports/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SettingsFileActions::proposedExportPath(c.folder, c.hwtype, c.serial).toStdString(), c.proposal);
}

TEST_F(SettingsFileActionsTest, ExportCopiesTheUnitsImageAndRemembersTheFolder)
{
    QSettings().setValue("SettingsExportDir", dir.filePath("files"));
    // Differs from the proposal and contains a space, which shows that the export writes to the
    // path the dialog gave back.
    const QString target = files("KL-TEST-KL0001 export.kls");
    FakeTarget editing(unitImage);
    BoxRecorder boxes;
    FileDialogAnswers dialogs({target});
    SettingsFileActions(window.get(), session.get(), nullptr).exportSettings(&editing);

    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests[0].kind, TarnFileDialog::Kind::SaveFile);
    EXPECT_EQ(dialogs.requests[0].caption, "Open File");
    EXPECT_EQ(dialogs.requests[0].dir.toStdString(), (dir.filePath("files") + "/KL-TEST-KL0001.kls").toStdString());
    // The dialog does not ask about replacing a file, which fits the export itself: it refuses an
    // existing target, as the test of refused exports shows.
    EXPECT_TRUE(dialogs.requests[0].options.testFlag(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(readAll(target), readAll(unitImage));
    EXPECT_TRUE(boxes.requests.isEmpty());
    EXPECT_EQ(editing.stops, 1);
    // An export changes nothing in the unit, so the polling resumes after success too, unlike
    // after an import.
    EXPECT_EQ(editing.resumes, 1);
    EXPECT_EQ(QSettings().value("SettingsExportDir").toString(), QFileInfo(target).absolutePath());

    // Cancelled: nothing written, the polling goes on; without an editing state: no dialog.
    FileDialogAnswers cancelled;
    SettingsFileActions(window.get(), session.get(), nullptr).exportSettings(&editing);
    EXPECT_EQ(editing.resumes, 2);
    SettingsFileActions(window.get(), session.get(), nullptr).exportSettings(nullptr);
    // The count covers both calls: the cancelled one made the single request, and the one without
    // an editing state added none.
    EXPECT_EQ(cancelled.requests.size(), 1);
}

TEST_F(SettingsFileActionsTest, AFileExportedUnderTheProposedNameImportsAgain)
{
    QSettings().setValue("SettingsExportDir", dir.filePath("files"));
    FakeTarget editing(unitImage);
    BoxRecorder boxes;
    // The user takes the proposal, then chooses among the files the import's filter shows.
    TarnFileDialog::setHook([](const TarnFileDialog::Request &request) {
        // For a save request dir holds the full proposed path, so returning it is what pressing
        // Save without typing does.
        if (request.kind == TarnFileDialog::Kind::SaveFile)
            return request.dir;
        // Cuts the pattern out of the filter text: from Files (*.kls) the part after the opening
        // bracket is *.kls), and the part before the closing one is *.kls.
        const QString pattern = request.filter.section('(', 1).section(')', 0, 0);
        const QStringList shown = QDir(request.dir).entryList({pattern}, QDir::Files);
        // An exported name that the filter does not show leaves the list empty. The empty path
        // then cancels the import, and the check of the imports below fails.
        return shown.size() == 1 ? QDir(request.dir).filePath(shown.first()) : QString();
    });
    SettingsFileActions actions(window.get(), session.get(), nullptr);
    actions.exportSettings(&editing);
    const QString exported = files("KL-TEST-KL0001.kls");
    EXPECT_EQ(readAll(exported), readAll(unitImage));
    QSettings().setValue("SettingsImportDir", dir.filePath("files"));
    actions.importSettings(&editing);
    // The hook was set directly, without an object that holds it, so it is cleared by hand before
    // it can answer the dialogs of a later test.
    TarnFileDialog::clearHook();
    EXPECT_EQ(editing.imports, QStringList({exported}));
    EXPECT_TRUE(boxes.requests.isEmpty());
}

TEST_F(SettingsFileActionsTest, ARefusedOrFailedExportIsReportedAndReplacesNothing)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString outsideFile = elsewhere.filePath("victim.kls");
    ASSERT_TRUE(writeFile(outsideFile, "keep"));
    ASSERT_TRUE(writeFile(files("existing.kls"), "keep"));
    ASSERT_TRUE(QFile::link(outsideFile, files("link.kls")));
    // The target of this link does not exist. An export that followed the link would create
    // new.kls outside the chosen folder, which is looked for below.
    ASSERT_TRUE(QFile::link(elsewhere.filePath("new.kls"), files("dangling.kls")));
    ASSERT_TRUE(QDir(files("")).mkdir("sub.kls"));

    const QString targets[] = {
        files("existing.kls"), files("link.kls"), files("dangling.kls"), files("sub.kls"),
        files("nofolder/x.kls"), files(".."), files(""), QString(),
    };
    for (QString target : targets) {
        SCOPED_TRACE(target.toStdString());
        BoxRecorder boxes;
        tarntest::LogCapture log;
        // The slot is called directly with the path, past the dialog, so these refusals are the
        // export's own and do not rest on what a file dialog would accept.
        window->slExportSettingsFile(target);
        ASSERT_EQ(boxes.requests.size(), 1);
        EXPECT_EQ(boxes.requests[0].title, "Export settings failed");
        EXPECT_TRUE(log.contains(QtCriticalMsg, "error export settings"));
    }
    EXPECT_EQ(readAll(files("existing.kls")), "keep");
    EXPECT_EQ(readAll(outsideFile), "keep");
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath("new.kls")));
    EXPECT_FALSE(QFileInfo::exists(files("nofolder")));
    // The listing catches a file of any visible name in the other folder, such as a temporary one,
    // not just the two names checked above.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files), QStringList({"victim.kls"}));

    // A source that cannot be read: the copy fails, and says so.
    session->settingsFile = dir.filePath("gone.kls");
    BoxRecorder boxes;
    QString target = files("fromgone.kls");
    window->slExportSettingsFile(target);
    EXPECT_EQ(boxes.requests.size(), 1);
    // The target is a valid new path, so the failure lies with the source. The failed copy must
    // not leave an empty or partial file under the chosen name.
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(SettingsFileActionsTest, WithoutAUnitImageExportDoesNothing)
{
    // An empty path means that there is no image to copy, and the export returns quietly. That
    // differs from a path whose file is gone, which is reported with a box.
    session->settingsFile.clear();
    BoxRecorder boxes;
    tarntest::LogCapture log;
    QString target = files("x.kls");
    window->slExportSettingsFile(target);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(boxes.requests.isEmpty());
    EXPECT_EQ(log.count("slExportSettingsFile"), 0);
}

} // namespace
