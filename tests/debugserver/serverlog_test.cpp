// The debug server's own log file: its lines, the echo into the window, and its start.
#include "debugserver/debugserverconstants.h"
#include "debugserver/serverlog.h"
#include "frame/tarnconstants.h"
#include "tests/debugserver/debugservertest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Tests create their own ServerLog, after SetUp, so that they can first put files where the log or
// its archive belongs. The log is then read back from disk through fileLines().
class ServerLogTest : public DebugServerTest
{
protected:
    void SetUp() override
    {
        DebugServerTest::SetUp();
        QDir().mkpath(appDataDir);
        logPath = appDataDir + "/" + serverLogFileName;
    }
    void TearDown() override
    {
        // The window pointer and the message handler belong to the whole process, not to one test.
        // Both are reset before the base class cleans up, so later messages go to Qt's default
        // handler instead of this test's log.
        ServerLog::setMainWindow(nullptr);
        qInstallMessageHandler(nullptr);
        DebugServerTest::TearDown();
    }
    // Calls the handler directly, past Qt's category filter, so any category name and type can be
    // tried without declaring a logging category.
    static void log(QtMsgType type, const char *category, const QString &text)
    {
        const QMessageLogContext context(nullptr, 0, nullptr, category);
        ServerLog::logMessageHandler(type, context, text);
    }
    // Every line must end in "\r\n", the last one too. That last ending is cut off before the
    // split, which would otherwise add an empty entry: "a\r\nb\r\n" becomes "a\r\nb" and gives two
    // lines. An empty or missing line ending is reported here, whichever test is reading.
    QStringList fileLines() const
    {
        QString text = readFile(logPath);
        EXPECT_TRUE(text.isEmpty() || text.endsWith("\r\n"));
        text.chop(2);
        return text.isEmpty() ? QStringList() : text.split("\r\n");
    }
    QString logPath;
};

struct LineCase
{
    const char *name;
    QtMsgType type;
    const char *category;
    const char *text;
    const char *afterTime; // the line after "[dd-MM hh:mm:ss]"
};

void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << c.name;
}

class ServerLogLineTest : public ServerLogTest, public ::testing::WithParamInterface<LineCase>
{
};

TEST_P(ServerLogLineTest, WritesOneLinePerMessage)
{
    const LineCase &c = GetParam();
    ServerLog serverLog(appDataDir);
    log(c.type, c.category, QString::fromUtf8(c.text));

    const QStringList lines = fileLines();
    // Stops the test here if there is no line, because lines.first() needs one.
    ASSERT_EQ(lines.size(), 1);
    // The time itself varies, so only its shape is checked. The captured rest starts right after
    // the bracket, which is why the expected texts begin with a blank.
    const QRegularExpressionMatch m =
        QRegularExpression("\\A\\[\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\](.*)\\z").match(lines.first());
    ASSERT_TRUE(m.hasMatch()) << lines.first().toStdString();
    EXPECT_EQ(m.captured(1), QString::fromUtf8(c.afterTime));
}

// The part of the category before the underscore is padded on the left to six characters: "main"
// gets two blanks, "opt" three, and "default" with its seven stays whole. The ending "_l" gives
// LOW whatever the message type, and empty parts as in "a__l" are skipped. An empty text drops the
// comma and has one blank less before the name.
INSTANTIATE_TEST_SUITE_P(
    Messages, ServerLogLineTest,
    ::testing::Values(LineCase{"Information", QtInfoMsg, "main_d", "T", " INF   main , T"},
                      LineCase{"Debug", QtDebugMsg, "main_d", "x y", " DBG   main , x y"},
                      LineCase{"Warning", QtWarningMsg, "opt_d", "w", " WRN    opt , w"},
                      LineCase{"Critical", QtCriticalMsg, "opt_d", "c", " ERR    opt , c"},
                      LineCase{"LowLevel", QtDebugMsg, "opt_l", "l", " LOW    opt , l"},
                      LineCase{"LowLevelInformation", QtInfoMsg, "main_l", "l", " LOW   main , l"},
                      LineCase{"DefaultCategory", QtDebugMsg, "default", "d", " DBG default , d"},
                      LineCase{"EmptyParts", QtDebugMsg, "a__l", "e", " LOW      a , e"},
                      LineCase{"EmptyText", QtDebugMsg, "main_d", "", " DBG  main "},
                      LineCase{"NonAscii", QtInfoMsg, "main_d", "gr\xc3\xbc\xc3\x9f", " INF   main , gr\xc3\xbc\xc3\x9f"}),
    [](const ::testing::TestParamInfo<LineCase> &info) { return std::string(info.param.name); });

struct EchoCase
{
    QtMsgType type;
    bool echoed;
};

void PrintTo(const EchoCase &c, std::ostream *os)
{
    *os << int(c.type);
}

class ServerLogEchoTest : public ServerLogTest, public ::testing::WithParamInterface<EchoCase>
{
};

TEST_P(ServerLogEchoTest, InformationAndCriticalLinesReachTheWindow)
{
    // The window is made before the ServerLog, so nothing logged while it is being built can add
    // to the single line expected in the file.
    auto window = makeWindow();
    ServerLog serverLog(appDataDir);
    ServerLog::setMainWindow(window.get());
    log(GetParam().type, "main_d", "echo me");

    const QStringList lines = fileLines();
    ASSERT_EQ(lines.size(), 1);
    // The window shows the very line of the file, time included, behind "<< ". Comparing with the
    // line read back avoids guessing the time.
    if (GetParam().echoed)
        EXPECT_EQ(viewLines(*window), QStringList{"<< " + lines.first()});
    else
        EXPECT_TRUE(viewLines(*window).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Types, ServerLogEchoTest,
                         ::testing::Values(EchoCase{QtInfoMsg, true}, EchoCase{QtCriticalMsg, true},
                                           EchoCase{QtDebugMsg, false}, EchoCase{QtWarningMsg, false}));

// Unlike log(), these macros pass through the category filter and the installed handler. Three
// lines therefore show both that the constructor installed the handler and that debug output is
// enabled for these categories.
TEST_F(ServerLogTest, TheProgramsCategoriesWriteEveryLevel)
{
    ServerLog serverLog(appDataDir);
    qCDebug(main_d) << "d";
    qCDebug(opt_l) << "l";
    qCInfo(opt_d) << "i";
    EXPECT_EQ(fileLines().size(), 3);
}

TEST_F(ServerLogTest, TheLogStartsEmptyAndThePreviousRunIsArchived)
{
    writeFile(logPath, "previous run\r\n");
    ServerLog serverLog(appDataDir);

    EXPECT_TRUE(fileLines().isEmpty());
    const QStringList copies = QDir(appDataDir + "/" + serverLogDirName).entryList(QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(copies.first().startsWith("Debug_Server_log_"));
    EXPECT_EQ(readFile(appDataDir + "/" + serverLogDirName + "/" + copies.first()), "previous run\r\n");
}

TEST_F(ServerLogTest, APreviousLogWhoseCopyFailsIsKept)
{
    // A plain file under the archive folder's name keeps the folder from being created, so the
    // copy has to fail. The old log must then not be emptied, and the error is appended behind it,
    // which makes two lines.
    writeFile(appDataDir + "/" + serverLogDirName, "a file where the archive folder belongs");
    writeFile(logPath, "previous run\r\n");
    ServerLog serverLog(appDataDir);

    const QStringList lines = fileLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.first(), "previous run");
    EXPECT_TRUE(lines.last().contains("Error! copy log file ")) << lines.last().toStdString();
}

TEST_F(ServerLogTest, AGivenFileNameIsUsedAndTheArchiveFolderCreated)
{
    ServerLog serverLog(appDataDir, "other.txt");
    EXPECT_EQ(ServerLog::logFilePath(), appDataDir + "/other.txt");
    EXPECT_TRUE(QFileInfo(appDataDir + "/" + serverLogDirName).isDir());
    qCInfo(main_d) << "x";
    EXPECT_TRUE(readFile(appDataDir + "/other.txt").contains("x"));
}

// The window goes away at the end of the inner block without anyone calling
// setMainWindow(nullptr), so the log has to notice by itself. The message is critical because that
// type would be echoed if a window were still there.
TEST_F(ServerLogTest, AClosedWindowGetsNoEcho)
{
    ServerLog serverLog(appDataDir);
    {
        auto window = makeWindow();
        ServerLog::setMainWindow(window.get());
    }
    EXPECT_EQ(ServerLog::mainWindow(), nullptr);
    log(QtCriticalMsg, "main_d", "after the window");
    EXPECT_TRUE(fileLines().last().endsWith("after the window"));
}

// A log that cannot be written from the start, before the window is there (its folder is
// not one): the loss is said on standard error when it begins, and in the window once it
// is there.
TEST_F(ServerLogTest, ALossThatBeginsBeforeTheWindowIsSaidOnStandardErrorAndInTheWindow)
{
    // With a plain file named "blocked", no path below it can be opened. The capture has to begin
    // before the ServerLog is made, so that a report from its constructor is counted too; in total
    // the loss may be reported once on standard error and once in the window.
    writeFile(appDataDir + "/blocked", "a file where the log's folder belongs");
    ::testing::internal::CaptureStderr();
    ServerLog serverLog(appDataDir, "blocked/Debug_Server_log.txt");
    log(QtCriticalMsg, "main_d", "before the window");
    auto window = makeWindow();
    ServerLog::setMainWindow(window.get());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(QString::fromStdString(err).count("the log file cannot be written"), 1) << err;
    const QStringList shown = viewLines(*window);
    EXPECT_EQ(shown.filter("the log file cannot be written").size(), 1) << shown.join('\n').toStdString();
}

class ServerLogPlantedNameTest : public ServerLogTest, public ::testing::WithParamInterface<PlantedName>
{
};

// A link or a second name of another file put at the log's path while the server runs is
// replaced by a file of the server's own; what it names gets no line.
TEST_P(ServerLogPlantedNameTest, ALineGoesIntoAFileOfItsOwn)
{
    ServerLog serverLog(appDataDir);
    const PlantedTarget target;
    // The log is swapped only after the ServerLog exists, so this checks the writing of a line and
    // not the clean-up at start.
    ASSERT_TRUE(QFile::remove(logPath));
    ASSERT_TRUE(target.plantAt(GetParam(), logPath));

    log(QtInfoMsg, "main_d", "after the link");

    EXPECT_TRUE(target.untouched());
    EXPECT_FALSE(QFileInfo(logPath).isSymLink());
    const QStringList lines = fileLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().endsWith("after the link")) << lines.first().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Planted, ServerLogPlantedNameTest, ::testing::ValuesIn(plantedNames()), plantedNameOf);

using ServerLogDeathTest = ServerLogTest;

TEST_F(ServerLogDeathTest, AFatalMessageEndsTheProgramWithoutALine)
{
    ServerLog serverLog(appDataDir);
    // EXPECT_DEATH runs the statement in a child process, so the test itself survives and can then
    // look into the log file that both share. The empty pattern accepts any error output.
    EXPECT_DEATH(log(QtFatalMsg, "main_d", "fatal text"), "");
    EXPECT_FALSE(readFile(logPath).contains("fatal text"));
}

} // namespace

namespace {

// A flood of lines never fills the disk: at the trace files' cap the log gives way to its
// ".1" file, and the next start archives both.
TEST_F(ServerLogTest, AtItsCapTheLogGivesWayAndTheNextStartArchivesBoth)
{
    // With time, level and line ending, a line takes about 1032 bytes, so roughly 1016 fit under
    // the cap of 1048576. The 3000 lines therefore fill the log twice and leave about 968 in the
    // third file, which keeps both sizes checked below above zero.
    qputenv("TARN_TRACE_MAX_BYTES", "1048576");
    ServerLog serverLog(appDataDir);
    const QString line(1000, QLatin1Char('x'));
    for (int i = 0; i < 3000; ++i)
        log(QtWarningMsg, "main_d", line);
    // The environment belongs to the whole process; left set, the small cap would also reach later
    // tests.
    qunsetenv("TARN_TRACE_MAX_BYTES");

    const QString rotated = appDataDir + "/Debug_Server_log.1.txt";
    EXPECT_LE(QFileInfo(logPath).size(), 1048576);
    EXPECT_GT(QFileInfo(logPath).size(), 0);
    EXPECT_LE(QFileInfo(rotated).size(), 1048576);
    // The allowance of 2048 bytes is about two lines: the log may give way only when the next line
    // no longer fits, not much earlier.
    EXPECT_GT(QFileInfo(rotated).size(), 1048576 - 2048);

    // Stands in for the next start within the same process. Two archived files mean that neither
    // copy overwrote the other, though both are made at nearly the same moment.
    ServerLog::installLogHandler();
    EXPECT_FALSE(QFileInfo::exists(rotated));
    EXPECT_EQ(QDir(appDataDir + "/" + serverLogDirName).entryList(QDir::Files).size(), 2);
}

} // namespace
