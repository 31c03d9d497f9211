// Folders Tarn writes in that are read-only or full, as a user meets them: a language
// chosen while Tarn.conf cannot be written is not confirmed (it applies for the run, and the
// log says why), and an import without room in the temporary folder is answered 503 with
// its reason, takes nothing over and leaves nothing there, and goes through once room
// returns. Tarn runs as a process of its own in a mount namespace of its own.
#include "tests/app/approadtest.h"
#include "tests/app/restroad.h"
#include "tests/app/settingsfileimage.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <sys/statvfs.h>

namespace {

using settingsimage::readAll;
constexpr quint16 httpPort = 8888; // fixed for Tarn run as a process
const QString unitMac = QStringLiteral("02:AB:00:00:00:5E");
const QString unitSerial = QStringLiteral("KL0000094");

// Fills the file system of folder with a file "filler" until at most `room` bytes are left.
bool fill(const QString &folder, qint64 room)
{
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return false;
    qint64 left = qint64(fs.f_bavail) * qint64(fs.f_frsize) - room;
    QFile filler(folder + "/filler");
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(64 * 1024, 'f');
    while (left > 0 && filler.write(block.constData(), qMin<qint64>(left, block.size())) > 0 && filler.flush())
        left -= block.size();
    return true;
}

class FullFolderRoadTest : public TarnProcessTest
{
protected:
    void SetUp() override
    {
        TarnProcessTest::SetUp();
        const QString why = privateMountsUnavailable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }

    bool startedAndAnswering(const QString &mounts)
    {
        startWithMounts(mounts, {"-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
        return tarn.waitForStarted(10000)
            && QTest::qWaitFor([&] { return rest.get("/location/ready").status == 200; }, 20000);
    }

    QByteArray log() const { return readAll(home + "/data/Velkor/Tarn/Tarn_log.txt"); }

    bool stop()
    {
        tarn.terminate();
        return tarn.waitForFinished(15000);
    }

    restroad::Rest rest{httpPort};
};

TEST_F(FullFolderRoadTest, ALanguageThatCannotBeKeptIsNotConfirmedButAppliesForTheRun)
{
    const QString conf = home + "/config/Velkor/Tarn.conf";
    const QByteArray before = readAll(conf);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(startedAndAnswering(R"(mount --bind "$XDG_CONFIG_HOME/Velkor" "$XDG_CONFIG_HOME/Velkor" && )"
                                    R"(mount -o remount,bind,ro "$XDG_CONFIG_HOME/Velkor")"))
        << "the REST interface does not answer";

    const QByteArray shown = rest.get("/text/currentLanguage").body;
    // 503 goes out as 453.
    EXPECT_EQ(rest.post("/setLanguage?_txt_id_lng_nl").status, 453) << "a choice that was not kept was confirmed";
    EXPECT_NE(rest.get("/text/currentLanguage").body, shown) << "the language does not apply for the run";
    EXPECT_TRUE(QTest::qWaitFor([&] { return log().contains("Read-only file system"); }, 5000))
        << "the log does not say why:\n" << log().right(2000).constData();
    ASSERT_TRUE(stop());
    EXPECT_EQ(readAll(conf), before);
}

TEST_F(FullFolderRoadTest, AnImportWithoutRoomInTheTemporaryFolderIsNotTakenOverAndGoesThroughOnceRoomReturns)
{
    ASSERT_NE(startUnit(94, {"--serial", unitSerial, "--mac", unitMac, "--settings-version", "5"}), nullptr);
    ASSERT_TRUE(startedAndAnswering(R"(mount -t tmpfs -o size=8m tarntmp "$TMPDIR")"))
        << "the REST interface does not answer";
    ASSERT_TRUE(rest.logIn(unitMac));
    ASSERT_EQ(rest.post("/settings/export", R"({"file":"unit.kls"})").status, 200);
    // A change staged after the export, which an import that is taken over replaces (the
    // location name is the unit's own, which an import keeps).
    const QString exported = rest.getObject("/settings/system").value("textActive").toString();
    ASSERT_EQ(rest.put("/settings/system", R"({"textActive":"Changed later"})").status, 200);

    const QString temp = seenByTarn(home + "/tmp");
    const auto entries = [&] {
        QStringList names = QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        names.sort();
        return names;
    };
    QStringList filled = entries() << "filler";
    filled.sort();
    struct Room
    {
        const char *what;
        qint64 bytes;
    };
    for (const Room &room : {Room{"full", 0}, Room{"1.5 MiB free", 1536 * 1024}}) {
        SCOPED_TRACE(room.what);
        ASSERT_TRUE(fill(temp, room.bytes));
        const tarntest::HttpAnswer answer = rest.post("/settings/import", R"({"file":"unit.kls"})");
        EXPECT_EQ(answer.status, 503) << answer.body.constData();
        EXPECT_FALSE(QJsonDocument::fromJson(answer.body).object().value("error").toString().isEmpty())
            << answer.body.constData();
        EXPECT_EQ(rest.getObject("/settings/system").value("textActive").toString(), "Changed later")
            << "the file was taken over";
        EXPECT_EQ(entries(), filled) << "a copy was left behind";
        ASSERT_TRUE(QFile::remove(temp + "/filler"));
    }

    const tarntest::HttpAnswer answer = rest.post("/settings/import", R"({"file":"unit.kls"})");
    EXPECT_EQ(answer.status, 200) << answer.body.constData();
    EXPECT_EQ(rest.getObject("/settings/system").value("textActive").toString(), exported);
    ASSERT_TRUE(stop());
}

// An export folder that cannot take the export: full, or read-only.
struct ExportFolderRow
{
    const char *what;
    const char *mounts;
    const char *reason;
};

void PrintTo(const ExportFolderRow &row, std::ostream *out)
{
    *out << row.what;
}

class UnwritableExportFolderTest : public FullFolderRoadTest, public ::testing::WithParamInterface<ExportFolderRow>
{
};

TEST_P(UnwritableExportFolderTest, AnExportThatCannotBeWrittenIsAnsweredWithItsReasonNotAsAMissingName)
{
    const ExportFolderRow row = GetParam();
    ASSERT_NE(startUnit(95, {"--serial", unitSerial, "--mac", unitMac, "--settings-version", "5"}), nullptr);
    ASSERT_TRUE(startedAndAnswering(row.mounts)) << "the REST interface does not answer";
    ASSERT_TRUE(rest.logIn(unitMac));

    const tarntest::HttpAnswer answer = rest.post("/settings/export", R"({"file":"unit.kls"})");
    // 404 goes out as 354: kept for a name that is no plain name or is taken. The reason
    // comes in a document, as for an import that could not be taken over.
    EXPECT_NE(answer.status, 354);
    EXPECT_EQ(answer.status, 503) << answer.body.constData();
    const QString error = QJsonDocument::fromJson(answer.body).object().value("error").toString();
    EXPECT_TRUE(error.contains(QLatin1String(row.reason))) << answer.body.constData();
    const QString folder = seenByTarn(home + "/data/Velkor/Tarn/export");
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList())
        << "something was left in the export folder";
    ASSERT_TRUE(stop());
}

#define EXPORT_FOLDER "\"$XDG_DATA_HOME/Velkor/Tarn/export\""

INSTANTIATE_TEST_SUITE_P(
    Export, UnwritableExportFolderTest,
    ::testing::Values(ExportFolderRow{"Full",
                                      "mkdir -p -m 0700 " EXPORT_FOLDER
                                      " && mount -t tmpfs -o size=256k,mode=0700 tarnexport " EXPORT_FOLDER,
                                      "No space left on device"},
                      ExportFolderRow{"ReadOnly",
                                      "mkdir -p -m 0700 " EXPORT_FOLDER " && mount --bind " EXPORT_FOLDER
                                      " " EXPORT_FOLDER " && mount -o remount,bind,ro " EXPORT_FOLDER,
                                      "Read-only file system"}),
    [](const ::testing::TestParamInfo<ExportFolderRow> &info) { return std::string(info.param.what); });

} // namespace
