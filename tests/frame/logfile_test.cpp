#include "frame/logfile.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "tests/support/filesizecap.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <vector>

namespace {

const QDateTime kWhen(QDate(2026, 12, 13), QTime(14, 15, 3));

struct LineCase
{
    QtMsgType type;
    const char *category;
    QString text;
    QString expected;
};

class LogLineTest : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(LogLineTest, FormatsAsTheLogFileExpects)
{
    const LineCase &c = GetParam();
    EXPECT_EQ(formatLogLine(c.type, c.category, nullptr, c.text, kWhen), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LogLineTest,
    ::testing::Values(
        LineCase{QtDebugMsg, "app_d", "DiscoverKLNs::onEntry():",
                 "[13-12 14:15:03] DBG    app , DiscoverKLNs::onEntry():\r"},
        LineCase{QtWarningMsg, "main_d", "w", "[13-12 14:15:03] WRN   main , w\r"},
        LineCase{QtCriticalMsg, "http_d", "c", "[13-12 14:15:03] ERR   http , c\r"},
        LineCase{QtFatalMsg, "edset_d", "f", "[13-12 14:15:03] FAT  edset , f\r"},
        LineCase{QtInfoMsg, "dsck_d", "i", "[13-12 14:15:03] INF   dsck , i\r"},
        LineCase{QtDebugMsg, "klnbp_l", "packet", "[13-12 14:15:03] LOW  klnbp , packet\r"},
        LineCase{QtCriticalMsg, "klnbp_l", "packet", "[13-12 14:15:03] LOW  klnbp , packet\r"},
        LineCase{QtDebugMsg, "default", "============= START Tarn ===============",
                 "[13-12 14:15:03] DBG default , ============= START Tarn ===============\r"},
        LineCase{QtDebugMsg, "qt.network.ssl", "x", "[13-12 14:15:03] DBG qt.network.ssl , x\r"},
        LineCase{QtDebugMsg, "app_d", "", "[13-12 14:15:03] DBG   app \r"},
        LineCase{QtDebugMsg, "cswupd_d", "", "[13-12 14:15:03] DBG cswupd \r"}));

class LogFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedPath = logFilePath;
    }
    void TearDown() override
    {
        qInstallMessageHandler(nullptr);
        logFilePath = savedPath;
        TarnConfig::resetOverrides();
    }
    QString backupDir() const { return dir.path() + "/app/TarnLogs"; }
    // A log of at most limit bytes in the app folder.
    std::unique_ptr<LogFile> limitedLog(qint64 limit)
    {
        TarnConfig::setLogFileMaxBytes(limit);
        logFilePath = "Tarn_log.txt";
        return std::make_unique<LogFile>(dir.path() + "/app");
    }
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString savedPath;
};

TEST_F(LogFileTest, FirstStartCreatesFoldersAndAnEmptyLog)
{
    // The application-data folder does not exist yet: it is created with its parents.
    const QString folder = dir.path() + "/app";
    logFilePath = "Tarn_log.txt";
    LogFile log(folder);
    EXPECT_EQ(logFilePath, folder + "/Tarn_log.txt");
    EXPECT_TRUE(QDir(backupDir()).exists());
    EXPECT_TRUE(QFile::exists(logFilePath));
    EXPECT_TRUE(QDir(backupDir()).entryList(QDir::Files).isEmpty());

    qDebug("============= START Tarn ===============");
    qCDebug(klnbp_l) << "trace";
    const QByteArray content = readAll(logFilePath);
    const QList<QByteArray> lines = content.split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("DBG default , ============= START Tarn ===============\r"));
    EXPECT_TRUE(lines[1].endsWith(" LOW  klnbp , trace\r"));
    EXPECT_TRUE(lines[2].isEmpty());
}

TEST_F(LogFileTest, RotationKeepsEveryPreviousLog)
{
    const QString folder = dir.path() + "/app";
    for (int start = 0; start < 3; ++start) {
        logFilePath = "Tarn_log.txt";
        LogFile log(folder);
        qCDebug(app_d) << "start" << start;
        qInstallMessageHandler(nullptr);
    }
    // Three starts within one second: the two earlier logs must both survive.
    const QStringList backups = QDir(backupDir()).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(backups.size(), 2);
    QStringList contents;
    for (const QString &name : backups) {
        EXPECT_TRUE(name.startsWith("Tarn_log_")) << name.toStdString();
        EXPECT_TRUE(name.endsWith(".txt")) << name.toStdString();
        contents << QString::fromUtf8(readAll(backupDir() + "/" + name));
    }
    contents.sort();
    EXPECT_TRUE(contents[0].contains("start 0"));
    EXPECT_TRUE(contents[1].contains("start 1"));
    EXPECT_TRUE(readAll(folder + "/Tarn_log.txt").contains("start 2"));
}

TEST_F(LogFileTest, BackupNameIsUniqueWhenTheStampRepeats)
{
    QDir().mkpath(dir.path());
    const QString first = uniqueBackupName(dir.path(), "Tarn_log", "txt", kWhen);
    EXPECT_EQ(first, dir.path() + "/Tarn_log_13-12_141503.txt");
    QFile(first).open(QIODevice::WriteOnly);
    const QString second = uniqueBackupName(dir.path(), "Tarn_log", "txt", kWhen);
    EXPECT_EQ(second, dir.path() + "/Tarn_log_13-12_141503_1.txt");
}

// The second of the system's real-time clock, which stamps the log lines. (time() reads a
// coarser copy of that clock, which may show the second before for some milliseconds.)
time_t logClockSecond()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

// The writer looks at the log file's path at the first line of each new second of the
// lines' time stamps: waits until that clock is in the next second.
void waitForNextSecond()
{
    const time_t start = logClockSecond();
    while (logClockSecond() == start)
        QThread::msleep(20);
}

// Waits until that clock has just begun a new second, so that a line logged now is the
// first of its second, the one that makes the writer look at the path.
void waitForTheStartOfASecond()
{
    const time_t start = logClockSecond();
    while (logClockSecond() == start)
        QThread::usleep(200);
}

TEST_F(LogFileTest, RemovedLogFileIsCreatedAgain)
{
    const QString folder = dir.path() + "/app";
    logFilePath = "Tarn_log.txt";
    LogFile log(folder);
    qCDebug(app_d) << "before";
    ASSERT_TRUE(QFile::remove(logFilePath));
    waitForNextSecond();
    qCDebug(app_d) << "after";
    const QByteArray content = readAll(logFilePath);
    EXPECT_FALSE(content.contains("before"));
    EXPECT_TRUE(content.endsWith(" DBG    app , after\r\n")) << content.toStdString();
}

TEST_F(LogFileTest, LinesOfManyThreadsStayWhole)
{
    logFilePath = "Tarn_log.txt";
    LogFile log(dir.path() + "/app");
    const int threads = 4, perThread = 500;
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back(QThread::create([t] {
            for (int i = 0; i < perThread; ++i)
                qCDebug(edset_l).noquote() << QStringLiteral("thread %1 line %2").arg(t).arg(i);
        }));
        workers.back()->start();
    }
    for (auto &w : workers)
        w->wait();
    const QList<QByteArray> lines = readAll(logFilePath).split('\n');
    ASSERT_EQ(lines.size(), threads * perThread + 1);
    for (int i = 0; i < threads * perThread; ++i)
        ASSERT_TRUE(lines[i].contains(" LOW  edset , thread ") && lines[i].endsWith('\r')) << lines[i].toStdString();
}

// An application-data folder that cannot hold the log (here a plain file stands where the
// folder should be, which stops root as well).
TEST_F(LogFileTest, UnwritableFolderIsToldOnceOnStandardError)
{
    const QString folder = dir.path() + "/app";
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    logFilePath = "Tarn_log.txt";
    ::testing::internal::CaptureStderr();
    {
        LogFile log(folder);
        qCDebug(app_d) << "trace";
        qCWarning(http_d) << "warned";
        qCCritical(main_d) << "failed";
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    const QString problem = LogFile::problem();
    EXPECT_TRUE(problem.contains(folder + "/Tarn_log.txt")) << problem.toStdString();
    const QStringList lines = QString::fromStdString(err).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << err;
    EXPECT_TRUE(lines[0].endsWith("WRN default , " + problem + "\r")) << err;
    EXPECT_TRUE(lines[1].endsWith("WRN   http , warned\r")) << err;
    EXPECT_TRUE(lines[2].endsWith("ERR   main , failed\r")) << err;

    // The folder becomes usable: the log goes on in it, and a new failure is told again.
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    waitForNextSecond();
    qCDebug(app_d) << "back";
    EXPECT_TRUE(LogFile::problem().isEmpty());
    EXPECT_TRUE(readAll(logFilePath).contains("back"));
    // The lines it lost meanwhile are counted there: the warning and the three above.
    EXPECT_TRUE(readAll(logFilePath).contains(" 4 log lines lost: the log file could not be written (Not a directory)."))
        << readAll(logFilePath).toStdString();

    ASSERT_TRUE(QDir(folder).removeRecursively());
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    waitForNextSecond();
    ::testing::internal::CaptureStderr();
    qCWarning(http_d) << "again";
    qCWarning(http_d) << "and again";
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(QString::fromStdString(err).count("cannot be written"), 1) << err;
    EXPECT_EQ(QString::fromStdString(err).count("again"), 2) << err;
}

bool isRegularFileOfItsOwn(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

QByteArray backupsText(const QString &backupDir)
{
    QByteArray all;
    for (const QString &name : QDir(backupDir).entryList(QDir::Files)) {
        QFile f(backupDir + "/" + name);
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

// Another file that a link or a second name at the log's path leads to: at the start
// and while the program runs, it is neither written, nor copied, nor emptied, and the log
// goes on in a regular file of its own.
TEST_F(LogFileTest, AnotherFileAtTheLogPathIsNeverWrittenCopiedOrEmptied)
{
    const QString folder = dir.path() + "/app";
    const QString other = dir.path() + "/other.txt";
    const QByteArray otherText = "someone else's file\n";
    enum class Entry { SymbolicLink, HardLink, DanglingLink };
    const struct {
        const char *name;
        Entry entry;
        bool atStart;
    } cases[] = {{"symbolic link at the start", Entry::SymbolicLink, true},
                 {"symbolic link while running", Entry::SymbolicLink, false},
                 {"second name at the start", Entry::HardLink, true},
                 {"second name while running", Entry::HardLink, false},
                 {"dangling link at the start", Entry::DanglingLink, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        QFile::remove(other);
        QDir().mkpath(folder);
        if (c.entry != Entry::DanglingLink) {
            QFile f(other);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(otherText);
        }
        const QString path = folder + "/Tarn_log.txt";
        auto placeEntry = [&] {
            QFile::remove(path);
            const QByteArray from = QFile::encodeName(other), to = QFile::encodeName(path);
            return c.entry == Entry::HardLink ? ::link(from, to) == 0 : ::symlink(from, to) == 0;
        };
        if (c.atStart) {
            ASSERT_TRUE(placeEntry());
        }

        logFilePath = "Tarn_log.txt";
        LogFile log(folder);
        if (!c.atStart) {
            // The first line is the first of its second: the writer has just looked at the
            // path, so the entry placed next stands there for the rest of the second, and
            // the lines meanwhile go into the file the writer holds (no longer named at
            // the path), never into the other file.
            waitForTheStartOfASecond();
        }
        qCDebug(app_d) << "first line";
        if (!c.atStart) {
            ASSERT_TRUE(placeEntry());
            qCDebug(app_d) << "line before the writer looks";
            waitForNextSecond();
        }
        qCDebug(app_d) << "line after the link";
        qInstallMessageHandler(nullptr);

        EXPECT_EQ(readAll(other), c.entry == Entry::DanglingLink ? QByteArray() : otherText);
        EXPECT_EQ(QFile::exists(other), c.entry != Entry::DanglingLink);
        EXPECT_TRUE(isRegularFileOfItsOwn(path));
        EXPECT_TRUE(readAll(path).contains("line after the link")) << readAll(path).toStdString();
        EXPECT_FALSE(backupsText(backupDir()).contains(otherText));
        EXPECT_TRUE(LogFile::problem().isEmpty()) << LogFile::problem().toStdString();
    }
}

QStringList numberedLines(const QByteArray &content)
{
    QStringList lines;
    for (const QByteArray &line : content.split('\n'))
        if (!line.isEmpty())
            lines << QString::fromUtf8(line);
    return lines;
}

int numberOf(const QString &line)
{
    return line.section(QStringLiteral("line "), 1).section(QLatin1Char(' '), 0, 0).toInt();
}

TEST_F(LogFileTest, TheLogKeepsItsNewestLinesWithinTheSizeLimit)
{
    const qint64 limit = 64 * 1024;
    const auto log = limitedLog(limit);
    const QString filler(60, QLatin1Char('x'));
    const int count = 20000; // about 2 MB
    for (int i = 1; i <= count; ++i) {
        qCDebug(app_d).noquote() << QStringLiteral("line %1 %2").arg(i).arg(filler);
        ASSERT_LE(QFileInfo(logFilePath).size(), limit) << "after line " << i;
    }
    const QStringList lines = numberedLines(readAll(logFilePath));
    ASSERT_FALSE(lines.isEmpty());
    // Whole lines, one after the other, up to the newest; at least the newer half kept.
    EXPECT_EQ(numberOf(lines.last()), count);
    for (int i = 0; i < lines.size(); ++i) {
        ASSERT_TRUE(lines[i].contains(" DBG    app , line ") && lines[i].endsWith('\r')) << lines[i].toStdString();
        ASSERT_EQ(numberOf(lines[i]), count - lines.size() + 1 + i);
    }
    EXPECT_GE(QFileInfo(logFilePath).size(), limit / 2 - 200);
}

// A log that grew past the limit before (a crash, an older program) costs at the next start
// no more than the limit to copy; the newest lines are the ones kept.
TEST_F(LogFileTest, AStartCopiesAtMostTheLimitOfALongLog)
{
    const qint64 limit = 1024 * 1024;
    TarnConfig::setLogFileMaxBytes(limit);
    const QString folder = dir.path() + "/app";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/Tarn_log.txt";
    const QByteArray newest = "[13-12 14:15:03] DBG    app , the newest line\r\n";
    {
        // 4 GiB without their disk blocks, then the newest line.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(4) << 30));
        ASSERT_TRUE(f.seek(f.size()));
        f.write("\n" + newest);
    }
    QElapsedTimer clock;
    clock.start();
    logFilePath = "Tarn_log.txt";
    LogFile log(folder);
    EXPECT_LT(clock.elapsed(), 5000);
    const QStringList backups = QDir(backupDir()).entryList(QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    const QByteArray copy = readAll(backupDir() + "/" + backups[0]);
    EXPECT_LE(copy.size(), limit);
    EXPECT_TRUE(copy.endsWith(newest));
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

// A disk that fills while the program runs: the system takes part of a line, then nothing
// (here the file size limit stands for it). No line is left torn, and the lines the file
// could not take are counted and said in it once it takes lines again.
TEST_F(LogFileTest, LinesAFullDiskCannotTakeAreLostWholeAndCountedOnceRoomReturns)
{
    logFilePath = "Tarn_log.txt";
    LogFile log(dir.path() + "/app");
    tarntest::FileSizeCap cap(10000); // no line ends there
    ASSERT_TRUE(cap.active());
    const int count = 300;
    const QString filler(45, QLatin1Char('x'));
    ::testing::internal::CaptureStderr();
    for (int i = 1; i <= count; ++i)
        qCDebug(app_d).noquote() << QStringLiteral("line %1 %2").arg(i).arg(filler);
    cap.lift();
    qCDebug(app_d) << "after";
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(QString::fromStdString(err).count("cannot be written"), 1) << err;

    QList<QByteArray> lines = readAll(logFilePath).split('\n');
    EXPECT_TRUE(lines.takeLast().isEmpty());
    const QRegularExpression whole(QStringLiteral("\\A\\[\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] .*\\r\\z"));
    const QRegularExpression notice(
        QStringLiteral(" (\\d+) log lines lost: the log file could not be written \\(.+\\)\\.\\r\\z"));
    int kept = 0, lost = -1;
    for (const QByteArray &line : lines) {
        const QString text = QString::fromUtf8(line);
        // One time stamp a line: a torn line has the next one glued to it.
        EXPECT_TRUE(whole.match(text).hasMatch() && text.count(QLatin1Char('[')) == 1)
            << "torn line: " << line.toStdString();
        if (text.contains(" line ") && text.endsWith(filler + "\r"))
            ++kept;
        if (const QRegularExpressionMatch said = notice.match(text); said.hasMatch())
            lost = said.captured(1).toInt();
    }
    EXPECT_GT(kept, 0);
    EXPECT_EQ(kept + lost, count) << "kept " << kept << ", said lost " << lost;
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(" DBG    app , after\r")) << lines.last().toStdString();
}

// A log at its size limit on a full disk: its newest half cannot be copied, so it starts
// empty rather than grow on; the lines that went with it are not lost without a word.
TEST_F(LogFileTest, ALogEmptiedBecauseItsNewestHalfCannotBeKeptSaysSo)
{
    const qint64 limit = 64 * 1024;
    const auto log = limitedLog(limit);
    const QString filler(60, QLatin1Char('x'));
    // Up to the limit, where the next line (of more than 110 bytes) does not fit.
    while (QFileInfo(logFilePath).size() + 110 < limit)
        qCDebug(app_d).noquote() << filler;
    {
        tarntest::FileSizeCap cap(limit / 4); // the newest half does not fit beside it
        ASSERT_TRUE(cap.active());
        for (int i = 0; i < 3; ++i)
            qCDebug(app_d).noquote() << QStringLiteral("crossing %1 %2").arg(i).arg(filler + filler);
    }
    QList<QByteArray> lines = readAll(logFilePath).split('\n');
    EXPECT_TRUE(lines.takeLast().isEmpty());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().contains(" WRN default , The log file was emptied: its newest lines could not be kept ("))
        << lines.first().toStdString();
    EXPECT_TRUE(lines.last().contains(" DBG    app , crossing 2 ")) << lines.last().toStdString();
}

TEST(TarnConstants, EventNamesAreTheirOwnText)
{
    EXPECT_EQ(KlnViaDhcpDiscoverd, QString("KlnViaDhcpDiscoverd"));
    EXPECT_EQ(LoggedIn_1, QString("LoggedIn_1"));
    EXPECT_EQ(KlSelect_FlashCorrupt, QString("KlSelect_FlashCorrupt"));
    EXPECT_EQ(mainWindowObjectName, QString("TarnMain"));
    EXPECT_EQ(statusPollMarker, QString("*"));
    EXPECT_TRUE(dnldSwSeriesUrl.startsWith(dnldBaseUrl));
    EXPECT_TRUE(dnldBaseUrl.endsWith("/klx"));
}

TEST(TarnConstants, UnusedCategoriesAcceptFilterRules)
{
    for (const QLoggingCategory *cat : {&setnw_d(), &setnw_l(), &http_l(), &cswupd_l(), &doupd_l(), &prini_l()})
        EXPECT_TRUE(cat->isDebugEnabled()) << cat->categoryName();
    QLoggingCategory::setFilterRules("setnw_l.debug=false\n");
    EXPECT_FALSE(setnw_l().isDebugEnabled());
    QLoggingCategory::setFilterRules("*.debug=true\n");
    EXPECT_TRUE(setnw_l().isDebugEnabled());
}

} // namespace
