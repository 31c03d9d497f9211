// What keeps a start from telling whose the settings store (config/Velkor/Tarn.conf) is, when
// the store and the way to it are the user's alone. An error of the system that may pass (too
// many open files, an I/O error) while the start checks the way: the store is neither read
// nor written meanwhile, a write while the error lasts is said not to be kept, and the first
// write after it has passed takes the store and keeps its choice. No HOME (and no
// XDG_CONFIG_HOME): the store is not taken, and the log says that HOME is not set. Tarn runs
// as a process of its own; the error is put in by a preloaded library, and without HOME the
// root folder is read-only to Tarn.
#include "tests/app/approadtest.h"
#include "tests/app/restroad.h"
#include "tests/app/settingsfileimage.h"
#include "tests/support/logwait.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <ostream>

namespace {

using settingsimage::readAll;
constexpr quint16 httpPort = 8888; // fixed for Tarn run as a process
constexpr int answerMs = 15000;

struct ErrorRow
{
    const char *name;
    const char *failing; // the name whose openat() fails
    int error;
};

const ErrorRow errorRows[] = {
    {"tooManyOpenFilesOnTheWay", "config", EMFILE},
    {"ioErrorAtTheStoresFolder", "Velkor", EIO},
};

void PrintTo(const ErrorRow &row, std::ostream *os)
{
    *os << row.name;
}

class SettingsStoreStartTest : public TarnProcessTest
{
protected:
    QString conf() const { return home + "/config/Velkor/Tarn.conf"; }
    QString log() const { return home + "/data/Velkor/Tarn/Tarn_log.txt"; }

    // With the shell commands `mounts` run first in a mount namespace of Tarn's own, when given.
    void start(const QProcessEnvironment &env, const QString &mounts = QString())
    {
        tarn.setProcessEnvironment(env);
        const QStringList arguments{"-noui", "-noswupgr", "-udp_broadcast_nr", QString::number(offset)};
        if (mounts.isEmpty())
            tarn.start(tarnProgram(), arguments);
        else
            startWithMounts(mounts, arguments);
        ASSERT_TRUE(tarn.waitForStarted(10000)) << tarn.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return rest.get("/location/ready").status != 0; }, answerMs))
            << "Tarn does not answer";
    }

    restroad::Rest rest{httpPort};
};

class PassingErrorAtStartTest : public SettingsStoreStartTest, public ::testing::WithParamInterface<ErrorRow>
{
};

TEST_P(PassingErrorAtStartTest, TheFirstWriteAfterTheErrorKeepsItsChoice)
{
    const QString failing = work.filePath("failing");
    ASSERT_TRUE(QFile(failing).open(QIODevice::WriteOnly));
    QProcessEnvironment env = tarn.processEnvironment();
    env.insert("LD_PRELOAD", QDir(QCoreApplication::applicationDirPath()).filePath("libfailopenat.so"));
    env.insert("TARN_FAIL_OPENAT", GetParam().failing);
    env.insert("TARN_FAIL_OPENAT_ERRNO", QString::number(GetParam().error));
    env.insert("TARN_FAIL_OPENAT_WHILE", failing);
    start(env);
    if (HasFatalFailure())
        return;

    const QByteArray error = std::strerror(GetParam().error);
    const QByteArray putOff = QFile::encodeName(conf()) + " is neither read nor written now: its way cannot be checked";
    QByteArray logged = tarntest::fileOnceItHolds(log(), {putOff, error}, answerMs);
    EXPECT_TRUE(tarntest::holdsAll(logged, {putOff, error})) << logged.right(2000).toStdString();
    // 503 goes out as 453.
    EXPECT_EQ(rest.post("/setLanguage?_txt_id_lng_de").status, 453) << "a choice that was not kept was confirmed";

    ASSERT_TRUE(QFile::remove(failing));
    EXPECT_EQ(rest.post("/setLanguage?_txt_id_lng_nl").status, 200) << "the error has passed: the store is taken";
    logged = readAll(log());
    EXPECT_FALSE(logged.contains("is not taken")) << logged.right(2000).toStdString();
    tarn.terminate();
    ASSERT_TRUE(tarn.waitForFinished(15000));
    const QByteArray kept = readAll(conf());
    EXPECT_TRUE(kept.contains("=nl")) << kept.toStdString();
    EXPECT_TRUE(kept.contains("SelectedNetworkAdapterName=lo")) << "a choice of an earlier run was lost\n"
                                                                << kept.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Errors, PassingErrorAtStartTest, ::testing::ValuesIn(errorRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsStoreStartTest, WithoutHomeTheStoreIsNotTakenAndTheLogSaysHomeIsNotSet)
{
    if (!privateMountsUnavailable().isEmpty())
        GTEST_SKIP() << privateMountsUnavailable().toStdString();
    const QByteArray before = readAll(conf());
    QProcessEnvironment env = tarn.processEnvironment();
    env.remove("HOME");
    env.remove("XDG_CONFIG_HOME");
    // Qt would look for the store in /.config: nothing may be made there.
    start(env, QStringLiteral("mount --bind '%1' '%1' && mount -o remount,bind,ro /").arg(home));
    if (HasFatalFailure())
        return;

    const QByteArray said = "Velkor/Tarn.conf is not taken (HOME is not set)";
    const QByteArray logged = tarntest::fileOnceItHolds(log(), {said}, answerMs);
    EXPECT_TRUE(logged.contains(said)) << logged.right(2000).toStdString();
    EXPECT_EQ(rest.post("/setLanguage?_txt_id_lng_nl").status, 453) << "a choice that was not kept was confirmed";
    tarn.terminate();
    ASSERT_TRUE(tarn.waitForFinished(15000));
    EXPECT_EQ(readAll(conf()).toStdString(), before.toStdString());
}

} // namespace
