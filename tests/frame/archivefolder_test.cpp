// A folder of copies kept within a total size: the oldest regular files go first, and
// nothing else in the folder (a link, a folder, what a link points at) is counted or
// touched.
#include "frame/archivefolder.h"
#include "tests/support/otheruserclient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file of size bytes whose last change is `age` seconds before a fixed moment.
void writeFile(const QString &path, qint64 size, int age)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(int(size), 'x'));
    file.close();
    const timespec times[2] = {{1700000000 - age, 0}, {1700000000 - age, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

struct TrimCase
{
    const char *name;
    qint64 cap;
    QStringList kept; // of copy-1 (oldest) .. copy-4 (newest), 100 bytes each
};

TEST(ArchiveFolderTest, KeepsTheNewestCopiesWithinTheCapAndLeavesEverythingElse)
{
    const TrimCase cases[] = {
        {"AllFit", 400, {"copy-1", "copy-2", "copy-3", "copy-4"}},
        {"TwoFit", 250, {"copy-3", "copy-4"}},
        {"OneFits", 100, {"copy-4"}},
        {"NoneFits", 99, {}},
    };
    for (const TrimCase &c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString outside = dir.filePath("outside.txt");
        writeFile(outside, 1000, 100); // older than every copy, and large
        const QString archive = dir.filePath("archive");
        ASSERT_TRUE(QDir().mkpath(archive + "/sub"));
        for (int i = 1; i <= 4; ++i)
            writeFile(archive + QStringLiteral("/copy-%1").arg(i), 100, 10 - i);
        ASSERT_TRUE(QFile::link(outside, archive + "/link"));

        const ArchiveFolder::Trim trim = ArchiveFolder::keepNewest(archive, c.cap);
        QStringList left = QDir(archive).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
        left.removeAll("link");
        EXPECT_EQ(left, c.kept) << c.name;
        EXPECT_EQ(trim.removed, 4 - c.kept.size()) << c.name;
        EXPECT_EQ(trim.kept, 100 * c.kept.size()) << c.name;
        EXPECT_EQ(trim.failed, 0) << c.name;
        EXPECT_TRUE(QFileInfo(archive + "/link").isSymLink()) << c.name;
        EXPECT_TRUE(QFileInfo(archive + "/sub").isDir()) << c.name;
        EXPECT_EQ(QFileInfo(outside).size(), 1000) << c.name;
    }
}

// Files another user put into the folder are that user's: they neither count against the
// cap, so that they push the user's own copies out, nor are they removed.
TEST(ArchiveFolderTest, AnotherUsersFilesAreNeitherCountedNorRemoved)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int i = 1; i <= 2; ++i)
        writeFile(dir.filePath(QStringLiteral("copy-%1").arg(i)), 100, 10 - i);
    const QString planted = dir.filePath("planted");
    writeFile(planted, 1000, 100);
    ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), tarntest::otherUid, tarntest::otherUid), 0);

    const ArchiveFolder::Trim trim = ArchiveFolder::keepNewest(dir.path(), 200);
    EXPECT_EQ(trim.removed, 0);
    EXPECT_EQ(trim.kept, 200);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("copy-1")));
    EXPECT_EQ(QFileInfo(planted).size(), 1000);
}

TEST(ArchiveFolderTest, AMissingFolderIsNoError)
{
    const ArchiveFolder::Trim trim = ArchiveFolder::keepNewest(QStringLiteral("/nonexistent/archive"), 0);
    EXPECT_EQ(trim.removed, 0);
    EXPECT_EQ(trim.kept, 0);
}

} // namespace
