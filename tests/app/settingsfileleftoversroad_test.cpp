// What Tarn leaves of the settings files it writes when it ends or is killed. An export is
// written beside its name and takes the name once whole: killed in the middle of it, Tarn
// leaves the name free (or holding the whole export), the next start removes what stood
// beside it, and an export to that name then goes through. The copies an import works on
// in the temporary folder hold the unit's settings: none is left once Tarn has ended, and
// the next start removes what a killed Tarn left there (its own alone: a link is not
// followed, and another file of the temporary folder stays). Tarn runs as a process of its
// own.
#include "tests/app/approadtest.h"
#include "tests/app/restroad.h"
#include "tests/app/settingsfileimage.h"
#include "tests/platform/http/httptestclient.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using settingsimage::readAll;
constexpr quint16 httpPort = 8888; // fixed for Tarn run as a process
constexpr int settingsImageBytes = 1024 * 1024;

class SettingsFileLeftoversRoadTest : public TarnProcessTest
{
protected:
    QString exportFolder() const { return home + "/data/Velkor/Tarn/export"; }
    QString tempFolder() const { return home + "/tmp"; }
    QString log() const { return QString::fromUtf8(readAll(home + "/data/Velkor/Tarn/Tarn_log.txt")); }

    void startTarn(const QProcessEnvironment &env)
    {
        tarn.setProcessEnvironment(env);
        tarn.start(tarnProgram(), {"-noui", "-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
    }

    bool editing(const QString &mac)
    {
        return tarn.waitForStarted(10000)
            && QTest::qWaitFor([&] { return rest.get("/location/ready").status != 0; }, 20000) && rest.logIn(mac);
    }

    // Killed while it edits the unit, which then restarts: a killed Tarn never let it go.
    bool killed(SimUnitProcess &unit)
    {
        ::kill(pid_t(tarn.processId()), SIGKILL);
        return tarn.waitForFinished(10000) && unit.command("reboot");
    }

    bool ended()
    {
        tarn.terminate();
        return tarn.waitForFinished(15000) && tarn.exitStatus() == QProcess::NormalExit;
    }

    // The names in the temporary folder that are copies of settings files.
    QStringList copiesInTemp() const
    {
        QStringList copies;
        for (const QString &name : QDir(tempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
            if (name.startsWith("_tarn") || name.startsWith("Tarn-"))
                copies << name;
        }
        copies.sort();
        return copies;
    }

    static bool exists(const QString &path)
    {
        struct stat st;
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    }

    restroad::Rest rest{httpPort};
};

TEST_F(SettingsFileLeftoversRoadTest, AnExportKilledMidwayLeavesItsNameFreeAndANewExportToItGoesThroughAfterAStart)
{
    const QString mac = QStringLiteral("02:AB:00:00:01:61");
    SimUnitProcess *unit = startUnit(161, {"--serial", "KL0000161", "--mac", mac, "--settings-version", "5"});
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(unit->command("reboottime 200"));
    const QString held = home + "/held";
    QProcessEnvironment env = tarnProcessEnvironment(home);
    env.insert("LD_PRELOAD", QDir(QCoreApplication::applicationDirPath()).filePath("libholdwrite.so"));
    env.insert("TARN_HOLD_WRITE", "/export/unit.kls");
    env.insert("TARN_HOLD_WRITE_MARK", held);
    startTarn(env);
    ASSERT_TRUE(editing(mac)) << log().right(2000).toStdString();

    // Held in its write of the export, then killed there, before any answer.
    const QByteArray body = R"({"file":"unit.kls"})";
    httptest::Client client(httpPort);
    ASSERT_TRUE(client.connected());
    client.send("POST /settings/export HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(httpPort)
                + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                + "\r\n\r\n" + body);
    ASSERT_TRUE(QTest::qWaitFor([&] { return exists(held); }, 10000))
        << "the export's write was not reached: answered " << (client.waitAnswers(1, 0) ? client.answer(0).status : 0);
    ASSERT_TRUE(killed(*unit));

    const QString path = exportFolder() + "/unit.kls";
    const QByteArray left = readAll(path);
    EXPECT_TRUE(!exists(path) || left.size() == settingsImageBytes)
        << "a torn export of " << left.size() << " bytes stands under its name";
    const auto beside = [&] {
        return QDir(exportFolder()).entryList(QDir::Files | QDir::System | QDir::Hidden).filter("unit.kls.");
    };

    env.remove("LD_PRELOAD");
    startTarn(env);
    ASSERT_TRUE(editing(mac)) << log().right(2000).toStdString();
    EXPECT_TRUE(beside().isEmpty()) << "left beside the name: " << beside().join(", ").toStdString();
    if (!exists(path)) {
        const tarntest::HttpAnswer again = rest.post("/settings/export", R"({"file":"unit.kls"})");
        EXPECT_EQ(again.status, 200) << again.body.constData();
    }
    EXPECT_EQ(readAll(path).size(), settingsImageBytes);
    ASSERT_TRUE(ended());
}

// At the timers' own pace, as a user runs Tarn: the end does not wait for a removal the
// session's end put off.
class ImportCopiesRoadTest : public SettingsFileLeftoversRoadTest
{
protected:
    ImportCopiesRoadTest() { timerScale = 1.0; }
};

TEST_F(ImportCopiesRoadTest, NoImportCopyOutlivesTarnAndAStartRemovesWhatAKilledOneLeft)
{
    const QString mac = QStringLiteral("02:AB:00:00:01:62");
    SimUnitProcess *unit = startUnit(162, {"--serial", "KL0000162", "--mac", mac, "--settings-version", "5"});
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(unit->command("reboottime 200"));
    const QProcessEnvironment env = tarnProcessEnvironment(home);

    // Ended in good order while the import's copy is the image of the session.
    startTarn(env);
    ASSERT_TRUE(editing(mac)) << log().right(2000).toStdString();
    ASSERT_EQ(rest.post("/settings/export", R"({"file":"unit.kls"})").status, 200);
    ASSERT_EQ(rest.post("/settings/import", R"({"file":"unit.kls"})").status, 200);
    EXPECT_FALSE(copiesInTemp().isEmpty()) << "the import works on no copy in the temporary folder";
    ASSERT_TRUE(ended());
    EXPECT_TRUE(copiesInTemp().isEmpty()) << "left after Tarn ended: " << copiesInTemp().join(", ").toStdString();

    // What a killed Tarn leaves: the import's copy, and the folder of a copy a request
    // worked on. Beside them, what is not Tarn's to remove.
    const QString other = home + "/other";
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(settingsimage::writeFile(other + "/keep.kls", "someone else's"));
    ASSERT_EQ(::symlink(QFile::encodeName(other).constData(),
                        QFile::encodeName(tempFolder() + "/Tarn-settings-aB3dE9").constData()),
              0);
    ASSERT_TRUE(settingsimage::writeFile(tempFolder() + "/Tarn-notes.txt", "a file of the user's"));
    // As QTemporaryDir names a folder of a program called Tarn.
    ASSERT_TRUE(QDir().mkpath(tempFolder() + "/Tarn-Vw4rT2"));
    ASSERT_TRUE(settingsimage::writeFile(tempFolder() + "/Tarn-Vw4rT2/keep", "not a copy of Tarn's"));
    startTarn(env);
    ASSERT_TRUE(editing(mac)) << log().right(2000).toStdString();
    ASSERT_EQ(rest.post("/settings/import", R"({"file":"unit.kls"})").status, 200);
    const QStringList ownBeforeKill = copiesInTemp();
    ASSERT_TRUE(killed(*unit));
    ASSERT_TRUE(QDir().mkpath(tempFolder() + "/Tarn-settings-Qx71Zp"));
    ASSERT_TRUE(
        settingsimage::writeFile(tempFolder() + "/Tarn-settings-Qx71Zp/unit.kls", QByteArray(settingsImageBytes, 'x')));

    startTarn(env);
    ASSERT_TRUE(editing(mac)) << log().right(2000).toStdString();
    const QStringList kept = {"Tarn-Vw4rT2", "Tarn-notes.txt", "Tarn-settings-aB3dE9"};
    EXPECT_EQ(copiesInTemp(), kept) << "before the kill: " << ownBeforeKill.join(", ").toStdString();
    EXPECT_EQ(readAll(other + "/keep.kls"), "someone else's") << "removed through a link";
    EXPECT_EQ(readAll(tempFolder() + "/Tarn-Vw4rT2/keep"), "not a copy of Tarn's");
    ASSERT_TRUE(ended());
}

} // namespace
