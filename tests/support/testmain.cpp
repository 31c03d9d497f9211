// Entry point of every test program: a headless QApplication and a private
// configuration and data folder, so tests never touch the user's settings.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Under AddressSanitizer: the offscreen platform plugin keeps its screen objects until
// exit; those are Qt's, not leaks of the code under test.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n";
}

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

    QTemporaryDir home;
    if (home.isValid()) {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
        qputenv("XDG_RUNTIME_DIR", (home.path() + "/run").toUtf8());
        // Temporary files of this program alone: tests that look at the temporary folder
        // do not see those of programs running beside them.
        QDir().mkpath(home.path() + "/tmp");
        qputenv("TMPDIR", (home.path() + "/tmp").toUtf8());
    }

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
