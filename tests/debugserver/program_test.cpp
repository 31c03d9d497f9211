// The program itself: its log file at start and one debug server per user, whatever its
// temporary folder holds.
#include "tests/debugserver/serverprocesstest.h"
#include "tests/support/privatefolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using DebugServerProgramTest = DebugServerProcessTest;

TEST_F(DebugServerProgramTest, StartsWithItsBannerInAFreshLog)
{
    QDir().mkpath(dataDir());
    QFile old(logPath);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous run\r\n");
    old.close();

    first.start(program(), QStringList());
    ASSERT_TRUE(waitForBanner());
    const QString text = log();
    EXPECT_FALSE(text.contains("previous run"));
    EXPECT_TRUE(text.contains(" INF   main , ============= START Debug Server ===============\r\n"))
        << text.toStdString();
    // What the window logged while being built went to the default output, not the file.
    EXPECT_FALSE(text.contains("Cli commands file not found"));
    EXPECT_EQ(QDir(dataDir() + "/DebugServerLogs").entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(stored("SetDbgUdpSrvStarted").toBool());
}

// An import of the command list broken off by a kill leaves its temporary file in the
// working folder, which is the user's: a start removes only such leftovers of the list,
// and follows no link of that name.
TEST_F(DebugServerProgramTest, AStartRemovesOnlyLeftoversOfItsCommandList)
{
    struct Planted
    {
        const char *name;
        enum { File, Link, SecondName } kind;
        bool gone;
    };
    const Planted planted[] = {
        {"KlnCliCommands.txt.1f2e3d.new", Planted::File, true},
        {"KlnCliCommands.txt.77.new", Planted::Link, false},
        {"KlnCliCommands.txt.5a.new", Planted::SecondName, false},
        {"notes.a.new", Planted::File, false},
        {"backup.abc.new", Planted::File, false},
    };
    const QString other = home.path() + "/other.txt";
    const QByteArray otherText = "someone else's file\n";
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(otherText);
    }
    for (const Planted &row : planted) {
        const QByteArray path = QFile::encodeName(home.path() + "/" + row.name);
        const QByteArray target = QFile::encodeName(other);
        if (row.kind == Planted::File) {
            QFile file(QFile::decodeName(path));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("half a list") > 0);
        } else {
            ASSERT_EQ((row.kind == Planted::Link ? ::symlink : ::link)(target.constData(), path.constData()), 0);
        }
    }

    first.start(program(), QStringList()); // in home, its working folder
    ASSERT_TRUE(waitForBanner());
    // Its start-up clean-up comes right after the banner.
    EXPECT_TRUE(waitForLog("removed 1 files that broken-off writes left")) << log().toStdString();
    for (const Planted &row : planted) {
        struct stat st;
        const bool exists = ::lstat(QFile::encodeName(home.path() + "/" + row.name).constData(), &st) == 0;
        EXPECT_EQ(exists, !row.gone) << row.name;
    }
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), otherText);
}

TEST_F(DebugServerProgramTest, ASecondStartLeavesTheRunningOneAlone)
{
    chooseLoopbackAdapter();
    first.start(program(), QStringList());
    ASSERT_TRUE(waitForBanner());

    // Tarn names the port and the traced unit, then starts the program again.
    const quint16 port = freeUdpPort();
    {
        QSettings shared(home.path() + "/config/Velkor/Tarn.conf", QSettings::IniFormat);
        shared.setValue("SetDbgUdpListenPort", port);
        shared.setValue("SetDbgUdpKlSerial", "123456");
    }

    QElapsedTimer timer;
    timer.start();
    second.start(program(), QStringList());
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_LT(timer.elapsed(), 3000);

    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(log().contains("============= START Debug Server ===============")); // not emptied
    EXPECT_TRUE(QDir(dataDir() + "/DebugServerLogs").entryList(QDir::Files).isEmpty());

    // The running one took the new start over: it listens where Tarn pointed the unit.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return log().contains(QStringLiteral("DbgUdp server start listen on IP= \"127.0.0.1\" port= %1").arg(port)); },
        5000))
        << log().toStdString();
    // The trace file is made after that line, by the other process: it may still be on its way.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QFile::exists(dataDir() + "/KL-UDP-DbgSrv_123456_log.txt"); }, 5000));
}

TEST_F(DebugServerProgramTest, ASecondStartHandsItsPortOptionsToTheRunningOne)
{
    chooseLoopbackAdapter();
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::Any, 0));
    const QString cliStarted = QStringLiteral("CLI server start listen on port: %1").arg(probe.serverPort());
    {
        QSettings shared(home.path() + "/config/Velkor/Tarn.conf", QSettings::IniFormat);
        shared.setValue("SetCliTcpListenPort", probe.serverPort());
    }
    probe.close();
    first.start(program(), QStringList());
    ASSERT_TRUE(waitForBanner());
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains(cliStarted); }, 5000)) << log().toStdString();

    const quint16 udpPort = freeUdpPort();
    ASSERT_TRUE(probe.listen(QHostAddress::Any, 0));
    const quint16 forwardPort = probe.serverPort();
    probe.close();
    second.start(program(), {"-udp_listen_port", QString::number(udpPort), "-tcp_dbg_forward_listen_port",
                             QString::number(forwardPort)});
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitCode(), 0);

    // The running one listens where the second start was told to, without its CLI server,
    // as a program started with these options would.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return log().contains(QStringLiteral("DbgUdp server start listen on IP= \"127.0.0.1\" port= %1").arg(udpPort));
        },
        5000))
        << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("DBG forward server start listen on port: %1").arg(forwardPort)));
    EXPECT_TRUE(log().contains("Stop Cli listen on port="));
    EXPECT_EQ(log().count(cliStarted), 1);
    EXPECT_EQ(stored("SetCliTcpListenPort").toInt(), 0);
    EXPECT_EQ(stored("SetDbgUdpListenPort").toInt(), udpPort);
    EXPECT_EQ(stored("SetDbgTcpForwardListenPort").toInt(), forwardPort);
}

// An application-data folder so deep that no local socket can have its name there: the
// running one cannot be knocked at, and a second start says so instead of claiming that the
// running one came to the front with its options.
TEST_F(DebugServerProgramTest, ASecondStartThatCannotReachTheRunningOneSaysSo)
{
    QString deep = home.path() + "/data";
    while (deep.size() < 120)
        deep += "/a-folder-far-down";
    useDataHome(deep);
    chooseLoopbackAdapter();
    first.start(program(), QStringList());
    ASSERT_TRUE(waitForBanner());

    const quint16 udpPort = freeUdpPort();
    second.setProcessChannelMode(QProcess::SeparateChannels);
    second.start(program(), {"-udp_listen_port", QString::number(udpPort)});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    const QString said = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(said.contains("VlkKlDebugServer runs already")) << said.toStdString();
    EXPECT_TRUE(said.contains("It cannot reach the running one (")) << said.toStdString();
    EXPECT_TRUE(said.contains("which learns nothing of this start")) << said.toStdString();
    EXPECT_FALSE(said.contains("comes to the front")) << said.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_FALSE(log().contains("anotherStartRequested")) << log().toStdString();
}

// A second start in another temporary folder, one under another name (a link to the
// program), and a first start whose shared temporary folder holds a marker of another user's
// making under the guard's old name.
enum class GuardCase { AnotherTemporaryFolder, UnderAnotherName, Planted };

struct GuardRow
{
    const char *name;
    GuardCase kind;
};

class DebugServerGuardTest : public DebugServerProcessTest, public ::testing::WithParamInterface<GuardRow>
{
};

TEST_P(DebugServerGuardTest, OneDebugServerPerUserWhateverTheTemporaryFolderOrName)
{
    const QString otherTmp = home.path() + "/other-tmp";
    ASSERT_TRUE(QDir().mkpath(otherTmp));
    ASSERT_EQ(::chmod(QFile::encodeName(otherTmp).constData(), 01777), 0);
    const QString otherRuntime = home.path() + "/other-run";
    ASSERT_TRUE(tarntest::makePrivateFolder(otherRuntime));
    QProcessEnvironment env = first.processEnvironment();
    env.insert("TMPDIR", otherTmp);
    env.insert("XDG_RUNTIME_DIR", otherRuntime);
    if (GetParam().kind == GuardCase::Planted) {
        // A link to the lock file of a process that runs: this test program's.
        QLockFile held(home.path() + "/held.lock");
        ASSERT_TRUE(held.tryLock(0));
        const QString planted = otherTmp + "/VlkKlDebugServer-uid" + QString::number(::getuid()) + ".lock";
        ASSERT_EQ(::symlink(QFile::encodeName(home.path() + "/held.lock").constData(),
                            QFile::encodeName(planted).constData()),
                  0);
        first.setProcessEnvironment(env);
        first.start(program(), QStringList());
        EXPECT_TRUE(waitForBanner()) << "the planted marker stopped the start";
        return;
    }
    first.start(program(), QStringList());
    ASSERT_TRUE(waitForBanner());
    const QStringList archivedBefore = QDir(dataDir() + "/DebugServerLogs").entryList(QDir::Files);

    QString secondProgram = program();
    if (GetParam().kind == GuardCase::UnderAnotherName) {
        secondProgram = home.path() + "/debug-station";
        ASSERT_TRUE(QFile::link(program(), secondProgram));
    } else {
        second.setProcessEnvironment(env);
    }
    second.setProcessChannelMode(QProcess::SeparateChannels);
    second.start(secondProgram, QStringList());
    ASSERT_TRUE(second.waitForFinished(10000)) << "a second debug server runs";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains("VlkKlDebugServer runs already"));
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(log().count("============= START Debug Server ==============="), 1) << "the log was emptied";
    EXPECT_EQ(QDir(dataDir() + "/DebugServerLogs").entryList(QDir::Files), archivedBefore)
        << "the running one's log or trace was archived";
}

INSTANTIATE_TEST_SUITE_P(Starts, DebugServerGuardTest,
                         ::testing::Values(GuardRow{"AnotherTemporaryFolder", GuardCase::AnotherTemporaryFolder},
                                           GuardRow{"ALinkUnderAnotherName", GuardCase::UnderAnotherName},
                                           GuardRow{"PlantedMarkerInASharedTemporaryFolder", GuardCase::Planted}),
                         [](const ::testing::TestParamInfo<GuardRow> &info) { return info.param.name; });

} // namespace
