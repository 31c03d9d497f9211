// Two-process tests of the single-instance guard. They check what a second start does, not
// how fast: the bound on its exit only catches one that hangs.
#include "tests/support/otheruserclient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a second start may take to give way; generous, for a loaded machine.
constexpr int kSecondStartMs = 15000;

QString binary(const QString &name)
{
    // Every program of the build lands in one folder.
    return QCoreApplication::applicationDirPath() + "/" + name;
}

bool waitForLine(QProcess &process, const QByteArray &line, int ms)
{
    QElapsedTimer timer;
    timer.start();
    QByteArray seen;
    while (timer.elapsed() < ms) {
        process.waitForReadyRead(50);
        seen += process.readAllStandardOutput();
        if (seen.split('\n').contains(line))
            return true;
    }
    return false;
}

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtimeDir.isValid());
        // A private home per test keeps the guards apart; the temporary folder is shared
        // by every user, as /tmp is.
        for (const char *folder : {"/data", "/tmp"})
            ASSERT_TRUE(QDir().mkpath(runtimeDir.path() + folder));
        ASSERT_EQ(::chmod(QFile::encodeName(sharedTmp()).constData(), 01777), 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", runtimeDir.path());
        env.insert("XDG_DATA_HOME", runtimeDir.path() + "/data");
        env.insert("TMPDIR", sharedTmp());
        env.insert("XDG_RUNTIME_DIR", sharedTmp());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        first.setProcessEnvironment(env);
        second.setProcessEnvironment(env);
        third.setProcessEnvironment(env);
        for (QProcess *p : {&first, &second, &third})
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // What a second start says is looked at.
        second.setProcessChannelMode(QProcess::SeparateChannels);
    }
    QString sharedTmp() const { return runtimeDir.path() + "/tmp"; }
    // Where the probe's guard keeps its marker: the probe's application-data folder.
    QString markerPath() const
    {
        return runtimeDir.path() + "/data/guardprobe/guardprobe-uid" + QString::number(::getuid()) + ".lock";
    }
    void TearDown() override
    {
        for (QProcess *p : {&first, &second, &third}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(2000);
            }
        }
    }
    QTemporaryDir runtimeDir;
    QProcess first, second, third;
};

TEST_F(SingleInstanceTest, SecondStartExitsAndRaisesTheFirst)
{
    first.start(binary("guardprobe"), QStringList());
    ASSERT_TRUE(waitForLine(first, "first", 5000));

    second.start(binary("guardprobe"), QStringList());
    ASSERT_TRUE(second.waitForFinished(kSecondStartMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(second.readAllStandardOutput().contains("first"));
    EXPECT_TRUE(second.readAllStandardError().contains("guardprobe runs already"));
    EXPECT_TRUE(waitForLine(first, "showUp", kSecondStartMs));
}

TEST_F(SingleInstanceTest, AStartWithAnotherTemporaryFolderStaysSingle)
{
    first.start(binary("guardprobe"), QStringList());
    ASSERT_TRUE(waitForLine(first, "first", 5000));

    QTemporaryDir otherTmp;
    ASSERT_TRUE(otherTmp.isValid());
    QProcessEnvironment env = second.processEnvironment();
    env.insert("TMPDIR", otherTmp.path());
    env.insert("XDG_RUNTIME_DIR", otherTmp.path());
    second.setProcessEnvironment(env);
    second.start(binary("guardprobe"), QStringList());
    ASSERT_TRUE(second.waitForFinished(kSecondStartMs));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(second.readAllStandardOutput().contains("first"));
    EXPECT_TRUE(waitForLine(first, "showUp", kSecondStartMs));
}

// What may stand at the marker's name, put there by someone else or left over: none of it
// is the user's own marker, so none of it counts as a running instance.
struct PlantedMarker
{
    const char *name;
    bool needsOtherUser; // the file belongs to another user
};

class PlantedMarkerTest : public SingleInstanceTest, public ::testing::WithParamInterface<PlantedMarker>
{
protected:
    // Plants a thing of the row's kind at path; `live` is a lock file of a running process.
    bool plant(const QString &path, const QString &live)
    {
        const QByteArray to = QFile::encodeName(path);
        const QByteArray from = QFile::encodeName(live);
        const std::string kind = GetParam().name;
        if (kind == "AnotherUsersFile")
            return QFile::copy(live, path) && ::chown(to.constData(), tarntest::otherUid, tarntest::otherUid) == 0;
        if (kind == "ALink")
            return ::symlink(from.constData(), to.constData()) == 0;
        if (kind == "ASecondName")
            return ::link(from.constData(), to.constData()) == 0;
        if (kind == "AFifo")
            return ::mkfifo(to.constData(), 0600) == 0;
        if (kind == "AFolder")
            return QDir().mkdir(path);
        return false;
    }
};

TEST_P(PlantedMarkerTest, DoesNotStopTheStart)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (GetParam().needsOtherUser && !unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    // A marker of a running process: this test program's own.
    const QString heldPath = runtimeDir.path() + "/held.lock";
    QLockFile held(heldPath);
    ASSERT_TRUE(held.tryLock(0));
    const QString uid = QString::number(::getuid());
    ASSERT_TRUE(plant(sharedTmp() + "/guardprobe-uid" + uid + ".lock", heldPath));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(markerPath()).path()));
    ASSERT_TRUE(plant(markerPath(), heldPath));

    first.start(binary("guardprobe"), QStringList());
    EXPECT_TRUE(waitForLine(first, "first", kSecondStartMs));
    // The planted thing was not followed: the lock file of the running process is as it was.
    EXPECT_TRUE(QFileInfo(heldPath).isFile());
    qint64 pid = 0;
    QString host, app;
    EXPECT_TRUE(held.getLockInfo(&pid, &host, &app));
    EXPECT_EQ(pid, QCoreApplication::applicationPid());

    // The marker it made instead guards it.
    second.start(binary("guardprobe"), QStringList());
    ASSERT_TRUE(second.waitForFinished(kSecondStartMs));
    EXPECT_FALSE(second.readAllStandardOutput().contains("first"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlantedMarkerTest,
                         ::testing::Values(PlantedMarker{"AnotherUsersFile", true}, PlantedMarker{"ALink", false},
                                           PlantedMarker{"ASecondName", false}, PlantedMarker{"AFifo", false},
                                           PlantedMarker{"AFolder", false}),
                         [](const ::testing::TestParamInfo<PlantedMarker> &info) { return info.param.name; });

TEST_F(SingleInstanceTest, GuardOfAKilledInstanceDoesNotBlockTheNextStart)
{
    first.start(binary("guardprobe"), QStringList());
    ASSERT_TRUE(waitForLine(first, "first", 5000));
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(3000));

    second.start(binary("guardprobe"), QStringList());
    EXPECT_TRUE(waitForLine(second, "first", 5000));

    // And the new first instance is itself guarded.
    third.start(binary("guardprobe"), QStringList());
    ASSERT_TRUE(third.waitForFinished(kSecondStartMs));
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_TRUE(waitForLine(second, "showUp", kSecondStartMs));
}

} // namespace
