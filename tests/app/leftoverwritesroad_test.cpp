// Downloads, unpacked firmware and other files Tarn replaces whole are written beside their
// path as "<name>.<hex>.new" and then take the name. A run killed meanwhile leaves such a
// file; the next start removes it from Tarn's folders, but only a regular file of the
// user's own with no other name: a link of that name is not followed, and neither it nor a
// second name of another file, nor a name of another pattern, is touched. A folder that is
// not the user's alone (another user's, or one others may write in) is not swept at all,
// and the log says which it is. The download folder is the user's: there only leftovers of
// the files Tarn downloads into it go.
#include "tests/app/approadtest.h"
#include "tests/support/otheruserclient.h"
#include "tests/support/logwait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray otherText = "someone else's file\n";

enum class Planted { File, Link, SecondName };

struct PlantedRow
{
    const char *folder; // below home
    const char *name;
    Planted kind;
    bool gone;
};

const PlantedRow planted[] = {
    {"data/Velkor/Tarn", "klpack.fw.1f2e3d4c.new", Planted::File, true},
    {"data/Velkor/Tarn", "VersionInfo.txt.a.new", Planted::File, true},
    // The download folder is the user's: there only leftovers of the installer and its
    // signature that the version file names are Tarn's.
    {"Downloads", "Tarn_2.0.deb.9b8a7c6d.new", Planted::File, true},
    {"Downloads", "Tarn_2.0.deb.sig.3e.new", Planted::File, true},
    {"Downloads", "notes.a.new", Planted::File, false},
    {"Downloads", "backup.abc.new", Planted::File, false},
    {"Downloads", "Tarn_1.9.deb.77.new", Planted::File, false},
    {"Downloads", "VersionInfo.txt.a.new", Planted::File, false},
    {"data/Velkor/Tarn", "swimage.bin.5e6f.new", Planted::Link, false},
    {"data/Velkor/Tarn", "klpack.fw.77aa.new", Planted::SecondName, false},
    {"data/Velkor/Tarn", "notes.new", Planted::File, false},
    {"data/Velkor/Tarn", "notes.xyz.new", Planted::File, false},
    {"data/Velkor/Tarn", "notes.0abc.new", Planted::File, false},
};

class LeftoverWritesRoadTest : public TarnProcessTest
{
protected:
    static bool exists(const QString &path)
    {
        struct stat st;
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    }

    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool plant(const PlantedRow &row, const QString &other)
    {
        const QString folder = home + "/" + row.folder;
        const QByteArray path = QFile::encodeName(folder + "/" + row.name);
        if (!QDir().mkpath(folder))
            return false;
        switch (row.kind) {
        case Planted::File: {
            QFile file(QFile::decodeName(path));
            return file.open(QIODevice::WriteOnly) && file.write("half a download") > 0;
        }
        case Planted::Link:
            return ::symlink(QFile::encodeName(other).constData(), path.constData()) == 0;
        case Planted::SecondName:
            return ::link(QFile::encodeName(other).constData(), path.constData()) == 0;
        }
        return false;
    }
};

TEST_F(LeftoverWritesRoadTest, AStartRemovesOnlyItsOwnLeftoversAndFollowsNoLink)
{
    const QString other = home + "/other.txt";
    ASSERT_TRUE(QDir().mkpath(home));
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(otherText);
    }
    for (const PlantedRow &row : planted)
        ASSERT_TRUE(plant(row, other)) << row.name;
    {
        // The version file of the last check, which named the installer being downloaded.
        QFile file(home + "/data/Velkor/Tarn/VersionInfo.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("KL.bin:ver=KL-1.6.5\r\nTarn_2.0.deb:ver=2.0.0.0\r\n");
    }

    tarn.start(tarnProgram(), {"-noui", "-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
    ASSERT_TRUE(tarn.waitForStarted(10000)) << tarn.errorString().toStdString();
    const QString log = home + "/data/Velkor/Tarn/Tarn_log.txt";
    // The machine starts after the start-up's clean-up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readAll(log).contains("WaitSelectKLN"); }, 15000))
        << readAll(log).right(2000).toStdString();

    for (const PlantedRow &row : planted) {
        const QString path = home + "/" + row.folder + "/" + row.name;
        EXPECT_EQ(exists(path), !row.gone) << row.folder << "/" << row.name;
    }
    EXPECT_EQ(readAll(other), otherText) << "written through a link or a second name";

    tarn.terminate();
    EXPECT_TRUE(tarn.waitForFinished(10000));
}

struct ForeignFolderRow
{
    const char *kind;
    bool (*makeForeign)(const QByteArray &folder);
    const char *logged;
};

const ForeignFolderRow foreignFolders[] = {
    {"others may write in it", [](const QByteArray &folder) { return ::chmod(folder.constData(), 0777) == 0; },
     "others may write in it"},
    {"another user's",
     [](const QByteArray &folder) {
         return ::chown(folder.constData(), tarntest::otherUid, tarntest::otherUid) == 0;
     },
     "it belongs to another user"},
};

TEST_F(LeftoverWritesRoadTest, AFolderThatIsNotTheUsersAloneIsNotSweptAndTheLogSaysWhy)
{
    if (!tarntest::otherUserUnavailable().isEmpty())
        GTEST_SKIP() << "only root can give a folder to another user";
    const QString folder = home + "/Downloads";
    const QString leftover = folder + "/Tarn_2.0.deb.9b8a7c6d.new";
    const QString log = home + "/data/Velkor/Tarn/Tarn_log.txt";
    for (const ForeignFolderRow &row : foreignFolders) {
        SCOPED_TRACE(row.kind);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        {
            QFile file(leftover);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("half a download");
        }
        ASSERT_TRUE(row.makeForeign(QFile::encodeName(folder)));
        QFile::remove(log);

        tarn.start(tarnProgram(), {"-noui", "-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
        ASSERT_TRUE(tarn.waitForStarted(10000)) << tarn.errorString().toStdString();
        const QByteArray said = "files that broken-off writes left in " + QFile::encodeName(folder)
                                + " are not looked for: " + row.logged;
        const QByteArray logged = tarntest::fileOnceItHolds(log, {"WaitSelectKLN", said}, 15000);
        ASSERT_TRUE(logged.contains("WaitSelectKLN")) << logged.right(2000).toStdString();

        EXPECT_TRUE(exists(leftover));
        EXPECT_TRUE(logged.contains(said)) << said.toStdString();

        tarn.terminate();
        ASSERT_TRUE(tarn.waitForFinished(10000));
    }
}

} // namespace
