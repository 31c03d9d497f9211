// The modem-update batch files: one file per listed unit with its own port, nothing for a
// unit whose serial number or address could leave the folder or reach the command
// interpreter, and a clean-up that takes only the tool's own files.
#include "desktop/modembatchfiles.h"
#include "desktop/tarnmainwindow.h"
#include "frame/tarnconstants.h"
#include "session/unitsession.h"
#include "tests/desktop/desktoptestsupport.h"
#include "tests/desktop/filedialoganswers.h"
#include "tests/support/filesizecap.h"
#include "tests/support/logcapture.h"
#include "tests/support/otheruserclient.h"
#include "tests/support/statusline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as an empty array, so the checks compare with non-empty bytes
// or look for content, which an unopened file cannot satisfy.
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

// System adds links whose target is gone and Dirs adds folders, so a stray entry of those kinds
// shows up too. Sorting by name lets the result be compared with a literal list.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

class ModemBatchFilesTest : public DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        ASSERT_TRUE(folder.isValid());
    }
    QString path(const QString &name) const { return folder.filePath(name); }

    QTemporaryDir folder;
};

TEST_F(ModemBatchFilesTest, OneFilePerUnitWithItsOwnPortAndWindowsLines)
{
    // Ports count up from 8081 by place in the list, not by serial number: the second S2 is the
    // fourth entry and gets 8081 + 3 = 8084.
    const auto outcome = ModemBatchFiles::generate(
        folder.path(), {{"S1", "10.0.0.1"}, {"S2", "10.0.0.2"}, {"S3", "10.0.0.3"}, {"S2", "10.0.0.4"}});
    EXPECT_TRUE(outcome.refused.isEmpty());
    EXPECT_TRUE(outcome.failed.isEmpty());
    EXPECT_EQ(filesIn(folder.path()),
              QStringList({"Update_S1_port_8081.bat", "Update_S2_port_8082.bat", "Update_S2_port_8084.bat",
                           "Update_S3_port_8083.bat"}));
    // The content is compared byte for byte. readAll opens the file without text translation, so a
    // lone line feed would fail here.
    EXPECT_EQ(readAll(path("Update_S2_port_8082.bat")),
              QByteArray("rem serial: S2\r\nRmup.exe -r PX-4.3.14-ZEP -u 10.0.0.2 -p 8082 -noipterm\r\n\r\n"
                         "pause\r\n\r\n"));
    // The same serial number twice: one file per port.
    EXPECT_TRUE(readAll(path("Update_S2_port_8084.bat")).contains("-u 10.0.0.4 -p 8084"));
}

TEST_F(ModemBatchFilesTest, AUnitWithAnUnsafeSerialOrAddressGetsNoFile)
{
    // The serial numbers cover path separators, a parent folder, interpreter characters, white
    // space, line breaks, quotes, an empty value, a leading hyphen and a length of 13. The
    // addresses cover added text, three parts, a part of 256, a leading zero, an empty value, a
    // host name and a line break. Each row has just one bad value, so neither check can stand in
    // for the other.
    const struct {
        const char *serial;
        const char *ip;
    } refused[] = {
        {"../S1", "10.0.0.1"},      {"a/b", "10.0.0.1"},       {"a\\b", "10.0.0.1"},
        {"..", "10.0.0.1"},         {"S1&calc", "10.0.0.1"},   {"S1|del", "10.0.0.1"},
        {"S1>x", "10.0.0.1"},       {"%PATH%", "10.0.0.1"},    {"S1^", "10.0.0.1"},
        {"S 1", "10.0.0.1"},        {"S1\r\ndel", "10.0.0.1"}, {"\"S1\"", "10.0.0.1"},
        {"", "10.0.0.1"},           {"-S1", "10.0.0.1"},       {"ABCDEFGHIJKLM", "10.0.0.1"},
        {"S1", "10.0.0.1 & calc"},  {"S1", "10.0.0"},          {"S1", "256.0.0.1"},
        {"S1", "010.0.0.1"},        {"S1", ""},                {"S1", "host.example"},
        {"S1", "10.0.0.1\r\ndel"},
    };
    for (const auto &unit : refused) {
        const auto outcome = ModemBatchFiles::generate(folder.path(), {{unit.serial, unit.ip}});
        EXPECT_EQ(outcome.refused.size(), 1) << unit.serial << " " << unit.ip;
        EXPECT_TRUE(outcome.written.isEmpty()) << unit.serial << " " << unit.ip;
        EXPECT_TRUE(filesIn(folder.path()).isEmpty()) << unit.serial << " " << unit.ip;
        // The folder's parent got nothing either.
        EXPECT_FALSE(QFileInfo::exists(folder.filePath("../Update_S1_port_8081.bat")));
    }

    // A refused unit keeps its port: the next unit's port follows the list.
    const auto outcome = ModemBatchFiles::generate(folder.path(), {{"a/b", "10.0.0.1"}, {"KL-12_A", "10.0.0.2"}});
    // A hyphen inside the serial number and an underscore are accepted, unlike the leading hyphen
    // of -S1 above. As second in the list the unit gets 8081 + 1 = 8082.
    EXPECT_EQ(filesIn(folder.path()), QStringList({"Update_KL-12_A_port_8082.bat"}));
    EXPECT_EQ(outcome.written.size(), 1);
}

TEST_F(ModemBatchFilesTest, TheCleanUpTakesOnlyTheToolsOwnBatchFiles)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString linkTarget = outside.filePath("kept.bat");
    ASSERT_TRUE(writeFile(linkTarget, "target"));

    // Near misses of the tool's name pattern: no digits after the port, a lower-case first letter,
    // an added or upper-case extension, a space in the serial number, a letter after the digits.
    // Some differ from Update_S1_port_8081.bat in case alone, so the test needs a file system that
    // tells case apart.
    const QStringList others = {"other.bat", "Update_S1_port_.bat", "update_S1_port_8081.bat",
                                "Update_S1_port_8081.bat.txt", "Update_S1_port_8081.BAT", "Update_a b_port_1.bat",
                                "Update_S1_port_8081x.bat", "run.cmd"};
    for (const QString &name : others)
        ASSERT_TRUE(writeFile(path(name), "other"));
    // The name fits the pattern in full, so the folder survives because of its kind, not its name.
    ASSERT_TRUE(QDir(folder.path()).mkdir("Update_D1_port_9000.bat"));
    for (const char *name : {"Update_S1_port_8081.bat", "Update_OLD_port_8099.bat"})
        ASSERT_TRUE(writeFile(path(name), "old"));
    ASSERT_TRUE(QFile::link(linkTarget, path("Update_L1_port_8090.bat")));

    const auto outcome = ModemBatchFiles::generate(folder.path(), {{"S1", "10.0.0.1"}});
    // The three are the old S1 file, the OLD file and the link. The S1 file counts as removed
    // although the same call then writes it anew.
    EXPECT_EQ(outcome.removed, 3);
    for (const QString &name : others)
        EXPECT_EQ(readAll(path(name)), QByteArray("other")) << name.toStdString();
    EXPECT_TRUE(QFileInfo(path("Update_D1_port_9000.bat")).isDir());
    EXPECT_FALSE(QFileInfo::exists(path("Update_OLD_port_8099.bat")));
    // isSymLink looks at the entry itself, where exists would follow the link and answer for its
    // target.
    EXPECT_FALSE(QFileInfo(path("Update_L1_port_8090.bat")).isSymLink());
    EXPECT_EQ(readAll(linkTarget), QByteArray("target"));
    EXPECT_TRUE(readAll(path("Update_S1_port_8081.bat")).startsWith("rem serial: S1\r\n"));
}

// Someone who may write into the chosen folder plants a link where a unit's file is to go
// while the files are written (here: as the unit before it is refused): the link is
// replaced by the unit's file, and the file it points at or shares its data with stays as
// it was.
TEST_F(ModemBatchFilesTest, ALinkPlantedWhileTheFilesAreWrittenIsReplacedNotWrittenThrough)
{
    // Hard links work within one file system only. Both temporary folders are made in the system's
    // temporary location, so the link can be set.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString target = outside.filePath("kept.bat");
    const QString planted = path("Update_S2_port_8082.bat");
    for (const bool hard : {true, false}) {
        SCOPED_TRACE(hard ? "hard link" : "symbolic link");
        QFile::remove(planted);
        QFile::remove(target);
        ASSERT_TRUE(writeFile(target, "target"));
        tarntest::LogCapture log;
        // The refusal of the first unit is logged inside generate, before the second unit's file
        // is written. A link planted ahead of the call would fall to the clean-up, as in the test
        // above, and would not reach the write at all.
        log.whenLogged(QStringLiteral("no batch file:"), [&] {
            if (hard)
                ::link(QFile::encodeName(target).constData(), QFile::encodeName(planted).constData());
            else
                QFile::link(target, planted);
        });
        const auto outcome = ModemBatchFiles::generate(folder.path(), {{"../S1", "10.0.0.1"}, {"S2", "10.0.0.2"}});
        EXPECT_EQ(outcome.written, QStringList({planted}));
        EXPECT_EQ(readAll(target), QByteArray("target"));
        struct stat st;
        // lstat describes the entry itself. With stat, a symbolic link left in place would pass as
        // the regular file it points at.
        ASSERT_EQ(::lstat(QFile::encodeName(planted).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // This decides the hard link case, where the file type is regular either way: a file
        // written through the link would still share its data with the target and count 2.
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_TRUE(readAll(planted).startsWith("rem serial: S2\r\n"));
    }
}

// In a folder that others may write in too, another user's file or link named like the
// tool's own is that user's: the clean-up leaves it.
TEST_F(ModemBatchFilesTest, TheCleanUpLeavesAnotherUsersBatchFiles)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    const QString otherFile = path("Update_O1_port_8095.bat");
    const QString otherLink = path("Update_O2_port_8096.bat");
    ASSERT_TRUE(writeFile(otherFile, "other"));
    ASSERT_TRUE(QFile::link(otherFile, otherLink));
    // lchown changes the owner of the link itself. A plain chown would follow otherLink and leave
    // the link with the user running the test.
    for (const QString &name : {otherFile, otherLink})
        ASSERT_EQ(::lchown(QFile::encodeName(name).constData(), tarntest::otherUid, tarntest::otherUid), 0);
    // The user's own old file is the control: its removal shows that the clean-up ran and passed
    // over the other two by owner.
    ASSERT_TRUE(writeFile(path("Update_OLD_port_8099.bat"), "old"));

    const auto outcome = ModemBatchFiles::generate(folder.path(), {{"S1", "10.0.0.1"}});
    EXPECT_EQ(outcome.removed, 1);
    EXPECT_EQ(readAll(otherFile), QByteArray("other"));
    EXPECT_TRUE(QFileInfo(otherLink).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(path("Update_OLD_port_8099.bat")));
}

TEST_F(ModemBatchFilesTest, AFileThatCannotBeWrittenLeavesTheOthers)
{
    // A folder standing where the first unit's file would go.
    ASSERT_TRUE(QDir(folder.path()).mkdir("Update_S1_port_8081.bat"));
    const auto outcome = ModemBatchFiles::generate(folder.path(), {{"S1", "10.0.0.1"}, {"S2", "10.0.0.2"}});
    EXPECT_EQ(outcome.failed, QStringList({path("Update_S1_port_8081.bat")}));
    EXPECT_EQ(outcome.written, QStringList({path("Update_S2_port_8082.bat")}));
}

// A full disk takes only part of a file: no half batch file is left to be run.
TEST_F(ModemBatchFilesTest, AFileAFullDiskCutShortIsNotLeft)
{
    ModemBatchFiles::Outcome outcome;
    {
        // The S1 file is 84 bytes long: 16 for the rem line, 59 for the command with its blank
        // line, 9 for the pause. A cap of 40 therefore falls inside the command. The inner block
        // lifts the cap before the checks run.
        tarntest::FileSizeCap cap(40);
        ASSERT_TRUE(cap.active());
        outcome = ModemBatchFiles::generate(folder.path(), {{"S1", "10.0.0.1"}});
    }
    EXPECT_EQ(outcome.failed, QStringList({path("Update_S1_port_8081.bat")}));
    EXPECT_TRUE(outcome.written.isEmpty());
    EXPECT_EQ(filesIn(folder.path()), QStringList());
}

// The button of the main window: the folder dialog, the remembered folder and the files.
class GenBatButtonTest : public ModemBatchFilesTest
{
protected:
    void SetUp() override
    {
        ModemBatchFilesTest::SetUp();
        session = std::make_unique<UnitSession>(options);
        window = std::make_unique<TarnMainWindow>(options, session.get());
    }
    void TearDown() override
    {
        // The window was given a plain pointer to the session, so it has to go first.
        window.reset();
        session.reset();
        ModemBatchFilesTest::TearDown();
    }
    void addUnit(const QString &serial, const QString &ip, const QString &mac)
    {
        session->dialerList.append(new DialerInfo("loc", "KL", serial, ip, mac, "10200", false, 0));
    }

    // Members are destroyed in reverse order of declaration, so the options outlive the session
    // and the window that were built from them.
    CommandLineOptions options;
    std::unique_ptr<UnitSession> session;
    std::unique_ptr<TarnMainWindow> window;
};

TEST_F(GenBatButtonTest, NoUnitsNoDialog)
{
    FileDialogAnswers dialogs({folder.path()});
    window->on_btGenBatFiles_clicked();
    EXPECT_TRUE(dialogs.requests.isEmpty());
    EXPECT_TRUE(filesIn(folder.path()).isEmpty());
}

TEST_F(GenBatButtonTest, TheChosenFolderGetsTheFilesAndIsRemembered)
{
    addUnit("S1", "10.0.0.1", "02:00:00:00:00:01");
    addUnit("S/2", "10.0.0.2", "02:00:00:00:00:02");
    window->genBatDestDir = "/start";
    {
        // Without prepared answers the dialog counts as cancelled. The request is still recorded,
        // so its start folder and options can be checked.
        FileDialogAnswers cancelled;
        window->on_btGenBatFiles_clicked();
        ASSERT_EQ(cancelled.requests.size(), 1);
        EXPECT_EQ(cancelled.requests[0].kind, TarnFileDialog::Kind::ExistingDirectory);
        EXPECT_EQ(cancelled.requests[0].dir, "/start");
        EXPECT_EQ(cancelled.requests[0].options, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
        EXPECT_EQ(window->genBatDestDir, "/start");
        EXPECT_FALSE(QSettings().contains(GenBatDestDir));
    }
    // The second answer is empty, which cancels the second click. That click is there to show
    // which folder the dialog starts in next time.
    FileDialogAnswers dialogs({folder.path(), QString()});
    window->on_btGenBatFiles_clicked();
    EXPECT_EQ(window->genBatDestDir, folder.path());
    EXPECT_EQ(QSettings().value(GenBatDestDir).toString(), folder.path());
    EXPECT_EQ(filesIn(folder.path()), QStringList({"Update_S1_port_8081.bat"}));
    window->on_btGenBatFiles_clicked();
    EXPECT_EQ(dialogs.requests.last().dir, folder.path());
}

// A file that cannot be written is said in the window, not only in the log.
TEST_F(GenBatButtonTest, AFileThatCannotBeWrittenIsSaidInTheStatusLine)
{
    addUnit("S1", "10.0.0.1", "02:00:00:00:00:01");
    addUnit("S2", "10.0.0.2", "02:00:00:00:00:02");
    ASSERT_TRUE(QDir(folder.path()).mkdir("Update_S1_port_8081.bat"));
    FileDialogAnswers dialogs({folder.path()});
    window->on_btGenBatFiles_clicked();
    const QStatusBar *status = window->findChild<QStatusBar *>("statusBar");
    ASSERT_NE(status, nullptr);
    const QString message = tarntest::statusMessageText(status);
    EXPECT_TRUE(message.contains("Update_S1_port_8081.bat")) << message.toStdString();
    // The unit that got its file is not named, so the message points at the failed file alone.
    EXPECT_FALSE(message.contains("Update_S2_port_8082.bat")) << message.toStdString();
}

} // namespace
