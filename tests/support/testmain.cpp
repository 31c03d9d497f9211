// Entry point of every test program: a headless QApplication and private folders (settings,
// data, temporary files), so tests never touch the user's; each case finds them as a
// process of its own would.
#include "tests/support/caseisolation.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Under AddressSanitizer: the offscreen platform plugin keeps its screen objects until
// exit; those are Qt's, not leaks of the code under test.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n";
}

namespace {

// The programs a test starts listen at local sockets in the folders under the home, and such
// a socket's whole name must fit in 108 bytes: the home lies in /tmp, the shortest temporary
// folder of every machine, whatever TMPDIR the user has.
QString homeTemplate()
{
    const QFileInfo tmp(QStringLiteral("/tmp"));
    const QString base = tmp.isDir() && tmp.isWritable() ? tmp.filePath() : QDir::tempPath();
    return base + QStringLiteral("/tarn-test-XXXXXX");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Nothing a test starts may leave loopback: the download server and the discovery
    // broadcast point there unless a test chooses an address of its own.
    if (qEnvironmentVariableIsEmpty("TARN_DOWNLOAD_HOST"))
        qputenv("TARN_DOWNLOAD_HOST", "127.0.0.1:9");
    if (qEnvironmentVariableIsEmpty("TARN_BROADCAST_ADDRESS"))
        qputenv("TARN_BROADCAST_ADDRESS", "127.255.255.255");

    QTemporaryDir home(homeTemplate());
    if (home.isValid())
        tarntest::isolateCases(home.path());

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
