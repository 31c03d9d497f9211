// Two programs on one machine. A second start of Tarn for the same user ends and leaves the
// running one alone, whatever its temporary folder; a production run that ends so says it
// programmed nothing.
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "tests/app/approadtest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a second start may take to give way; generous, for a loaded machine.
constexpr int kSecondStartMs = 15000;
const QByteArray banner = "============= START Tarn ===============";
const QByteArray runsAlready = "Tarn runs already";

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString uidText()
{
    return QString::number(::getuid());
}

// A second Tarn of the same user, the same home.
class SameUserSecondTarnTest : public TarnProcessTest
{
protected:
    void SetUp() override
    {
        TarnProcessTest::SetUp();
        if (HasFatalFailure())
            return;
        log = home + "/data/Velkor/Tarn/Tarn_log.txt";
        second.setProcessEnvironment(tarn.processEnvironment());
        second.setWorkingDirectory(tarn.workingDirectory());
        second.setProcessChannelMode(QProcess::SeparateChannels);
    }
    void TearDown() override
    {
        if (second.state() != QProcess::NotRunning) {
            second.kill();
            second.waitForFinished(5000);
        }
        TarnProcessTest::TearDown();
    }

    bool startFirst(const QStringList &arguments)
    {
        tarn.start(tarnProgram(), arguments + QStringList{"-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
        return tarn.waitForStarted(10000)
            && QTest::qWaitFor([&] { return readAll(log).contains(banner); }, kSecondStartMs);
    }
    QStringList backups() const
    {
        return QDir(home + "/data/Velkor/Tarn/TarnLogs").entryList(QDir::Files, QDir::Name);
    }

    QString log;
    QProcess second;
};

TEST_F(SameUserSecondTarnTest, AProductionRunBesideARunningTarnEndsWithExitCodeOneAndLeavesTheUnitAlone)
{
    const QString mac = QStringLiteral("02:AB:00:00:07:01");
    SimUnitProcess *unit = startUnit(171, {"--serial", "KL0000171", "--mac", mac, "--settings-version", "5"});
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(startFirst({"-noui", "-mac_to_select", mac}));
    ASSERT_TRUE(unit->waitForFrame(TP_ALL_STATUS, -1, 20000)) << "the first Tarn does not edit the unit";

    const QString ini = home + "/run/prod.ini";
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(approad::productionFile);
    }
    unit->clearFrames();
    second.start(tarnProgram(),
                 {"-production_ini", ini, "-production_mac", mac, "-udp_broadcast_nr", QString::number(offset)});
    ASSERT_TRUE(second.waitForFinished(kSecondStartMs)) << "the production run did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1) << "a run that programmed nothing ended as a successful one";
    const QByteArray said = second.readAllStandardError();
    EXPECT_TRUE(said.contains(runsAlready)) << said.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return readAll(log).contains("a production run started beside it ended"); },
                                5000))
        << readAll(log).right(2000).toStdString();

    // The unit stays with the first Tarn, which goes on polling it.
    EXPECT_EQ(tarn.state(), QProcess::Running);
    EXPECT_TRUE(unit->waitForFrame(TP_ALL_STATUS, -1, 10000));
    EXPECT_EQ(unit->countFrames(TP_SETTINGS), 0);
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_START_CONFIG), 0);
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_STOP_CONFIG), 0);
}

struct SecondStartRow
{
    const char *name;
    bool otherTemporaryFolder;
};

class SecondStartTest : public SameUserSecondTarnTest, public ::testing::WithParamInterface<SecondStartRow>
{
};

TEST_P(SecondStartTest, EndsSaysSoAndLeavesTheRunningTarnAndItsLogAlone)
{
    ASSERT_TRUE(startFirst({"-noui"}));
    const QStringList backupsBefore = backups();
    if (GetParam().otherTemporaryFolder) {
        const QString otherTmp = work.path() + "/other-tmp";
        ASSERT_TRUE(QDir().mkpath(otherTmp));
        QProcessEnvironment env = second.processEnvironment();
        env.insert("TMPDIR", otherTmp);
        env.insert("XDG_RUNTIME_DIR", otherTmp);
        second.setProcessEnvironment(env);
    }
    second.start(tarnProgram(), {"-noui", "-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
    ASSERT_TRUE(second.waitForFinished(kSecondStartMs)) << "the second start did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    const QByteArray said = second.readAllStandardError();
    EXPECT_TRUE(said.contains(runsAlready)) << said.toStdString();

    EXPECT_EQ(tarn.state(), QProcess::Running);
    EXPECT_EQ(readAll(log).count(banner), 1) << "the log was emptied or started again";
    EXPECT_EQ(backups(), backupsBefore) << "the running Tarn's log was archived";
}

INSTANTIATE_TEST_SUITE_P(TemporaryFolders, SecondStartTest,
                         ::testing::Values(SecondStartRow{"SameTemporaryFolder", false},
                                           SecondStartRow{"AnotherTemporaryFolder", true}),
                         [](const ::testing::TestParamInfo<SecondStartRow> &info) { return info.param.name; });

// What another user may plant in a temporary folder that every user shares.
struct PlantedRow
{
    const char *name;
    bool anotherUsersFile; // else a link
};

class PlantedMarkerRoadTest : public SameUserSecondTarnTest, public ::testing::WithParamInterface<PlantedRow>
{
};

TEST_P(PlantedMarkerRoadTest, DoesNotStopTarn)
{
    if (GetParam().anotherUsersFile && ::geteuid() != 0)
        GTEST_SKIP() << "a file of another user can only be made by root";
    const QString shared = work.path() + "/shared-tmp";
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    // The marker of a process that runs: this test program's own.
    const QString heldPath = work.path() + "/held.lock";
    QLockFile held(heldPath);
    ASSERT_TRUE(held.tryLock(0));
    const QString planted = shared + "/Tarn-uid" + uidText() + ".lock";
    if (GetParam().anotherUsersFile) {
        ASSERT_TRUE(QFile::copy(heldPath, planted));
        ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), 4711, 4711), 0);
    } else {
        ASSERT_EQ(::symlink(QFile::encodeName(heldPath).constData(), QFile::encodeName(planted).constData()), 0);
    }
    QProcessEnvironment env = tarn.processEnvironment();
    env.insert("TMPDIR", shared);
    env.insert("XDG_RUNTIME_DIR", shared);
    tarn.setProcessEnvironment(env);

    ASSERT_TRUE(startFirst({"-noui"})) << "Tarn did not start";
    EXPECT_EQ(tarn.state(), QProcess::Running);
    qint64 pid = 0;
    QString host, app;
    EXPECT_TRUE(held.getLockInfo(&pid, &host, &app));
    EXPECT_EQ(pid, QCoreApplication::applicationPid()) << "the planted marker was followed";
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlantedMarkerRoadTest,
                         ::testing::Values(PlantedRow{"AnotherUsersFile", true}, PlantedRow{"ALink", false}),
                         [](const ::testing::TestParamInfo<PlantedRow> &info) { return info.param.name; });

} // namespace
