// The command completion file: its entries, loading at start and import.
#include "debugserver/clicommands.h"
#include "debugserver/debugserverconstants.h"
#include "tests/debugserver/debugservertest.h"
#include "tests/support/logcapture.h"

#include <QCompleter>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QStringListModel>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Checks how the bytes of a command completion file become a sorted list of entries and how a
// window loads and replaces that file. The entry tests call the parsing function directly with raw
// bytes. The window tests write the file first, as it is read while the window is built, then
// import another one and compare the stored bytes with the completer's list. Failed imports are
// recognised by their critical log message.
struct EntryCase
{
    const char *name;
    // Raw bytes and not text, so that rows can hold NUL, CR and UTF-8 sequences.
    QByteArray content;
    QStringList entries;
};

void PrintTo(const EntryCase &c, std::ostream *os)
{
    *os << c.name;
}

class CliEntryTest : public ::testing::TestWithParam<EntryCase>
{
};

TEST_P(CliEntryTest, FollowsTheEntryRule)
{
    EXPECT_EQ(cliCommandEntries(GetParam().content), GetParam().entries);
}

// The comment sign counts only in the first column, before blanks are trimmed: "#comment" goes, "
// #x" stays as "#x". Rows with a NUL give their length, 13 for "set\0junk\nget\n", because a
// QByteArray built from a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Contents, CliEntryTest,
    ::testing::Values(
        EntryCase{"CommentsAndBlanks", "  status  \n#comment\n #x\n", {"#x", "status"}},
        EntryCase{"CrLfLines", "reboot\r\nhelp\r\n", {"help", "reboot"}},
        EntryCase{"LastLineWithoutEnd", "b\na", {"a", "b"}},
        EntryCase{"SortedCaseSensitively", "b\nB\na\nA\n", {"A", "B", "a", "b"}},
        EntryCase{"EmptyLinesDropped", "\n\n  \r\n\t\n", {}},
        EntryCase{"LineEndsAtNul", QByteArray("set\0junk\nget\n", 13), {"get", "set"}},
        EntryCase{"NulFirstGivesNoEntry", QByteArray("\0x\n", 3), {}},
        EntryCase{"InnerCrRemoved", "a\rb\n", {"ab"}},
        EntryCase{"Utf8", "gr\xc3\xbc\xc3\x9f\n", {QString::fromUtf8("gr\xc3\xbc\xc3\x9f")}},
        EntryCase{"Empty", "", {}}),
    [](const ::testing::TestParamInfo<EntryCase> &info) { return std::string(info.param.name); });

class CliCommandsTest : public DebugServerTest
{
protected:
    // Reads the list from the model behind the line edit's completer. No completer gives an empty
    // list too, so a test that needs to tell the two apart asks for the completer itself.
    static QStringList completions(VlkKlDbgSrvMwnd &window)
    {
        QCompleter *completer = window.findChild<QLineEdit *>("leCli")->completer();
        if (!completer)
            return {};
        return qobject_cast<QStringListModel *>(completer->model())->stringList();
    }
};

TEST_F(CliCommandsTest, TheCompletionFileIsLoadedAtStart)
{
    // Has to come before makeWindow(), which loads the file.
    writeFile(cliCommandsFileName, "status\n#c\nhelp\n");
    auto window = makeWindow();
    EXPECT_EQ(completions(*window), (QStringList{"help", "status"}));
    QCompleter *completer = window->findChild<QLineEdit *>("leCli")->completer();
    EXPECT_EQ(completer->caseSensitivity(), Qt::CaseInsensitive);
    EXPECT_EQ(completer->completionMode(), QCompleter::UnfilteredPopupCompletion);
    // The completer is ready although the field cannot be typed into yet.
    EXPECT_FALSE(window->findChild<QLineEdit *>("leCli")->isEnabled());
}

TEST_F(CliCommandsTest, AMissingCompletionFileIsReported)
{
    // Created before the window, since the message is logged while the window is built.
    tarntest::LogCapture log;
    auto window = makeWindow();
    EXPECT_TRUE(log.contains(QtCriticalMsg, "Cli commands file not found: file="));
    EXPECT_EQ(window->findChild<QLineEdit *>("leCli")->completer(), nullptr);
}

TEST_F(CliCommandsTest, ImportCopiesTheFileAndRebuildsTheCompleter)
{
    writeFile(cliCommandsFileName, "old\n");
    auto window = makeWindow();
    const QString chosen = workDir.path() + "/mine.txt";
    writeFile(chosen, "set\r\n#c\nget\r\n");

    window->importCliCommands(chosen);

    // The copy keeps every byte, with the comment and the mixed line ends; the entry rule applies
    // only when the list is built.
    EXPECT_EQ(readFile(cliCommandsFileName), "set\r\n#c\nget\r\n");
    EXPECT_EQ(completions(*window), (QStringList{"get", "set"}));
}

class PlantedNameImportTest : public CliCommandsTest, public ::testing::WithParamInterface<PlantedName>
{
};

// A link or a second name of another file at the completion file's path is replaced by the
// imported copy; the other file keeps its bytes.
TEST_P(PlantedNameImportTest, TheImportReplacesItAndLeavesItsTargetAlone)
{
    const PlantedTarget target;
    // Planted before the window exists, so the window starts with the link in place and the import
    // has to deal with it.
    ASSERT_TRUE(target.plantAt(GetParam(), cliCommandsFileName));
    auto window = makeWindow();
    const QString chosen = workDir.path() + "/mine.txt";
    writeFile(chosen, "get\n");

    window->importCliCommands(chosen);

    EXPECT_TRUE(target.untouched());
    EXPECT_FALSE(QFileInfo(cliCommandsFileName).isSymLink());
    EXPECT_EQ(readFile(cliCommandsFileName), "get\n");
    EXPECT_EQ(completions(*window), QStringList{"get"});
}

// The same kinds of links as in the other tests that use this helper, named by its own function.
INSTANTIATE_TEST_SUITE_P(Planted, PlantedNameImportTest, ::testing::ValuesIn(plantedNames()), plantedNameOf);

// Source and target are one file, given once as an absolute and once as a relative path. An import
// that emptied or removed the target before reading the source would lose the content here.
TEST_F(CliCommandsTest, ImportingTheCompletionFileOntoItselfKeepsIt)
{
    writeFile(cliCommandsFileName, "status\nhelp\n");
    auto window = makeWindow();

    window->importCliCommands(workDir.path() + "/" + cliCommandsFileName);
    window->importCliCommands(cliCommandsFileName);

    EXPECT_EQ(readFile(cliCommandsFileName), "status\nhelp\n");
    EXPECT_EQ(completions(*window), (QStringList{"help", "status"}));
}

TEST_F(CliCommandsTest, BadImportsLeaveTheCompletionFileAlone)
{
    const QString huge = workDir.path() + "/huge.txt";
    // One byte above the limit, the smallest size that has to be refused.
    writeFile(huge, QByteArray(maxCliCommandsFileSize + 1, 'a'));
    const QString folder = workDir.path() + "/folder";
    QDir().mkpath(folder);
    // A missing file, an empty path and a folder count as not found; the file that is too large
    // exists and gets a message of its own.
    const struct
    {
        QString chosen;
        const char *message;
    } cases[] = {
        {workDir.path() + "/missing.txt", "Cli commands file not found: file="},
        {QString(), "Cli commands file not found: file="},
        {folder, "Cli commands file not found: file="},
        {huge, "Cli commands file not read: file="},
    };
    for (const auto &c : cases) {
        // Written anew for each row, with a new window, so no row depends on what the one before
        // it left behind.
        writeFile(cliCommandsFileName, "status\n");
        auto window = makeWindow();
        // Starts after the window is built, so only messages from the import itself can match.
        tarntest::LogCapture log;
        window->importCliCommands(c.chosen);
        EXPECT_TRUE(log.contains(QtCriticalMsg, c.message)) << c.chosen.toStdString();
        EXPECT_EQ(readFile(cliCommandsFileName), "status\n") << c.chosen.toStdString();
        EXPECT_EQ(completions(*window), QStringList{"status"}) << c.chosen.toStdString();
    }
}

TEST_F(CliCommandsTest, ATargetThatCannotBeWrittenIsReportedAndTheCompleterStillBuilt)
{
    QDir().mkpath(cliCommandsFileName); // a folder where the file belongs
    auto window = makeWindow();
    const QString chosen = workDir.path() + "/mine.txt";
    writeFile(chosen, "get\n");
    tarntest::LogCapture log;
    window->importCliCommands(chosen);
    EXPECT_TRUE(log.contains(QtCriticalMsg, "Error! could not write"));
    // The target is a folder and cannot supply any entries, so the list comes from the chosen
    // file: the commands work in this window although they could not be stored.
    EXPECT_EQ(completions(*window), QStringList{"get"});
}

} // namespace
