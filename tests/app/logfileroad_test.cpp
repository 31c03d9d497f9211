// Tarn's own log file as the running program keeps it: another file that a link at the
// log's path leads to is never written, copied or emptied, at the start or while the
// program runs, and a log that grew long is copied at the next start only as far as its
// size limit, newest lines first.
#include "frame/tarnconfig.h"
#include "tests/app/approadtest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray otherText = "someone else's file\n";
const QByteArray banner = "============= START Tarn ===============";

class LogFileRoadTest : public TarnProcessTest
{
protected:
    void SetUp() override
    {
        TarnProcessTest::SetUp();
        if (HasFatalFailure())
            return;
        folder = home + "/data/Velkor/Tarn";
        ASSERT_TRUE(QDir().mkpath(folder));
        log = folder + "/Tarn_log.txt";
        other = home + "/other.txt";
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(otherText);
    }


    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static bool isRegularFile(const QString &path)
    {
        struct stat st;
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
    }

    bool linkLogToOther()
    {
        QFile::remove(log);
        return ::symlink(QFile::encodeName(other).constData(), QFile::encodeName(log).constData()) == 0;
    }

    QStringList backups() const { return QDir(folder + "/TarnLogs").entryList(QDir::Files, QDir::Name); }

    // Started and its banner in a log file of its own.
    bool start()
    {
        tarn.start(tarnProgram(), {"-noui", "-udp_broadcast_nr", QString::number(offset)});
        return tarn.waitForStarted(10000)
            && QTest::qWaitFor([&] { return isRegularFile(log) && readAll(log).contains(banner); }, 15000);
    }

    bool stop()
    {
        tarn.terminate();
        return tarn.waitForFinished(10000);
    }

    QString folder, log, other;
};

TEST_F(LogFileRoadTest, TheLogNeverFollowsALinkAndAStartCopiesOnlyTheNewestOfALongLog)
{
    // A log of 64 MiB, most of it without disk blocks, from a run that flooded it.
    const QByteArray newest = "[13-12 14:15:03] DBG    app , the newest line of the last run\r\n";
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(64) << 20));
        ASSERT_TRUE(file.seek(file.size()));
        file.write("\n" + newest);
    }
    ASSERT_TRUE(start());
    ASSERT_EQ(backups().size(), 1);
    const QFileInfo copy(folder + "/TarnLogs/" + backups()[0]);
    EXPECT_LE(copy.size(), TarnConfig::logFileMaxBytes());
    EXPECT_TRUE(readAll(copy.filePath()).endsWith(newest));

    // While it runs, the log is replaced by a link to another file: the log goes on in a
    // file of its own at its path.
    ASSERT_TRUE(linkLogToOther());
    EXPECT_TRUE(QTest::qWaitFor([&] { return isRegularFile(log) && !readAll(log).isEmpty(); }, 15000))
        << "no log of its own again";
    ASSERT_TRUE(stop());
    EXPECT_EQ(readAll(other), otherText);

    // The next start finds the link: nothing of the other file is copied or emptied.
    ASSERT_TRUE(linkLogToOther());
    ASSERT_TRUE(start());
    ASSERT_TRUE(stop());
    EXPECT_EQ(readAll(other), otherText);
    for (const QString &name : backups())
        EXPECT_FALSE(readAll(folder + "/TarnLogs/" + name).contains(otherText)) << name.toStdString();
}

} // namespace
