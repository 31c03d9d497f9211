// The private copy of a downloaded installer: earlier copies go, and nothing else with them.
#include "update/installercopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A failed assertion leaves only this helper, and the calling test runs on. The file is closed on
// return, so its bytes are there for the next step.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

class InstallerCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(downloads.isValid() && appData.isValid() && elsewhere.isValid());
        writeFile(installer, "installer");
        writeFile(signature, "signature");
    }

    bool copyNow()
    {
        InstallerCopy copy;
        QString why;
        // The InstallerCopy ends with this function; the tests look only at what is left in the
        // folders.
        const bool copied = copyInstallerPrivately(installer, signature, appData.path(), &copy, &why);
        EXPECT_TRUE(copied) << why.toStdString();
        return copied;
    }

    QTemporaryDir downloads;
    QTemporaryDir appData;
    QTemporaryDir elsewhere;
    // These paths must be declared after downloads: members are initialized in the order of
    // declaration, and both use its path.
    const QString installer = downloads.path() + "/Tarn-2.0.run";
    const QString signature = downloads.path() + "/Tarn-2.0.run.sig";
};

TEST_F(InstallerCopyTest, AnEarlierCopyGoes)
{
    // The file lies one folder deeper, so the removal has to go down the whole tree.
    QDir(appData.path()).mkpath("installer-abc123/sub");
    writeFile(appData.path() + "/installer-abc123/sub/old.run", "old");
    ASSERT_TRUE(copyNow());
    EXPECT_FALSE(QFileInfo::exists(appData.path() + "/installer-abc123"));
    // One folder is left, the new copy's own, though its InstallerCopy object is already gone.
    EXPECT_EQ(QDir(appData.path()).entryList({"installer-*"}, QDir::Dirs).size(), 1);
}

// A link named like an earlier copy is no copy: what it points at keeps every file.
TEST_F(InstallerCopyTest, ALinkNamedLikeAnEarlierCopyIsNotFollowed)
{
    QDir(elsewhere.path()).mkpath("sub");
    writeFile(elsewhere.path() + "/a.txt", "a");
    writeFile(elsewhere.path() + "/sub/b.txt", "b");
    // The link leads to a folder with files at two levels, so a removal that went through it would
    // show at either.
    ASSERT_TRUE(QFile::link(elsewhere.path(), appData.path() + "/installer-abc123"));

    ASSERT_TRUE(copyNow());

    EXPECT_TRUE(QFileInfo::exists(elsewhere.path() + "/a.txt"));
    EXPECT_TRUE(QFileInfo::exists(elsewhere.path() + "/sub/b.txt"));
}

} // namespace
