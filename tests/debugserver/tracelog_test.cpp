// The trace file: its name, its archive copies, and that a log is emptied only once
// its copy is safe.
#include "debugserver/debugserverconstants.h"
#include "debugserver/tracelog.h"
#include "frame/tarnconstants.h"
#include "tests/debugserver/debugservertest.h"
#include "tests/support/logcapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Checks how the trace file is named, how a start archives and empties it, and how appending moves
// it aside at a size cap. The naming, appending and archiving functions are called directly with
// paths in a temporary folder. The TraceLogTest cases go through a real window instead: the
// settings are stored, the window is built from them, an old trace is written, and then the start
// action runs and the files on disk are compared.
struct SerialCase
{
    const char *serial;
    bool safe;
};

// GoogleTest finds this by argument type and uses it to print the parameter; without it the struct
// would appear as raw bytes, mostly a pointer value.
void PrintTo(const SerialCase &c, std::ostream *os)
{
    *os << "\"" << c.serial << "\"";
}

class SerialNameTest : public ::testing::TestWithParam<SerialCase>
{
};

TEST_P(SerialNameTest, OnlyPlainNamesNameAFile)
{
    EXPECT_EQ(isSafeSerial(QString::fromUtf8(GetParam().serial)), GetParam().safe) << GetParam().serial;
}

// A space or a dot is accepted inside a name but refused at its start. The two long runs of one
// letter differ only in length, and the longer is refused, so together they mark the length limit.
// The entry with escaped bytes is valid UTF-8 for letters outside ASCII, which are refused too.
INSTANTIATE_TEST_SUITE_P(Serials, SerialNameTest,
                         ::testing::Values(SerialCase{"123456", true}, SerialCase{"KL1540002", true},
                                           SerialCase{"KL-15_4 v1.2", true}, SerialCase{"", false},
                                           SerialCase{"../x", false}, SerialCase{"a/b", false},
                                           SerialCase{"a\\b", false}, SerialCase{".hidden", false},
                                           SerialCase{" lead", false}, SerialCase{"tab\tx", false},
                                           SerialCase{"x\ny", false}, SerialCase{"gr\xc3\xbc\xc3\x9f", false},
                                           SerialCase{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", true},
                                           SerialCase{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false}));

// A serial replaces the port in the name altogether. Port 0 is written out like any other, which
// gives the KL-UDP-DbgSrv_0_log.txt that the window cases below expect.
TEST(TraceLogPath, NamedBySerialOrElseByPort)
{
    EXPECT_EQ(traceLogFilePath("/d", "", 10001), "/d/KL-UDP-DbgSrv_10001_log.txt");
    EXPECT_EQ(traceLogFilePath("/d", "123456", 10001), "/d/KL-UDP-DbgSrv_123456_log.txt");
    EXPECT_EQ(traceLogFilePath("/d", "", 0), "/d/KL-UDP-DbgSrv_0_log.txt");
}

class TraceLogTest : public DebugServerTest
{
protected:
    // Gives bare file names, not paths; a folder that does not exist gives an empty list.
    QStringList archives() const
    {
        return QDir(appDataDir + "/" + serverLogDirName).entryList(QDir::Files, QDir::Name);
    }
    // The texts of the archive copies, sorted.
    QStringList archivedTexts() const
    {
        // Sorted by content, so a comparison does not depend on how the copies are named: "newer"
        // comes before "older" whichever was archived first.
        QStringList texts;
        for (const QString &copy : archives())
            texts << readFile(window->logDirectory() + "/" + copy);
        texts.sort();
        return texts;
    }
    // Starts nothing itself: it stores the settings, builds the window and makes the archive
    // folder, and the case triggers the start once its old trace is in place.
    void startWithPort(quint16 udpPort, const QString &serial = QString())
    {
        // Has to come before makeWindow(), since the window takes its ports from the settings
        // while it is being built.
        QSettings().setValue(SetDbgUdpListenPort, udpPort);
        QSettings().setValue(SetDbgUdpKlSerial, serial);
        window = makeWindow();
        QDir().mkpath(window->logDirectory());
    }
    std::unique_ptr<VlkKlDbgSrvMwnd> window;
};

TEST_F(TraceLogTest, StartWithAllPortsOffStillNamesAndEmptiesTheTraceFile)
{
    window = makeWindow();
    const QString path = appDataDir + "/KL-UDP-DbgSrv_0_log.txt";
    // Old content is needed here: a size of 0 afterwards then shows that the file was emptied, not
    // merely created.
    writeFile(path, "old line\r\n");
    QDir().mkpath(window->logDirectory());

    window->on_actionStart_servers_triggered();

    EXPECT_EQ(window->traceFile(), path);
    EXPECT_EQ(window->windowTitle(), "KL-UDP-DbgSrv_0_log");
    EXPECT_EQ(window->cliServer(), nullptr);
    EXPECT_EQ(window->forwardServer(), nullptr);
    EXPECT_EQ(window->debugSocket(), nullptr);
    // QFileInfo::size() is 0 for a missing file as well, so the size check below means something
    // only together with this one.
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

TEST_F(TraceLogTest, SerialNamesTheTraceFile)
{
    startWithPort(0, "123456");
    window->on_actionStart_servers_triggered();
    EXPECT_EQ(window->traceFile(), appDataDir + "/KL-UDP-DbgSrv_123456_log.txt");
    EXPECT_EQ(window->windowTitle(), "KL-UDP-DbgSrv_123456_log");
}

TEST_F(TraceLogTest, AnUnsafeSerialNamesNoFileOutsideTheFolder)
{
    // Used as it stands, this serial would lead two folders up. The start drops it and names the
    // file by the port, as if no serial were set.
    startWithPort(0, "../../evil");
    tarntest::LogCapture log;
    window->on_actionStart_servers_triggered();
    EXPECT_EQ(window->traceFile(), appDataDir + "/KL-UDP-DbgSrv_0_log.txt");
    EXPECT_TRUE(log.contains(QtCriticalMsg, "Unsafe serial number"));
}

TEST_F(TraceLogTest, ANonEmptyOldTraceIsArchivedThenEmptied)
{
    startWithPort(0);
    const QString path = appDataDir + "/KL-UDP-DbgSrv_0_log.txt";
    writeFile(path, "old line\r\n");

    window->on_actionStart_servers_triggered();

    const QStringList copies = archives();
    ASSERT_EQ(copies.size(), 1);
    // The stamp carries no year and the whole name is anchored, so
    // KL-UDP-DbgSrv_0_log_03-07_142530.txt matches, while a name with anything added after the
    // digits does not.
    EXPECT_TRUE(QRegularExpression("\\AKL-UDP-DbgSrv_0_log_\\d\\d-\\d\\d_\\d{6}\\.txt\\z").match(copies.first()).hasMatch())
        << copies.first().toStdString();
    EXPECT_EQ(readFile(window->logDirectory() + "/" + copies.first()), "old line\r\n");
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

TEST_F(TraceLogTest, AnEmptyOldTraceIsNotCopied)
{
    startWithPort(0);
    writeFile(appDataDir + "/KL-UDP-DbgSrv_0_log.txt", "");
    window->on_actionStart_servers_triggered();
    EXPECT_TRUE(archives().isEmpty());
}

// The stamp in a copy's name goes no finer than its six digits, so two quick starts can arrive at
// the same name; the second copy must then get another one instead of replacing the first. If the
// stamp changes in between, the names differ anyway and the case still holds.
TEST_F(TraceLogTest, TwoStartsWithinOneSecondKeepBothArchives)
{
    startWithPort(0);
    const QString path = appDataDir + "/KL-UDP-DbgSrv_0_log.txt";
    writeFile(path, "first\r\n");
    window->on_actionStart_servers_triggered();
    writeFile(path, "second\r\n");
    window->on_actionStart_servers_triggered();

    EXPECT_EQ(archivedTexts(), (QStringList{"first\r\n", "second\r\n"}));
}

TEST_F(TraceLogTest, AFailedArchiveCopyKeepsTheTraceFile)
{
    startWithPort(0);
    // A plain file in place of the folder makes the copy fail whatever rights the tests run with;
    // a folder without write permission would not stop root.
    QDir(window->logDirectory()).removeRecursively();
    writeFile(window->logDirectory(), "a file where the archive folder belongs");
    const QString path = appDataDir + "/KL-UDP-DbgSrv_0_log.txt";
    writeFile(path, "only copy\r\n");

    tarntest::LogCapture log;
    window->on_actionStart_servers_triggered();

    EXPECT_EQ(readFile(path), "only copy\r\n");
    EXPECT_TRUE(log.contains(QtCriticalMsg, "Error! copy log file "));
}

// The rotated file is archived along with the current one and then removed, so the new run begins
// with one empty trace and no leftover that its own rotation would replace.
TEST_F(TraceLogTest, ARotatedTraceOfAnEarlierRunIsArchivedAndGoes)
{
    startWithPort(0);
    const QString path = appDataDir + "/KL-UDP-DbgSrv_0_log.txt";
    writeFile(rotatedTracePath(path), "older\r\n");
    writeFile(path, "newer\r\n");
    window->on_actionStart_servers_triggered();

    EXPECT_FALSE(QFileInfo::exists(rotatedTracePath(path)));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_EQ(archivedTexts(), (QStringList{"newer\r\n", "older\r\n"}));
}

TEST(TraceRotation, AtItsCapTheTraceGoesOnInANewFileAndTheOneBeforeGives)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/KL-UDP-DbgSrv_7_log.txt";
    EXPECT_EQ(rotatedTracePath(path), dir.path() + "/KL-UDP-DbgSrv_7_log.1.txt");
    const qint64 cap = 100;
    const QString line(38, QLatin1Char('x')); // 40 bytes with CR LF
    QStringList written;
    for (int i = 0; i < 7; ++i) {
        // The digit takes the place of the first x, so each line keeps its 38 characters and the
        // sums above hold.
        const QString numbered = QString::number(i) + line.mid(1);
        ASSERT_TRUE(appendLogLines(path, {numbered}, cap)) << i;
        written << numbered;
        EXPECT_LE(QFileInfo(path).size(), cap) << i;
        EXPECT_LE(QFileInfo(rotatedTracePath(path)).size(), cap) << i;
    }
    // Two lines a file: the current file holds line 6, the rotated one lines 4 and 5.
    QFile older(rotatedTracePath(path)), newer(path);
    ASSERT_TRUE(older.open(QIODevice::ReadOnly) && newer.open(QIODevice::ReadOnly));
    // Older file first, then the current one, gives the order of writing; the equality shows that
    // nothing is lost or doubled where the files meet.
    EXPECT_EQ(QString::fromUtf8(older.readAll() + newer.readAll()),
              written.mid(4).join("\r\n") + "\r\n");
}

// Something that is no file of the server's own stands at the rotated name (here a folder):
// the trace cannot give way, so it starts empty rather than grow on, and says so.
TEST(TraceRotation, ATraceThatCannotGiveWayStartsEmptyAndSaysSo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/KL-UDP-DbgSrv_7_log.txt";
    ASSERT_TRUE(QDir().mkdir(rotatedTracePath(path)));
    const qint64 cap = 100;
    const QString line(38, QLatin1Char('x')); // 40 bytes with CR LF
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(appendLogLines(path, {QString::number(i) + line.mid(1)}, cap)) << i;
    QFile trace(path);
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(trace.readAll()).split("\r\n");
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(QRegularExpression("\\A\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\*\\*\\* VlkKlDebugServer: the trace file "
                                   "was emptied here: it could not give way to .+ \\(.+\\) \\*\\*\\*\\z")
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], "2" + line.mid(1));
    EXPECT_TRUE(lines[2].isEmpty());
}

// With no old file there is nothing to copy, which counts as emptied and not as a failed copy; the
// empty archivePath is how a caller sees that no copy was made.
TEST(ArchiveAndEmpty, CreatesAMissingFileEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ArchiveResult result = archiveAndEmpty(dir.path() + "/new.txt", dir.path() + "/arch");
    EXPECT_TRUE(result.emptied);
    EXPECT_FALSE(result.copyFailed);
    EXPECT_TRUE(result.archivePath.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/new.txt"));
}

} // namespace
