// Two programs on one machine. A second start of Tarn for the same user ends and leaves the
// running one alone, whatever its temporary folder; a production run that ends so says it
// programmed nothing. A Tarn of another home (another user, a production line's own
// folders) never works with the units while one does: it says why and opens no unit
// socket, and the running one keeps its unit, its staged changes and its programming.
#include "app/tarnapp.h"
#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "statemachine/states/kleditsettings.h"
#include "tests/app/approadtest.h"
#include "tests/app/restroad.h"
#include "tests/support/logwait.h"
#include "tests/support/otheruserclient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QSet>
#include <QStateMachine>
#include <QTest>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// How long a second start may take to give way; generous, for a loaded machine.
constexpr int kSecondStartMs = 15000;
const QByteArray banner = "============= START Tarn ===============";
const QByteArray runsAlready = "Tarn runs already";
const QByteArray unitsTaken = "Another Tarn or another program holds the units";
const QByteArray unitsTakenUp = "this Tarn now works with them";

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The local UDP ports on which a process holds sockets: its descriptors matched against
// the socket table of the network namespace.
QSet<quint16> udpPortsOf(qint64 pid)
{
    QSet<QByteArray> inodes;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        const QByteArray link = QFile::encodeName(fds.filePath(fd));
        char buffer[64] = {};
        const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer - 1);
        const QByteArray text(buffer, n > 0 ? int(n) : 0);
        if (text.startsWith("socket:["))
            inodes.insert(text.mid(8, text.size() - 9));
    }
    QSet<quint16> ports;
    for (const QByteArray &line : readAll(QStringLiteral("/proc/%1/net/udp").arg(pid)).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 9 && inodes.contains(fields.at(9)))
            ports.insert(quint16(fields.at(1).split(':').value(1).toUInt(nullptr, 16)));
    }
    return ports;
}

// Reads what a process writes on standard error until `text` is among it or the process ended.
bool waitForError(QProcess &process, const QByteArray &text, QByteArray &seen, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!seen.contains(text) && clock.elapsed() < ms) {
        process.waitForReadyRead(50);
        seen += process.readAllStandardError();
        if (process.state() == QProcess::NotRunning) {
            seen += process.readAllStandardError();
            break;
        }
    }
    return seen.contains(text);
}

QString uidText()
{
    return QString::number(::getuid());
}

// Holds the name under which Tarn claims the units, as any local program may: -1 when it
// cannot be taken.
int holdUnitClaimName()
{
    static const char name[] = "\0Velkor/Tarn/units";
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name, sizeof name - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0
        && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), socklen_t(offsetof(sockaddr_un, sun_path) + sizeof name - 1)) == 0
        && ::listen(fd, 8) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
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
    ASSERT_TRUE(unit->waitForPoll(20000)) << "the first Tarn does not edit the unit";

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
    EXPECT_TRUE(QTest::qWaitFor([&] { return readAll(log).contains("a start with -production_ini beside this one ended"); },
                                5000))
        << readAll(log).right(2000).toStdString();

    // The unit stays with the first Tarn, which goes on polling it.
    EXPECT_EQ(tarn.state(), QProcess::Running);
    EXPECT_TRUE(unit->waitForPoll(10000));
    EXPECT_EQ(unit->countFrames(TP_SETTINGS), 0);
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_START_CONFIG), 0);
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_STOP_CONFIG), 0);
}

struct SecondStartRow
{
    const char *name;
    bool otherTemporaryFolder;
    bool underAnotherName; // a link to Tarn with a name of its own
    const char *job;       // an option that gives the start a job of its own, or null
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
    QString program = tarnProgram();
    if (GetParam().underAnotherName) {
        program = work.path() + "/tarn-station";
        ASSERT_TRUE(QFile::link(tarnProgram(), program));
    }
    QStringList arguments{"-noui", "-noswupgr", "-udp_broadcast_nr", QString::number(offset)};
    if (GetParam().job)
        arguments << GetParam().job;
    second.start(program, arguments);
    ASSERT_TRUE(second.waitForFinished(kSecondStartMs)) << "the second start did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    // A job handed to nobody was not done: a script reads the exit code.
    EXPECT_EQ(second.exitCode(), GetParam().job ? 1 : 0);
    const QByteArray said = second.readAllStandardError();
    EXPECT_TRUE(said.contains(runsAlready)) << said.toStdString();
    if (GetParam().job) {
        EXPECT_TRUE(said.contains(QByteArray("with ") + GetParam().job + " does not do its job"))
            << said.toStdString();
    }

    EXPECT_EQ(tarn.state(), QProcess::Running);
    EXPECT_EQ(readAll(log).count(banner), 1) << "the log was emptied or started again";
    EXPECT_EQ(backups(), backupsBefore) << "the running Tarn's log was archived";
}

INSTANTIATE_TEST_SUITE_P(Starts, SecondStartTest,
                         ::testing::Values(SecondStartRow{"SameTemporaryFolder", false, false, nullptr},
                                           SecondStartRow{"AnotherTemporaryFolder", true, false, nullptr},
                                           SecondStartRow{"ALinkUnderAnotherName", false, true, nullptr},
                                           SecondStartRow{"EraseSettings", false, false, "-eps"},
                                           SecondStartRow{"TestRun", false, false, "-testrun"}),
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
    const QString unavailable = tarntest::otherUserUnavailable();
    if (GetParam().anotherUsersFile && !unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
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
        ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), tarntest::otherUid, tarntest::otherUid), 0);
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

// A Tarn of another home beside one that edits a unit.
struct OtherHomeRow
{
    const char *name;
    bool production;
};

class OtherHomeTarnTest : public RestToolTest, public ::testing::WithParamInterface<OtherHomeRow>
{
protected:
    void TearDown() override
    {
        if (second.state() != QProcess::NotRunning) {
            second.kill();
            second.waitForFinished(5000);
        }
        RestToolTest::TearDown();
    }
    QProcess second;
};

TEST_P(OtherHomeTarnTest, NeverTakesTheUnitOfTheRunningTarn)
{
    const QString mac = QStringLiteral("02:AB:00:00:07:%1").arg(GetParam().production ? 11 : 10);
    SimUnitProcess *unit = startUnitAs(GetParam().production ? 173 : 172, mac, 5);
    ASSERT_NE(unit, nullptr);
    app = startTool();
    rest = std::make_unique<restroad::Rest>(httpPort);
    ASSERT_TRUE(rest->searchUntilListed(mac));
    ASSERT_EQ(rest->post(restroad::selectTarget(mac)).status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, 20000));
    auto *edit = app->session->stateMachine->findChild<KL_EditSettings *>("KL_EditSettings");
    ASSERT_NE(edit, nullptr);

    // Staged before the other Tarn comes.
    QJsonObject system = rest->getObject("/settings/system");
    system.insert("locationName", "Staged before");
    ASSERT_EQ(rest->put("/settings/system", QJsonDocument(system).toJson(QJsonDocument::Compact)).status, 200);

    const QString otherHome = work.path() + "/other-home";
    second.setProcessEnvironment(tarnProcessEnvironment(otherHome));
    second.setWorkingDirectory(otherHome + "/run");
    second.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList arguments{"-noswupgr", "-udp_broadcast_nr", QString::number(offset)};
    if (GetParam().production) {
        const QString ini = otherHome + "/run/prod.ini";
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(approad::productionFile);
        file.close();
        arguments << "-production_ini" << ini << "-production_mac" << mac;
    } else {
        arguments << "-noui" << "-mac_to_select" << mac;
    }
    second.start(tarnProgram(), arguments);
    ASSERT_TRUE(second.waitForStarted(10000));
    QByteArray said;
    EXPECT_TRUE(waitForError(second, unitsTaken, said, kSecondStartMs)) << said.toStdString();
    if (GetParam().production) {
        ASSERT_TRUE(second.waitForFinished(kSecondStartMs)) << "the production run did not end at once";
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 1);
    }

    // A while as long as the other Tarn's searches and time-outs take to show; the other
    // Tarn holds no socket on a unit port meanwhile.
    const quint16 unitPorts[] = {KLCP_RECEIVE_PORT, quint16(KLCP_SEND_PORT + offset)};
    QElapsedTimer clock;
    clock.start();
    QSet<quint16> held;
    while (clock.elapsed() < TarnConfig::scaledMs(30000)) {
        if (second.state() == QProcess::Running)
            held += udpPortsOf(second.processId());
        QTest::qWait(100);
    }
    for (quint16 port : unitPorts)
        EXPECT_FALSE(held.contains(port)) << "the other Tarn opened unit port " << port;
    // The terminal is told first: the log's line may be on its way.
    const QByteArray otherLog = tarntest::fileOnceItHolds(otherHome + "/data/Velkor/Tarn/Tarn_log.txt", {unitsTaken}, 5000);
    EXPECT_TRUE(otherLog.contains(unitsTaken)) << otherLog.right(2000).toStdString();
    EXPECT_FALSE(otherLog.contains("initialiseSockets")) << "the other Tarn opened unit sockets";

    // The running Tarn still edits its unit: a change and a programming reach it, with
    // what was staged before.
    EXPECT_TRUE(rest->ready());
    system = rest->getObject("/settings/system");
    EXPECT_EQ(system.value("locationName").toString(), "Staged before");
    const QJsonObject inputs = rest->getObject("/settings/systemInputs");
    EXPECT_EQ(rest->put("/settings/systemInputs", QJsonDocument(inputs).toJson(QJsonDocument::Compact)).status, 200);
    EXPECT_TRUE(restroad::programAndRestart(*rest, *unit, 5, *edit));
    EXPECT_TRUE(unitDump(*unit).value(1001).startsWith("Staged before"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, OtherHomeTarnTest,
                         ::testing::Values(OtherHomeRow{"Interactive", false}, OtherHomeRow{"ProductionRun", true}),
                         [](const ::testing::TestParamInfo<OtherHomeRow> &info) { return info.param.name; });

// A Tarn kept off the units by another one takes them up once they are free; a run that
// never works with units (a short job, a refused production file) never keeps a later Tarn
// off them.
class UnitClaimRoadTest : public SameUserSecondTarnTest
{
protected:
    void SetUp() override
    {
        SameUserSecondTarnTest::SetUp();
        if (HasFatalFailure())
            return;
        // The other Tarn has a home of its own.
        otherHome = work.path() + "/other-home";
        second.setProcessEnvironment(tarnProcessEnvironment(otherHome));
        second.setWorkingDirectory(otherHome + "/run");
    }
    void TearDown() override
    {
        if (heldName >= 0)
            ::close(heldName);
        SameUserSecondTarnTest::TearDown();
    }
    QStringList unitArgumentsOfTarn(const QString &mac) const
    {
        return {"-noui", "-noswupgr", "-udp_broadcast_nr", QString::number(offset), "-mac_to_select", mac};
    }

    QString otherHome;
    int heldName = -1;
};

struct HolderRow
{
    const char *name;
    bool anotherTarn; // else this test program holds the name
};

class RefusedTarnTest : public UnitClaimRoadTest, public ::testing::WithParamInterface<HolderRow>
{
};

TEST_P(RefusedTarnTest, TakesUpTheUnitOnceTheHolderEnds)
{
    const QString mac = QStringLiteral("02:AB:00:00:07:%1").arg(GetParam().anotherTarn ? 20 : 21);
    SimUnitProcess *unit = startUnit(GetParam().anotherTarn ? 174 : 175,
                                     {"--serial", "KL0000174", "--mac", mac, "--settings-version", "5"});
    ASSERT_NE(unit, nullptr);
    if (GetParam().anotherTarn) {
        second.start(tarnProgram(), unitArgumentsOfTarn(mac));
        ASSERT_TRUE(unit->waitForPoll(20000)) << "the holding Tarn does not edit the unit";
    } else {
        heldName = holdUnitClaimName();
        ASSERT_GE(heldName, 0);
    }

    tarn.start(tarnProgram(), unitArgumentsOfTarn(mac));
    ASSERT_TRUE(QTest::qWaitFor([&] { return readAll(log).contains(unitsTaken); }, kSecondStartMs))
        << readAll(log).right(2000).toStdString();
    // The refusal names the holder, whatever program it is.
    const qint64 holder = GetParam().anotherTarn ? second.processId() : QCoreApplication::applicationPid();
    const QByteArray holderName = GetParam().anotherTarn ? "Tarn" : "tarn_test_app";
    EXPECT_TRUE(readAll(log).contains(QStringLiteral("process %1 (%2)").arg(holder).arg(QString(holderName)).toUtf8()))
        << readAll(log).right(2000).toStdString();

    if (GetParam().anotherTarn) {
        second.terminate(); // logs out of the unit first
        ASSERT_TRUE(second.waitForFinished(kSecondStartMs));
    } else {
        ::close(heldName);
        heldName = -1;
    }
    unit->clearFrames();
    EXPECT_TRUE(QTest::qWaitFor([&] { return readAll(log).contains(unitsTakenUp); }, kSecondStartMs))
        << readAll(log).right(2000).toStdString();
    EXPECT_TRUE(unit->waitForPoll(30000)) << "the Tarn does not edit the unit it was kept from";
    EXPECT_EQ(tarn.state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(Holders, RefusedTarnTest,
                         ::testing::Values(HolderRow{"AnotherTarn", true}, HolderRow{"AnotherProgram", false}),
                         [](const ::testing::TestParamInfo<HolderRow> &info) { return info.param.name; });

struct JobRunRow
{
    const char *name;
    const char *option;
    bool refusedProductionFile; // the option's value: a production file with one key
};

class JobRunBesideTest : public UnitClaimRoadTest, public ::testing::WithParamInterface<JobRunRow>
{
};

TEST_P(JobRunBesideTest, NeverKeepsALaterTarnOffTheUnits)
{
    const QString mac = QStringLiteral("02:AB:00:00:07:30");
    SimUnitProcess *unit = startUnit(176, {"--serial", "KL0000176", "--mac", mac, "--settings-version", "5"});
    ASSERT_NE(unit, nullptr);

    QStringList job{"-noui", "-noswupgr", "-udp_broadcast_nr", QString::number(offset), GetParam().option};
    if (GetParam().refusedProductionFile) {
        const QString ini = otherHome + "/run/prod.ini";
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("prod_serial=KL1540002\n");
        file.close();
        job << ini;
    }
    second.start(tarnProgram(), job);
    // Held still once it has started, so that it runs for as long as the later start takes.
    QByteArray said;
    ASSERT_TRUE(waitForError(second, "args=", said, kSecondStartMs)) << said.toStdString();
    ASSERT_EQ(::kill(pid_t(second.processId()), SIGSTOP), 0);

    tarn.start(tarnProgram(), unitArgumentsOfTarn(mac));
    EXPECT_TRUE(unit->waitForPoll(30000)) << "the later Tarn does not edit the unit";
    EXPECT_FALSE(readAll(log).contains(unitsTaken)) << "the later Tarn was kept off the units";
    ::kill(pid_t(second.processId()), SIGCONT);
}

INSTANTIATE_TEST_SUITE_P(Jobs, JobRunBesideTest,
                         ::testing::Values(JobRunRow{"TestRun", "-testrun", false},
                                           JobRunRow{"EraseSettings", "-eps", false},
                                           JobRunRow{"RefusedProductionFile", "-production_ini", true}),
                         [](const ::testing::TestParamInfo<JobRunRow> &info) { return info.param.name; });

} // namespace
