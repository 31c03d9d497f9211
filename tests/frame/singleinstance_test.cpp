// Two-process tests of the single-instance guard and of Tarn's own start. They check what
// a second start does, not how fast: the bound on its exit only catches one that hangs.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>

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
        // A private temp folder per test keeps the guard's key files apart.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", runtimeDir.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        first.setProcessEnvironment(env);
        second.setProcessEnvironment(env);
        third.setProcessEnvironment(env);
        for (QProcess *p : {&first, &second, &third})
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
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
    EXPECT_TRUE(waitForLine(first, "showUp", kSecondStartMs));
}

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

TEST_F(SingleInstanceTest, TarnStartsWritesItsBannerAndStaysSingle)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = first.processEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    first.setProcessEnvironment(env);
    second.setProcessEnvironment(env);
    first.setWorkingDirectory(home.path());
    second.setWorkingDirectory(home.path());

    const QString log = home.path() + "/data/Velkor/Tarn/Tarn_log.txt";
    first.start(binary("Tarn"), {"-noui"});
    QElapsedTimer timer;
    timer.start();
    bool banner = false;
    while (!banner && timer.elapsed() < 10000) {
        QThread::msleep(50);
        QFile f(log);
        banner = f.open(QIODevice::ReadOnly) && f.readAll().contains("============= START Tarn ===============");
    }
    ASSERT_TRUE(banner) << "no start banner in " << log.toStdString();

    second.start(binary("Tarn"), {"-noui"});
    ASSERT_TRUE(second.waitForFinished(kSecondStartMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_NE(first.state(), QProcess::NotRunning);
}

} // namespace
