// Settings files and the folders they are kept in are the user's alone whatever the umask:
// under umask 000 Tarn makes the application-data folder and its export folder for the user
// alone and creates every copy that holds a unit's settings (the unit's image, an export,
// the copies an import works on) 0600 from the start, never wider and narrowed later.
// Another user can put nothing in the export folder, and one that others may write in (as
// an earlier run left it) is refused. Tarn runs as a process of its own under strace, which
// records the mode each file and folder is created or changed with.
#include "tests/app/approadtest.h"
#include "tests/app/restroad.h"
#include "tests/app/settingsfileimage.h"
#include "tests/support/otheruserclient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>

namespace {

using settingsimage::readAll;
constexpr quint16 httpPort = 8888; // fixed for Tarn run as a process
const QString unitMac = QStringLiteral("02:AB:00:00:00:5F");
const QString unitSerial = QStringLiteral("KL0000095");

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : mode_t(07777);
}

class SettingsFolderRoadTest : public TarnProcessTest
{
protected:
    void SetUp() override
    {
        TarnProcessTest::SetUp();
        QString why = tarntest::otherUserUnavailable();
        if (why.isEmpty() && QStandardPaths::findExecutable("strace").isEmpty())
            why = "strace is not installed";
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }

    void TearDown() override
    {
        // strace lets its program go on when it ends: Tarn is ended by its own process id.
        if (const pid_t traced = tracedTarn())
            ::kill(traced, SIGKILL);
        TarnProcessTest::TearDown();
    }

    // The process id of Tarn under strace, 0 without one.
    pid_t tracedTarn() const
    {
        const QByteArray children =
            readAll(QStringLiteral("/proc/%1/task/%1/children").arg(tarn.processId())).trimmed();
        return tarn.state() == QProcess::NotRunning ? 0 : pid_t(children.split(' ').value(0).toInt());
    }

    // Every creation, and every change of mode, of a settings copy or a folder for one (the
    // export folder and those above it, a folder in the temporary folder) that gives group
    // or others a right.
    QStringList tooWide() const
    {
        static const QRegularExpression call(
            QStringLiteral(R"(\b(open|openat|creat|mkdir|mkdirat|chmod|fchmod|fchmodat)\(.*, (0[0-7]+)\) += \d)"));
        QStringList found;
        for (const QByteArray &bytes : readAll(trace).split('\n')) {
            const QString line = QString::fromUtf8(bytes);
            const QRegularExpressionMatch match = call.match(line);
            if (!match.hasMatch() || (match.captured(1).startsWith("open") && !line.contains("O_CREAT")))
                continue;
            const bool settingsCopy = line.contains(".kls") || line.contains("/_tarn");
            const bool folder = match.captured(1).startsWith("mkdir")
                && (line.contains(home + "/tmp/")
                    || std::any_of(settingsFolders.cbegin(), settingsFolders.cend(),
                                   [&](const QString &f) { return line.contains('"' + f + '"'); }));
            if ((settingsCopy || folder) && (match.captured(2).toUInt(nullptr, 8) & 077))
                found << line;
        }
        return found;
    }

    QString trace;
    QStringList settingsFolders; // made by Tarn, for settings files
    restroad::Rest rest{httpPort};
};

TEST_F(SettingsFolderRoadTest, UnderAnOpenUmaskSettingsFoldersAndCopiesAreTheUsersAloneAndAPlantedFileIsNotImported)
{
    ASSERT_NE(startUnit(95, {"--serial", unitSerial, "--mac", unitMac, "--settings-version", "5"}), nullptr);
    trace = work.filePath("strace.txt");
    tarn.start("sh", {"-c", R"(umask 000 && exec strace -f -qq -y -e trace=open,openat,creat,mkdir,mkdirat,chmod,)"
                            R"(fchmod,fchmodat -o "$0" -- "$@")",
                      trace, tarnProgram(), "-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
    ASSERT_TRUE(tarn.waitForStarted(10000)) << tarn.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest.get("/location/ready").status == 200; }, 30000))
        << "the REST interface does not answer";
    ASSERT_TRUE(rest.logIn(unitMac));

    const QString appData = home + "/data/Velkor/Tarn";
    const QString folder = appData + "/export";
    settingsFolders = QStringList{home + "/data/Velkor", appData, folder};
    ASSERT_EQ(rest.post("/settings/export", R"({"file":"unit.kls"})").status, 200);
    for (const QString &made : settingsFolders)
        EXPECT_EQ(modeOf(made) & 07777, 0700u) << made.toStdString();
    // The test's own folders above them let the other user pass.
    for (QString above = home + "/data"; above.startsWith(QDir::homePath()); above = QFileInfo(above).path())
        ASSERT_EQ(::chmod(QFile::encodeName(above).constData(), (modeOf(above) & 07777) | 0011), 0);
    const QByteArray planted = readAll(folder + "/unit.kls");
    ASSERT_EQ(planted.size(), 1024 * 1024);
    EXPECT_NE(tarntest::plantAsOtherUser(QFile::encodeName(folder + "/planted.kls"), planted), 0)
        << "another user put a file in the export folder";
    const tarntest::HttpAnswer own = rest.post("/settings/import", R"({"file":"unit.kls"})");
    EXPECT_EQ(own.status, 200) << own.body.constData();

    // An export folder that others may write in, as a run under an open umask left it.
    QFile::remove(folder + "/planted.kls");
    for (const QString &made : settingsFolders)
        ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), 0777), 0);
    ASSERT_EQ(tarntest::plantAsOtherUser(QFile::encodeName(folder + "/planted.kls"), planted), 0);
    const tarntest::HttpAnswer foreign = rest.post("/settings/import", R"({"file":"planted.kls"})");
    EXPECT_EQ(foreign.status, 400) << foreign.body.constData();
    EXPECT_TRUE(QJsonDocument::fromJson(foreign.body).object().value("error").toString().contains("others may write"))
        << foreign.body.constData();

    ASSERT_NE(tracedTarn(), 0);
    ::kill(tracedTarn(), SIGTERM);
    ASSERT_TRUE(tarn.waitForFinished(15000));
    EXPECT_TRUE(readAll(trace).contains(".kls")) << "strace recorded no settings file";
    const QStringList wide = tooWide();
    EXPECT_TRUE(wide.isEmpty()) << wide.join('\n').toStdString();
}

} // namespace
