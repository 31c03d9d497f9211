#include "tests/support/caseisolation.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace tarntest {

namespace {

QString &programHome()
{
    static QString home;
    return home;
}

// Kept between cases: the settings store (its path is fixed at its first use; the fixtures
// clear its contents) and the program's own folder.
const QStringList keptFolders = {QStringLiteral("config"), QStringLiteral("program")};

// The folders as a process of its own starts with them: only an empty temporary folder.
void startFoldersAfresh(const QString &home)
{
    const QFileInfoList entries =
        QDir(home).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (keptFolders.contains(entry.fileName()))
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
    QDir().mkpath(home + QStringLiteral("/tmp"));
}

// The program's exit (QCoreApplication::exit) leaves the thread marked as quitting until an
// exec() of the application ends: every event loop a later case opens (a modal box, a wait
// for the program's end) would return at once. Running the application's loop once, as
// main() does, takes the mark away.
void endAnExitOfTheApplication()
{
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
    if (probe.exec() != -1)
        return;
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

class CaseIsolation : public ::testing::EmptyTestEventListener
{
    // After the fixture has gone, before the next case.
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        endAnExitOfTheApplication();
        startFoldersAfresh(programHome());
    }
};

} // namespace

void isolateCases(const QString &home)
{
    programHome() = home;
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/cache")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home + QStringLiteral("/run")).toUtf8());
    // Temporary files of this program alone: tests that look at the temporary folder do not
    // see those of programs running beside them.
    qputenv("TMPDIR", (home + QStringLiteral("/tmp")).toUtf8());
    QDir().mkpath(programFolder());
    startFoldersAfresh(home);
    ::testing::UnitTest::GetInstance()->listeners().Append(new CaseIsolation);
}

QString programFolder()
{
    return programHome().isEmpty() ? QDir::tempPath() : programHome() + QStringLiteral("/program");
}

} // namespace tarntest
