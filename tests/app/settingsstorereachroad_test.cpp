// What another user could have put where the settings store (config/Velkor/Tarn.conf) is
// looked for. At the name of the store's lock, which every write takes: a FIFO, a link to
// an endless file, or a lock of that user's live process. Neither program hangs in it or
// grows: Tarn answers its REST interface, the debug server listens, and the log says what
// was removed. Above the store's folder: a config folder of another user that everyone
// may write in, from the start or from a moment of the run on. The store is not taken
// then, and no choice is answered as kept while that user could have put the folder it
// goes into. An error of the system while the way is walked again (too many open files)
// refuses that write alone. Both programs run as processes of their own.
#include "tests/app/approadtest.h"
#include "tests/app/restroad.h"
#include "tests/app/settingsfileimage.h"
#include "tests/support/logwait.h"
#include "tests/support/otheruserclient.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUdpSocket>

#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using settingsimage::readAll;
using settingsimage::writeFile;
using tarntest::otherUid;
constexpr quint16 httpPort = 8888; // fixed for Tarn run as a process
constexpr int answerMs = 15000;

const char tarnLog[] = "Tarn_log.txt";
const char serverLog[] = "Debug_Server_log.txt";

enum class Planted {
    Fifo,       // blocks whoever opens it to read
    LinkToZero, // a link to an endless file
    LiveLock,   // a lock of another user's process that runs and holds it
    FullFolder, // a folder of another user with a file in it, which the user cannot remove
};

struct LockRow
{
    const char *name;
    Planted planted;
    const char *said; // how the log names what stood there
};

const LockRow lockRows[] = {{"fifo", Planted::Fifo, "was a FIFO: removed without being opened"},
                            {"linktodevzero", Planted::LinkToZero, "was a symbolic link: removed without being opened"},
                            {"livelockofanotheruser", Planted::LiveLock,
                             "was a file of another user: removed without being opened"},
                            {"fullfolderofanotheruser", Planted::FullFolder,
                             "Tarn.conf.lock was a folder that cannot be removed (Directory not empty): moved aside, "
                             "unopened, to "}};

void PrintTo(const LockRow &row, std::ostream *os)
{
    *os << row.name;
}

qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

int openDescriptors(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

bool giveAway(const QString &path)
{
    return ::lchown(QFile::encodeName(path).constData(), otherUid, otherUid) == 0;
}

class SettingsStoreReachTest : public TarnProcessTest
{
protected:
    void SetUp() override
    {
        TarnProcessTest::SetUp();
        if (!tarntest::otherUserUnavailable().isEmpty())
            GTEST_SKIP() << tarntest::otherUserUnavailable().toStdString();
        ASSERT_TRUE(QDir().mkpath(folder()));
    }

    QString config() const { return home + "/config"; }
    QString folder() const { return config() + "/Velkor"; }
    QString conf() const { return folder() + "/Tarn.conf"; }
    QString log(const char *name) const { return home + "/data/Velkor/Tarn/" + name; }

    void start(const char *program)
    {
        tarn.start(QDir(QCoreApplication::applicationDirPath()).filePath(program),
                   {"-noui", "-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
    }

    bool tarnAnswers()
    {
        return QTest::qWaitFor([&] { return rest.get("/location/ready").status != 0; }, answerMs);
    }

    // Tarn on a store of the user's own, which has kept a first choice.
    void startTakingChoices()
    {
        ASSERT_TRUE(writeFile(conf(), "[General]\nSelectedNetworkAdapterName=lo\nSelectedNetworkAdapterDescription=lo\n"));
        start("Tarn");
        ASSERT_TRUE(tarn.waitForStarted(10000));
        ASSERT_TRUE(tarnAnswers());
        ASSERT_EQ(rest.post("/setLanguage?_txt_id_lng_de").status, 200) << "the store is not taken at all";
    }

    // Another user's config folder that everyone may write in, as /tmp is.
    bool configOfAnotherUser() const
    {
        return giveAway(config()) && ::chmod(QFile::encodeName(config()).constData(), 01777) == 0;
    }

    restroad::Rest rest{httpPort};
};

class PlantedLockTest : public SettingsStoreReachTest, public ::testing::WithParamInterface<LockRow>
{
protected:
    // A store of the user's own in a folder once open to others, who left a lock behind.
    void plant(const QByteArray &keys)
    {
        ASSERT_TRUE(writeFile(conf(), keys));
        ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0777), 0);
        const QString lock = conf() + ".lock";
        const QByteArray path = QFile::encodeName(lock);
        switch (GetParam().planted) {
        case Planted::Fifo:
            ASSERT_EQ(::mkfifo(path.constData(), 0666), 0);
            ASSERT_TRUE(giveAway(lock));
            break;
        case Planted::LinkToZero:
            ASSERT_EQ(::symlink("/dev/zero", path.constData()), 0);
            ASSERT_TRUE(giveAway(lock));
            break;
        case Planted::LiveLock:
            held = std::make_unique<tarntest::OtherUserLiveLock>(path);
            ASSERT_TRUE(held->held());
            break;
        case Planted::FullFolder:
            ASSERT_TRUE(QDir().mkpath(lock));
            ASSERT_TRUE(writeFile(lock + "/theirs", "their file"));
            ASSERT_TRUE(giveAway(lock + "/theirs") && giveAway(lock));
            break;
        }
    }

    // Resident memory stays flat for a while once the program serves.
    void expectFlatMemory()
    {
        const qint64 before = residentKiB(tarn.processId());
        QTest::qWait(2000);
        const qint64 after = residentKiB(tarn.processId());
        ASSERT_GT(before, 0);
        EXPECT_LT(after - before, 16 * 1024) << before << " KiB, then " << after << " KiB";
    }

    std::unique_ptr<tarntest::OtherUserLiveLock> held;
};

TEST_P(PlantedLockTest, TarnAnswersAndSaysWhatItRemoved)
{
    // No debug keys yet: the start writes them, under the lock.
    plant("[General]\nSelectedNetworkAdapterName=lo\nSelectedNetworkAdapterDescription=lo\n");
    if (HasFatalFailure())
        return;
    start("Tarn");
    ASSERT_TRUE(tarn.waitForStarted(10000));
    const bool answers = tarnAnswers();
    const QByteArray logged = tarntest::fileOnceItHolds(log(tarnLog), {GetParam().said}, 5000);
    ASSERT_TRUE(answers) << "Tarn does not answer within " << answerMs << " ms\n" << logged.right(2000).toStdString();
    EXPECT_TRUE(logged.contains(GetParam().said)) << logged.right(2000).toStdString();
    expectFlatMemory();
    EXPECT_EQ(rest.post("/setLanguage?_txt_id_lng_nl").status, 200) << "the store is the user's again";
    if (GetParam().planted == Planted::FullFolder) {
        EXPECT_EQ(readAll(conf() + ".lock.aside-1/theirs"), "their file") << "what was moved aside is as it was";
    }
}

TEST_P(PlantedLockTest, TheDebugServerListensAndSaysWhatItRemoved)
{
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 port = probe.localPort();
    probe.close();
    plant("[General]\nSetDbgUdpListenAdapterIntf=lo\nSetDbgUdpListenAdapterName=lo\nSetDbgUdpListenPort="
          + QByteArray::number(port) + "\n");
    if (HasFatalFailure())
        return;
    start("VlkKlDebugServer");
    ASSERT_TRUE(tarn.waitForStarted(10000));
    const QByteArray listens = QStringLiteral("DbgUdp server start listen on IP= \"127.0.0.1\" port= %1").arg(port).toUtf8();
    const QByteArray logged = tarntest::fileOnceItHolds(log(serverLog), {listens, GetParam().said}, answerMs);
    ASSERT_TRUE(logged.contains(listens)) << "the debug server does not listen within " << answerMs << " ms\n"
                                          << logged.right(2000).toStdString();
    EXPECT_TRUE(logged.contains(GetParam().said)) << logged.right(2000).toStdString();
    expectFlatMemory();
}

INSTANTIATE_TEST_SUITE_P(Locks, PlantedLockTest, ::testing::ValuesIn(lockRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsStoreReachTest, UnderAConfigFolderOfAnotherUserNoChoiceIsAnsweredAsKept)
{
    const QByteArray keys = "[General]\nSelectedNetworkAdapterName=lo\nSelectedNetworkAdapterDescription=lo\n";
    ASSERT_TRUE(writeFile(conf(), keys));
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0700), 0);
    ASSERT_TRUE(configOfAnotherUser());

    for (const char *program : {"VlkKlDebugServer", "Tarn"}) {
        SCOPED_TRACE(program);
        start(program);
        ASSERT_TRUE(tarn.waitForStarted(10000));
        const QByteArray said = "is not taken (" + QFile::encodeName(config()) + ": a folder of another user)";
        const QByteArray logged =
            tarntest::fileOnceItHolds(log(program == QLatin1String("Tarn") ? tarnLog : serverLog), {said}, answerMs);
        EXPECT_TRUE(logged.contains(said)) << logged.right(2000).toStdString();
        if (program == QLatin1String("Tarn")) {
            ASSERT_TRUE(tarnAnswers());
            // 503 goes out as 453.
            EXPECT_EQ(rest.post("/setLanguage?_txt_id_lng_nl").status, 453) << "a choice that was not kept was confirmed";
        }
        tarn.terminate();
        ASSERT_TRUE(tarn.waitForFinished(15000));
        EXPECT_EQ(readAll(conf()).toStdString(), keys.toStdString()) << "written under another user's folder";
    }
}

TEST_F(SettingsStoreReachTest, AStoreFolderSwappedDuringTheRunIsNotWrittenInto)
{
    startTakingChoices();
    if (HasFatalFailure())
        return;

    // Another user who may now write in the config folder puts a store folder of theirs in
    // the place of the user's.
    ASSERT_TRUE(configOfAnotherUser());
    ASSERT_EQ(::rename(QFile::encodeName(folder()).constData(), QFile::encodeName(folder() + ".moved").constData()), 0);
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QByteArray theirs = "[General]\nSetDbgUdpKlSerial=theirs\n";
    ASSERT_TRUE(writeFile(conf(), theirs));
    ASSERT_TRUE(giveAway(conf()) && giveAway(folder()));
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0777), 0);

    EXPECT_EQ(rest.post("/setLanguage?_txt_id_lng_nl").status, 453) << "a choice that was not kept was confirmed";
    // A choice once the store was dropped is said not to be kept for the reason it was.
    EXPECT_EQ(rest.post("/setLanguage?_txt_id_lng_en").status, 453) << "a choice that was not kept was confirmed";
    const QByteArray dropped = QFile::encodeName(conf()) + " is not taken (" + QFile::encodeName(config())
        + ": a folder of another user): this run uses the defaults";
    const QByteArray notKept = "the choice is not kept: " + dropped;
    QByteArray logged;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (logged = readAll(log(tarnLog))).count(notKept) == 2; }, 5000))
        << logged.right(2000).toStdString();
    EXPECT_FALSE(logged.contains("/dev/null")) << logged.right(2000).toStdString();
    tarn.terminate();
    ASSERT_TRUE(tarn.waitForFinished(15000));
    EXPECT_EQ(readAll(conf()).toStdString(), theirs.toStdString()) << "written into another user's folder";
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"Tarn.conf"});
}

TEST_F(SettingsStoreReachTest, AWriteWhoseWayCannotBeCheckedNowIsRefusedAndTheNextIsKept)
{
    startTakingChoices();
    if (HasFatalFailure())
        return;

    // Room for the request's connection and a folder or two of the walk, which goes deeper:
    // too many open files, as on a machine short of them.
    struct rlimit usual;
    struct rlimit scarce;
    ASSERT_EQ(::prlimit(pid_t(tarn.processId()), RLIMIT_NOFILE, nullptr, &usual), 0);
    scarce = usual;
    scarce.rlim_cur = rlim_t(openDescriptors(tarn.processId()) + 2);
    ASSERT_EQ(::prlimit(pid_t(tarn.processId()), RLIMIT_NOFILE, &scarce, nullptr), 0);
    EXPECT_EQ(rest.post("/setLanguage?_txt_id_lng_nl").status, 453) << "a choice that was not kept was confirmed";
    ASSERT_EQ(::prlimit(pid_t(tarn.processId()), RLIMIT_NOFILE, &usual, nullptr), 0);
    const QByteArray refused = tarntest::fileOnceItHolds(log(tarnLog), {"Too many open files"}, 5000);
    EXPECT_TRUE(refused.contains("the choice is not kept: ")) << refused.right(2000).toStdString();

    EXPECT_EQ(rest.post("/setLanguage?_txt_id_lng_en").status, 200) << "the error has passed: the store is taken";
    const QByteArray logged = readAll(log(tarnLog));
    EXPECT_FALSE(logged.contains("is not taken")) << logged.right(2000).toStdString();
    tarn.terminate();
    ASSERT_TRUE(tarn.waitForFinished(15000));
    EXPECT_TRUE(readAll(conf()).contains("=en")) << readAll(conf()).toStdString();
}

} // namespace
