// The per-unit debug log: lines cut from chunks of either channel, their time stamps, the
// log file and its archive copy when a unit is selected.
#include "debug/unitdebuglog.h"
#include "tests/support/filesizecap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Feeds chunks of text and a fixed time to a UnitDebugLog and checks the lines it returns, the
// tail it keeps and the bytes on disk. The line tests never select a unit, so no log file is
// involved. The file tests call start() first, which archives a log that already has content and
// opens an empty one, and then append(). Each of them works in its own temporary folder and reads
// the file back from there. Later groups limit the file size, plant links at the log's path and
// try serials that must not become file names.
const QDateTime when(QDate(2024, 12, 13), QTime(14, 15, 3));

// A file that cannot be opened gives the same empty array as an empty file, so tests that expect
// emptiness check the size or existence through QFileInfo instead.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates what is there, and a short write counts as failure, so a test never goes on with half
// of its starting content.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// ---- lines ----

struct ChunkCase
{
    // Becomes the test's name through the lambda at the instantiation, so it has to be unique and
    // made of letters, digits and underscores.
    const char *name;
    // Given to one and the same log in turn, so a tail left by one chunk meets the start of the
    // next.
    QStringList chunks;
    QStringList lines; // without time stamps, in order
    QString carry;     // what waits afterwards
};

// GoogleTest finds this by argument-dependent lookup and prints the name in reports; without it
// the struct would appear as raw bytes.
void PrintTo(const ChunkCase &c, std::ostream *os)
{
    *os << c.name;
}

class LogLinesTest : public ::testing::TestWithParam<ChunkCase>
{
};

// One log takes the whole row, and the returned lines are gathered over all its chunks.
// "abc\r\nde" gives "abc" and keeps "de"; "f\r\n" then completes "def" and leaves the carry empty.
TEST_P(LogLinesTest, EveryCompleteLineIsTakenAndTheTailWaits)
{
    UnitDebugLog log;
    QStringList lines;
    for (const QString &chunk : GetParam().chunks)
        lines << log.append(chunk, when);
    QStringList expected;
    // A returned line keeps its CR but not its LF, so even a blank line comes back as the stamp
    // followed by "\r".
    for (const QString &line : GetParam().lines)
        expected << "13-12 14:15:03 " + line + "\r";
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(log.carry(), GetParam().carry);
}

// In CrLfSplitAcrossChunks the CR of "a\r" has to wait together with the "a", since only the LF in
// the next chunk shows that the line has ended. A bare LF ends nothing: "a\nb" stays one line.
INSTANTIATE_TEST_SUITE_P(
    Table, LogLinesTest,
    ::testing::Values(ChunkCase{"TailCompletedByTheNextChunk", {"abc\r\nde", "f\r\n"}, {"abc", "def"}, ""},
                      ChunkCase{"EndsInCrLf", {"one\r\ntwo\r\n"}, {"one", "two"}, ""},
                      ChunkCase{"NoCrLfOnlyWaits", {"no end"}, {}, "no end"},
                      ChunkCase{"BlankLineInTheMiddleKeepsTheRest", {"a\r\n\r\nb\r\nc"}, {"a", "", "b"}, "c"},
                      ChunkCase{"BlankLineFirst", {"\r\nx\r\n"}, {"", "x"}, ""},
                      ChunkCase{"CrLfSplitAcrossChunks", {"a\r", "\nb\r\n"}, {"a", "b"}, ""},
                      ChunkCase{"BareLineFeedsStayInTheLine", {"a\nb\r\n"}, {"a\nb"}, ""},
                      ChunkCase{"EmptyChunk", {""}, {}, ""}),
    [](const ::testing::TestParamInfo<ChunkCase> &info) { return info.param.name; });

// A plain TEST under the same suite name; the prefix "Table" keeps the parameterized tests apart
// from it. Without a line end the text would otherwise wait and grow for ever, so a full piece of
// maxLine characters leaves as a line and the 10 characters beyond it wait.
TEST(LogLinesTest, TextThatNeverEndsALineIsLetOutInPieces)
{
    UnitDebugLog log;
    const QString text(UnitDebugLog::maxLine + 10, QLatin1Char('x'));
    const QStringList lines = log.append(text, when);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first(), "13-12 14:15:03 " + QString(UnitDebugLog::maxLine, QLatin1Char('x')) + "\r");
    EXPECT_EQ(log.carry(), QString(10, QLatin1Char('x')));
}

TEST(LogLinesTest, LongLinesWithTheirCrLfAreCutToo)
{
    // A 4 MiB line ending in CR LF, as one chunk of a unit's command line.
    UnitDebugLog log;
    const int length = 4 * 1024 * 1024;
    QString text(length, QLatin1Char('y'));
    // Marks the last character, so the check on the final piece shows that the end of the long
    // line was neither lost nor moved into another piece.
    text[length - 1] = QLatin1Char('z');
    const QStringList lines = log.append(text + "\r\nnext\r\n", when);
    const QString stamp = QStringLiteral("13-12 14:15:03 ");
    // Counts on maxLine dividing 4 MiB without a rest: the full pieces plus one line for "next".
    // It also shows that the CR LF after the last full piece adds no empty line of its own.
    ASSERT_EQ(lines.size(), length / UnitDebugLog::maxLine + 1);
    // The 1 on top of stamp and piece is the closing CR.
    for (const QString &line : lines)
        EXPECT_LE(line.size(), stamp.size() + UnitDebugLog::maxLine + 1);
    EXPECT_TRUE(lines.at(lines.size() - 2).endsWith("yz\r"));
    EXPECT_EQ(lines.last(), stamp + "next\r");
    EXPECT_TRUE(log.carry().isEmpty());
}

// ---- the file ----

class LogFileTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test writes to a path built
    // from an invalid folder.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString logPath(const QString &serial) const { return folder.path() + "/" + serial + "-log.txt"; }
    // Sorted by name. A missing archive folder also gives an empty list, so emptiness alone does
    // not prove that the folder was made.
    QStringList archives() const
    {
        return QDir(folder.path() + "/KLx-Logs").entryList(QDir::Files, QDir::Name);
    }

    // Declared before the log and therefore destroyed after it: the log is gone by the time the
    // folder and its files are removed.
    QTemporaryDir folder;
    UnitDebugLog log;
};

TEST_F(LogFileTest, LinesEndInCrLfWithTheirTimeStamps)
{
    ASSERT_TRUE(log.start(folder.path(), "KL1540002").ok);
    EXPECT_EQ(log.path(), logPath("KL1540002"));
    log.append("abc\r\nde", when);
    // Completes the waiting "de" one second later. The line is stamped 14:15:04, the time of the
    // chunk that ended it and not of the one that began it; the blank line after it gets a stamp
    // too.
    log.append(QString::fromUtf8("f \xc3\xa4\r\n\r\n"), when.addSecs(1));
    EXPECT_EQ(readAll(log.path()), QByteArray("13-12 14:15:03 abc\r\n"
                                              "13-12 14:15:04 def \xc3\xa4\r\n"
                                              "13-12 14:15:04 \r\n"));
}

// A unit's line holds a line break with a forged time stamp after it, ESC and a C1 control:
// the file holds it as one line, escaped, while the trace gets it as it came.
TEST_F(LogFileTest, WhatTheUnitSentIsEscapedWithinItsLine)
{
    ASSERT_TRUE(log.start(folder.path(), "KL1540002").ok);
    // The inner LF, the ESC, the C1 control U+0085 and the inner CR each have to come out as
    // visible text in the file, while the tab stays as it is. Only the CR LF that ends the line is
    // written as real control characters.
    const QString line = QStringLiteral("boot\n01-01 00:00:00 forged \x1b[2J") + QChar(0x85) + QStringLiteral("end\rx\t.");
    const QStringList traced = log.append(line + "\r\n", when);
    EXPECT_EQ(traced, QStringList{"13-12 14:15:03 " + line + "\r"});
    EXPECT_EQ(readAll(log.path()),
              QByteArray("13-12 14:15:03 boot\\n01-01 00:00:00 forged \\x1b[2J\\u0085end\\rx\t.\r\n"));
}

TEST_F(LogFileTest, ChunkWithoutALineWritesNothing)
{
    ASSERT_TRUE(log.start(folder.path(), "KL1").ok);
    log.append("partial", when);
    // QFileInfo gives 0 for a missing file as well, so this shows only that no bytes of the
    // unfinished line were written.
    EXPECT_EQ(QFileInfo(log.path()).size(), 0);
}

TEST_F(LogFileTest, NoLogBeforeAUnitIsSelected)
{
    EXPECT_TRUE(log.path().isEmpty());
    EXPECT_EQ(log.append("line\r\n", when).size(), 1) << "the lines still reach the trace";
}

TEST_F(LogFileTest, StartArchivesThePreviousLogAndEmptiesIt)
{
    ASSERT_TRUE(writeFile(logPath("KL1"), "old line\r\n"));
    const UnitDebugLog::StartResult started = log.start(folder.path(), "KL1");
    ASSERT_TRUE(started.ok) << started.error.toStdString();
    // The old content has moved to the archive, and the live log begins anew under the same path.
    EXPECT_EQ(QFileInfo(log.path()).size(), 0);
    ASSERT_EQ(archives().size(), 1);
    // The name comes from the real clock and not from the fixed time, so only its shape can be
    // checked. The anchors make the pattern cover the whole name.
    EXPECT_TRUE(QRegularExpression("\\AKL1-log_\\d\\d-\\d\\d_\\d{6}\\.txt\\z").match(archives().first()).hasMatch())
        << archives().first().toStdString();
    EXPECT_EQ(QFileInfo(started.archivePath).fileName(), archives().first());
    EXPECT_EQ(readAll(started.archivePath), QByteArray("old line\r\n"));
}

// The archive name resolves to seconds, so the second start may meet a name that is already taken.
// Overwriting it would lose "first"; two files have to remain, and the returned path has to lead
// to the newer one.
TEST_F(LogFileTest, TwoStartsWithinOneSecondKeepBothLogs)
{
    ASSERT_TRUE(writeFile(logPath("KL1"), "first\r\n"));
    ASSERT_TRUE(log.start(folder.path(), "KL1").ok);
    log.append("second\r\n", when);
    const UnitDebugLog::StartResult again = log.start(folder.path(), "KL1");
    ASSERT_TRUE(again.ok) << again.error.toStdString();
    ASSERT_EQ(archives().size(), 2);
    EXPECT_EQ(readAll(again.archivePath), QByteArray("13-12 14:15:03 second\r\n"));
}

TEST_F(LogFileTest, FailedCopyKeepsTheLog)
{
    // A file where the archive folder belongs: the copy cannot be made.
    ASSERT_TRUE(writeFile(folder.path() + "/KLx-Logs", "not a folder"));
    ASSERT_TRUE(writeFile(logPath("KL1"), "only copy\r\n"));
    const UnitDebugLog::StartResult started = log.start(folder.path(), "KL1");
    EXPECT_FALSE(started.ok);
    // A failed copy still leaves the unit selected, so the append below reaches the file. A
    // refused serial is different: there the path stays empty.
    EXPECT_TRUE(started.copyFailed);
    EXPECT_TRUE(started.error.startsWith("Error! copy log file ")) << started.error.toStdString();
    EXPECT_EQ(readAll(logPath("KL1")), QByteArray("only copy\r\n"));
    log.append("new\r\n", when);
    EXPECT_EQ(readAll(logPath("KL1")), QByteArray("only copy\r\n13-12 14:15:03 new\r\n"))
        << "later lines are added to the kept log";
}

TEST_F(LogFileTest, FloodedLogKeepsItsNewestLines)
{
    // 350 lines of roughly 60020 bytes make about 21 million bytes, more than the file may hold,
    // so old lines have to be dropped on the way.
    ASSERT_TRUE(log.start(folder.path(), "KL1").ok);
    // 20 MiB in lines of about 60 kB, numbered.
    const QString filler(60000, QLatin1Char('f'));
    const int lines = 350;
    qint64 largest = 0;
    for (int i = 0; i < lines; ++i) {
        // Starts as true, so the check below passes only if append() itself clears it.
        bool fileError = true;
        log.append(QStringLiteral("%1 %2\r\n").arg(i).arg(filler), when, &fileError);
        ASSERT_FALSE(fileError) << i;
        // Measured between appends only; the next test covers the size while a single append is
        // still writing.
        largest = qMax(largest, QFileInfo(log.path()).size());
    }
    EXPECT_LE(largest, UnitDebugLog::maxFileBytes);
    const QByteArray text = readAll(log.path());
    // Cutting at a line start may drop up to one line of about 60020 bytes more than the kept size
    // asks for, and 61000 leaves room for that.
    EXPECT_GE(text.size(), UnitDebugLog::keptFileBytes - 61000);
    EXPECT_TRUE(text.startsWith("13-12 14:15:03 ")) << "the file starts with a whole line";
    EXPECT_TRUE(text.endsWith(QStringLiteral("13-12 14:15:03 %1 %2\r\n").arg(lines - 1).arg(filler).toUtf8()))
        << "the newest line is kept";

    // The next selection archives what is left, not more.
    const UnitDebugLog::StartResult again = log.start(folder.path(), "KL1");
    ASSERT_TRUE(again.ok);
    EXPECT_LE(QFileInfo(again.archivePath).size(), UnitDebugLog::maxFileBytes);
}

TEST_F(LogFileTest, TheFileNeverPassesItsCapNotEvenWhileAChunkIsAppended)
{
    // The system refuses every write past the cap, as a disk that is full there would.
    tarntest::FileSizeCap cap(rlim_t(UnitDebugLog::maxFileBytes));
    ASSERT_TRUE(cap.active());

    ASSERT_TRUE(log.start(folder.path(), "KL1").ok);
    // Chunks of 64 kB until the file is past its cap, then one chunk whose lines alone
    // would fill more than the file.
    const QString lines = (QString(998, QLatin1Char('a')) + "\r\n").repeated(64);
    // A line takes 15 bytes of stamp, 998 of text and 2 of line end, 1015 in all. 64 of them make
    // 64960 bytes a chunk, and 150 chunks 9744000.
    bool anyError = false;
    for (int i = 0; i < 150; ++i) {
        bool fileError = false;
        log.append(lines, when, &fileError);
        anyError = anyError || fileError;
    }
    bool fileError = false;
    // 9000 lines of 1015 bytes are 9135000 bytes in one call, so trimming before the chunk is not
    // enough: the append has to leave out lines of its own chunk as well. The short "last" line
    // shows that the newest end is what stays.
    log.append((QString(998, QLatin1Char('b')) + "\r\n").repeated(9000) + "last\r\n", when, &fileError);
    anyError = anyError || fileError;

    // The limit holds for the whole process, so it is lifted before the checks write any reports.
    cap.lift();
    EXPECT_FALSE(anyError) << "no append went past the cap";
    EXPECT_LE(QFileInfo(log.path()).size(), UnitDebugLog::maxFileBytes);
    EXPECT_TRUE(readAll(log.path()).endsWith("b\r\n13-12 14:15:03 last\r\n"));
}

// A disk that fills while lines come (the file size limit stands for it here): the system
// takes part of a chunk, then nothing. No line is left torn, and once the file takes lines
// again one line counts those it could not keep.
TEST_F(LogFileTest, LinesAFullDiskCannotTakeAreLostWholeAndCounted)
{
    ASSERT_TRUE(log.start(folder.path(), "KL1").ok);
    tarntest::FileSizeCap cap(10000); // no line ends there
    ASSERT_TRUE(cap.active());
    const int count = 300;
    const QString filler(45, QLatin1Char('x'));
    bool anyError = false;
    for (int i = 0; i < count; i += 3) {
        bool fileError = false;
        QString chunk;
        for (int n = i; n < i + 3; ++n)
            chunk += QStringLiteral("line %1 %2\r\n").arg(n).arg(filler);
        EXPECT_EQ(log.append(chunk, when, &fileError).size(), 3) << "every line is still given on";
        anyError = anyError || fileError;
    }
    cap.lift();
    EXPECT_TRUE(anyError);
    // Set to true so that the first append after the limit is gone has to report success itself.
    bool fileError = true;
    log.append("after\r\n", when, &fileError);
    EXPECT_FALSE(fileError);

    QList<QByteArray> lines = readAll(log.path()).split('\n');
    // The file ends in LF, so splitting leaves one empty element at the end; anything else there
    // would be an unfinished line.
    EXPECT_TRUE(lines.takeLast().isEmpty());
    const QRegularExpression stamp(QStringLiteral("\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "));
    const QRegularExpression notice(
        QStringLiteral("\\A13-12 14:15:03 \\*\\*\\* Tarn: (\\d+) lines lost here: the log file could not be written "
                       "\\(.+\\) \\*\\*\\*\\r\\z"));
    // The -1 makes the sum below fail when no notice is found. With 142 lines kept, the notice has
    // to say 158.
    int kept = 0, lost = -1;
    for (const QByteArray &line : lines) {
        const QString text = QString::fromUtf8(line);
        // A torn line would run into the next one, and the joined text would hold two stamps or
        // lack its start or end.
        EXPECT_TRUE(text.startsWith("13-12 14:15:03 ") && text.endsWith('\r') && text.count(stamp) == 1)
            << "torn line: " << line.toStdString();
        if (text.endsWith(filler + "\r"))
            ++kept;
        if (const QRegularExpressionMatch said = notice.match(text); said.hasMatch())
            lost = said.captured(1).toInt();
    }
    EXPECT_GT(kept, 0);
    EXPECT_EQ(kept + lost, count) << "kept " << kept << ", said lost " << lost;
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.last().toStdString(), "13-12 14:15:03 after\r");
}

// A log at its cap on a full disk: its newest lines cannot be copied, so it starts empty
// rather than grow on; the lines that went with it are not lost without a word.
TEST_F(LogFileTest, ALogEmptiedBecauseItsNewestLinesCannotBeKeptSaysSo)
{
    ASSERT_TRUE(log.start(folder.path(), "KL1").ok);
    const QString chunk = (QString(998, QLatin1Char('a')) + "\r\n").repeated(64);
    log.append(chunk, when);
    const qint64 chunkBytes = QFileInfo(log.path()).size();
    // Fills the log until one more chunk would pass the cap, so the next append has to make room
    // first.
    while (QFileInfo(log.path()).size() + chunkBytes <= UnitDebugLog::maxFileBytes)
        log.append(chunk, when);
    {
        // Lives in its own block, so the limit is gone before the file is read. It still has to
        // leave room for the notice and one chunk, which the emptied file must take.
        tarntest::FileSizeCap cap(UnitDebugLog::keptFileBytes / 4); // the newest lines do not fit beside it
        ASSERT_TRUE(cap.active());
        bool fileError = true;
        log.append(chunk + "crossing\r\n", when, &fileError);
        // Not an error for the caller: the new lines were written, and the loss of the old ones is
        // told in the file itself.
        EXPECT_FALSE(fileError);
    }
    const QByteArray text = readAll(log.path());
    EXPECT_TRUE(text.startsWith("13-12 14:15:03 *** Tarn: the log file was emptied here: its newest lines could not "
                                "be kept ("))
        << text.left(200).toStdString();
    EXPECT_TRUE(text.endsWith("a\r\n13-12 14:15:03 crossing\r\n"));
    // Less than two chunks means that none of the earlier chunks stayed beside the new one.
    EXPECT_LT(text.size(), 2 * chunkBytes);
}

// ---- links ----

struct LinkCase
{
    const char *name;
    bool hardLink;   // a second name of the other file, else a symbolic link
    bool atSelection; // planted before the unit is selected, else while its log runs
};

void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << c.name;
}

// LogFileTest already brings in ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second copy of that base.
class LogLinkTest : public LogFileTest, public ::testing::WithParamInterface<LinkCase>
{
};

TEST_P(LogLinkTest, TheLogReplacesALinkAndLeavesItsTargetAlone)
{
    // In the same folder as the log, since a hard link cannot reach across file systems.
    const QString target = folder.path() + "/someone-elses.txt";
    const QByteArray targetText = "someone else's text\r\n";
    ASSERT_TRUE(writeFile(target, targetText));
    const auto plant = [&] {
        // Neither kind of link can be made over an existing name, and while a log runs, start()
        // has already created the file.
        QFile::remove(logPath("KL1"));
        if (GetParam().hardLink)
            return ::link(QFile::encodeName(target).constData(), QFile::encodeName(logPath("KL1")).constData()) == 0;
        return QFile::link(target, logPath("KL1"));
    };
    if (GetParam().atSelection) {
        ASSERT_TRUE(plant());
    }
    ASSERT_TRUE(log.start(folder.path(), "KL1").ok);
    if (!GetParam().atSelection) {
        ASSERT_TRUE(plant());
    }
    bool fileError = true;
    log.append("unit line\r\n", when, &fileError);

    EXPECT_FALSE(fileError);
    EXPECT_EQ(readAll(target), targetText);
    // Says something for symbolic links only. For a second name the proof is that the target keeps
    // its text while the log's path holds the new line alone.
    EXPECT_FALSE(QFileInfo(logPath("KL1")).isSymLink());
    EXPECT_EQ(readAll(logPath("KL1")), QByteArray("13-12 14:15:03 unit line\r\n"));
    // The target is not empty, so following the link at selection would have made an archive copy
    // of it.
    EXPECT_TRUE(archives().isEmpty()) << "another's file is not archived as the unit's log";
}

INSTANTIATE_TEST_SUITE_P(Table, LogLinkTest,
                         ::testing::Values(LinkCase{"LinkAtSelection", false, true},
                                           LinkCase{"LinkWhileLogging", false, false},
                                           LinkCase{"SecondNameAtSelection", true, true},
                                           LinkCase{"SecondNameWhileLogging", true, false}),
                         [](const ::testing::TestParamInfo<LinkCase> &info) { return info.param.name; });

// KL1 has an empty log and KL2 none at all; both are selected without a copy. The archive folder
// is made even so, which gives the empty list its meaning.
TEST_F(LogFileTest, EmptyOrMissingLogMakesNoArchiveCopy)
{
    ASSERT_TRUE(writeFile(logPath("KL1"), ""));
    ASSERT_TRUE(log.start(folder.path(), "KL1").ok);
    ASSERT_TRUE(log.start(folder.path(), "KL2").ok);
    EXPECT_TRUE(QFileInfo::exists(logPath("KL2")));
    EXPECT_TRUE(QFileInfo(folder.path() + "/KLx-Logs").isDir());
    EXPECT_TRUE(archives().isEmpty());
}

struct SerialCase
{
    const char *serial;
    bool accepted;
};

// The quotes keep the empty serial visible in a report.
void PrintTo(const SerialCase &c, std::ostream *os)
{
    *os << '"' << c.serial << '"';
}

class LogSerialTest : public ::testing::TestWithParam<SerialCase>
{
};

TEST_P(LogSerialTest, OnlyPlainNamesGetALog)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    UnitDebugLog log;
    const QString serial = QString::fromUtf8(GetParam().serial);
    // The folder "sub" does not exist yet: an accepted serial has it created, a refused one must
    // not. "../evil" would land beside "sub", in the folder that is listed below, so an escaped
    // file would be seen.
    const UnitDebugLog::StartResult started = log.start(folder.path() + "/sub", serial);
    EXPECT_EQ(started.ok, GetParam().accepted);
    if (GetParam().accepted) {
        EXPECT_EQ(log.path(), folder.path() + "/sub/" + serial + "-log.txt");
        EXPECT_TRUE(QFileInfo::exists(log.path()));
    } else {
        EXPECT_TRUE(log.path().isEmpty());
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
}

// No name generator here, as serials such as "a/b" are not valid test names; the tests are
// numbered instead. The empty serial is accepted and gives "-log.txt".
INSTANTIATE_TEST_SUITE_P(Table, LogSerialTest,
                         ::testing::Values(SerialCase{"KL1540002", true}, SerialCase{"N O Serial", true},
                                           SerialCase{"", true}, SerialCase{"../evil", false},
                                           SerialCase{"a/b", false}, SerialCase{".hidden", false},
                                           SerialCase{"a*b", false}));

} // namespace
