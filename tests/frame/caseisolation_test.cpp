// A test program run whole: a case meets nothing of the cases before it. The first case
// leaves what a road test may leave (files in the program's folders, the application told
// to exit); the second, run after it in the same process, finds none of it. Run alone, as
// ctest runs each case, both hold as well; ctest also runs the pair in one process.
#include "tests/support/caseisolation.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QStringList leftFiles()
{
    return {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Velkor/Tarn/left.txt",
            QDir::tempPath() + "/left.txt", QDir::homePath() + "/left.txt"};
}

// A nested event loop, as a modal box or a wait opens one: its own exit code, or -1 when it
// returned at once.
int nestedLoop()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&loop] { loop.exit(7); });
    return loop.exec();
}

TEST(CaseIsolation, ACaseLeavesFilesAndTheApplicationsExit)
{
    for (const QString &path : leftFiles()) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    }
    QCoreApplication::exit(0);
    EXPECT_EQ(nestedLoop(), -1) << "the exit's mark holds for the rest of the case";
}

TEST(CaseIsolation, TheNextCaseFindsNeither)
{
    for (const QString &path : leftFiles())
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(QDir(QDir::tempPath()).exists());
    EXPECT_TRUE(QDir(tarntest::programFolder()).exists());
    EXPECT_EQ(nestedLoop(), 7);
}

} // namespace
