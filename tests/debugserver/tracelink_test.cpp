// The debug server's trace file is a file of its own: a link or a second name of another
// file planted at its path is replaced, never followed, copied, emptied or written into.
#include "debugserver/tracelog.h"
#include "tests/support/plantedname.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QByteArray targetText = "someone else's text\r\n";

class TraceFileLinkTest : public ::testing::TestWithParam<PlantedName>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(targetText);
        file.close();
        ASSERT_TRUE(GetParam().plant(target, path));
    }

    QByteArray read(const QString &name) const
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void expectTargetAlone() const
    {
        EXPECT_EQ(read(target), targetText);
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        for (const QString &name : QDir(archive).entryList(QDir::Files))
            EXPECT_FALSE(read(archive + "/" + name).contains(targetText)) << name.toStdString();
    }

    QTemporaryDir dir;
    const QString target = dir.path() + "/not-the-servers.txt";
    const QString path = dir.path() + "/KL-UDP-DbgSrv_KL1_log.txt";
    const QString archive = dir.path() + "/DebugServerLogs";
};

TEST_P(TraceFileLinkTest, AStartReplacesItAndLeavesItsTargetAlone)
{
    ASSERT_TRUE(QDir().mkpath(archive));
    const ArchiveResult result = archiveAndEmpty(path, archive);
    EXPECT_TRUE(result.emptied);
    expectTargetAlone();
}

TEST_P(TraceFileLinkTest, AnAppendReplacesItAndLeavesItsTargetAlone)
{
    EXPECT_TRUE(appendLogLines(path, {"unit line"}));
    expectTargetAlone();
    EXPECT_EQ(read(path), "unit line\r\n");
}

TEST_P(TraceFileLinkTest, ARotationLeavesALinkAtTheRotatedNameAndItsTargetAlone)
{
    // The file is the server's own; the link waits where the rotated one goes.
    QFile::remove(path);
    ASSERT_TRUE(GetParam().plant(target, rotatedTracePath(path)));
    const qint64 cap = 1024 * 1024;
    ASSERT_TRUE(appendLogLines(path, {QString(1000, QLatin1Char('x'))}, cap));
    ASSERT_TRUE(appendLogLines(path, {QString(int(cap) - 10, QLatin1Char('y'))}, cap));
    EXPECT_EQ(read(target), targetText);
    EXPECT_LE(QFileInfo(path).size(), cap);
}

INSTANTIATE_TEST_SUITE_P(Planted, TraceFileLinkTest, ::testing::ValuesIn(plantedNames()), plantedNameOf);

} // namespace
