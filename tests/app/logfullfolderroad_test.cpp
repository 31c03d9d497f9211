// Tarn with its application-data folder full: the log loses lines whole, never a part of
// one, and counts them in the log once room returns. The folder is a small file system of
// Tarn's own (tests/support/smallfilesystem.h).
#include "tests/app/approadtest.h"
#include "tests/app/restroad.h"
#include "tests/support/logwait.h"
#include "tests/support/smallfilesystem.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

class LogFullFolderRoadTest : public TarnProcessTest
{
protected:
    void SetUp() override
    {
        TarnProcessTest::SetUp();
        if (HasFatalFailure())
            return;
        dataDir = home + "/data/Velkor/Tarn";
        QDir().mkpath(dataDir);
        if (!tarntest::canMountSmallFileSystem(dataDir))
            GTEST_SKIP() << "no private mount namespace here (root and unshare --mount are needed)";
    }

    // Tarn on a 1 MiB file system of its own at its application-data folder.
    void startTarn()
    {
        const QStringList arguments = {"-noui", "-noswupgr", "-udp_broadcast_nr", QString::number(offset)};
        tarn.start("unshare", tarntest::onSmallFileSystem(dataDir, tarnProgram(), arguments));
        ASSERT_TRUE(tarn.waitForStarted(10000));
        // Its files as Tarn sees them, in its own mount namespace.
        ownDataDir = QStringLiteral("/proc/%1/root%2").arg(tarn.processId()).arg(dataDir);
        ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains("WaitSelectKLN"); }, 15000)) << log().toStdString();
    }
    QByteArray log() const
    {
        QFile file(ownDataDir + "/Tarn_log.txt");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString dataDir, ownDataDir;
};

TEST_F(LogFullFolderRoadTest, LogLinesItCannotKeepAreLostWholeAndCountedOnceRoomReturns)
{
    startTarn();
    ASSERT_TRUE(tarntest::fillFileSystem(ownDataDir));
    // Requests while the folder is full: each is logged.
    restroad::Rest rest(8888);
    for (int n = 0; n < 20; ++n)
        EXPECT_EQ(rest.get("/dialers").status, 200);
    ASSERT_TRUE(tarntest::makeRoom(ownDataDir));
    // A line of a new second makes the log look at its file again.
    QTest::qWait(1100);
    EXPECT_EQ(rest.get("/dialers").status, 200);
    const QRegularExpression notice(QStringLiteral(" (\\d+) log lines lost: the log file could not be written \\(No "
                                                   "space left on device\\)\\.\\r\\z"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains("log lines lost"); }, 5000)) << log().right(3000).toStdString();

    // Tarn may be writing its next line.
    const QByteArray copy = tarntest::readUntilItEndsWhole([&] { return log(); }, 5000);
    const QRegularExpression stamp(QStringLiteral("\\[\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] "));
    QList<QByteArray> lines = copy.split('\n');
    EXPECT_TRUE(lines.takeLast().isEmpty());
    int notices = 0;
    for (const QByteArray &line : lines) {
        const QString text = QString::fromUtf8(line);
        EXPECT_TRUE(text.startsWith('[') && text.count(stamp) == 1 && text.endsWith('\r'))
            << "torn line: " << line.toStdString();
        if (const QRegularExpressionMatch said = notice.match(text); said.hasMatch()) {
            ++notices;
            EXPECT_GT(said.captured(1).toInt(), 20);
        }
    }
    EXPECT_EQ(notices, 1);

    tarn.terminate();
    EXPECT_TRUE(tarn.waitForFinished(10000));
}

} // namespace
