// The settings store Tarn shares with the debug server (config/Velkor/Tarn.conf) is the
// user's own whichever of the two programs starts first, and whatever the umask: a folder it
// makes is the user's alone and the file is created 0600; a folder or file of the user's own
// that others may write in is narrowed, and the log says so (a file that someone opened for
// writing while others could is one they write in no more); one of another user is not
// taken (said in the log, the file left as it is). What a write of the store broken off by a
// kill left beside it goes at the next start, and only that. Both programs run as processes
// of their own under umask 000.
#include "tests/app/approadtest.h"
#include "tests/app/settingsfileimage.h"
#include "tests/support/logwait.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using settingsimage::readAll;

struct ProgramRow
{
    const char *program;
    const char *log;     // below the application-data folder
    const char *started; // a line the log holds once the start has passed the store
};

const ProgramRow programs[] = {
    {"Tarn", "Tarn_log.txt", "============= START Tarn"},
    {"VlkKlDebugServer", "Debug_Server_log.txt", "============= START Debug Server"},
};

enum class Store {
    Missing,   // no folder yet: the program makes it
    OpenToAll, // a folder 0777 and a file 0666 of the user's own, and leftovers of broken-off writes
    Foreign,   // the folder belongs to another user
};

struct StoreRow
{
    const char *name;
    Store store;
    const char *said; // what the log holds of it, or null
};

const StoreRow stores[] = {{"missing", Store::Missing, nullptr},
                           {"open to all", Store::OpenToAll, "open to others' writes"},
                           {"foreign", Store::Foreign, "is not taken (a folder of another user)"}};

// Leftovers of broken-off writes, and names beside them that are not such.
const char *const leftovers[] = {"Tarn.conf.Ab3dE9", "Tarn.conf.Ab3dE9.x9Y8z7", "Tarn.conf.Ab3dE9.lock"};
const char *const kept[] = {"Tarn.conf.notes", "Tarn.conf.Ab3dE9.new", "Tarn.conf.lnk123"};

void PrintTo(const ProgramRow &row, std::ostream *os)
{
    *os << row.program;
}

void PrintTo(const StoreRow &row, std::ostream *os)
{
    *os << row.name;
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(07777);
}

bool exists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class SettingsStoreRoadTest : public TarnProcessTest,
                              public ::testing::WithParamInterface<std::tuple<ProgramRow, StoreRow>>
{
protected:
    QString folder() const { return home + "/config/Velkor"; }
    QString conf() const { return folder() + "/Tarn.conf"; }

    void prepare(Store store)
    {
        ASSERT_TRUE(QDir(folder()).removeRecursively());
        if (store == Store::Missing)
            return;
        ASSERT_TRUE(QDir().mkpath(folder()));
        ASSERT_TRUE(writeFile(conf(), confText));
        if (store == Store::Foreign) {
            ASSERT_EQ(::chown(QFile::encodeName(folder()).constData(), otherUid, otherUid), 0);
            return;
        }
        for (const char *name : leftovers)
            ASSERT_TRUE(writeFile(folder() + "/" + name, "[General]\nhalf"));
        ASSERT_TRUE(writeFile(folder() + "/" + kept[0], "notes"));
        ASSERT_TRUE(writeFile(folder() + "/" + kept[1], "new"));
        ASSERT_EQ(::symlink(QFile::encodeName(home + "/other.txt").constData(),
                            QFile::encodeName(folder() + "/" + kept[2]).constData()),
                  0);
        ASSERT_TRUE(writeFile(home + "/other.txt", "someone else's file"));
        ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0777), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(conf()).constData(), 0666), 0);
    }

    static constexpr unsigned otherUid = 1234;
    const QByteArray confText = "[General]\nSelectedNetworkAdapterName=lo\nSetDbgUdpListenPort=10001\n"
                                "SetDbgUdpSrvStarted=false\nSelectedNetworkAdapterDescription=lo\n";
};

TEST_P(SettingsStoreRoadTest, TheStoreIsTheUsersOwnWhateverTheUmaskAndLeftoversGo)
{
    const ProgramRow &program = std::get<0>(GetParam());
    const StoreRow &row = std::get<1>(GetParam());
    const Store store = row.store;
    prepare(store);
    if (HasFatalFailure())
        return;

    // Opened for writing while others could, as another user's process may hold it.
    QFile heldOpen(conf());
    if (store == Store::OpenToAll) {
        ASSERT_TRUE(heldOpen.open(QIODevice::Append));
    }

    tarn.start("sh", {"-c", R"(umask 000 && exec "$0" "$@")",
                      QDir(QCoreApplication::applicationDirPath()).filePath(program.program), "-noui", "-noswupgr",
                      "-udp_broadcast_nr", QString::number(offset)});
    ASSERT_TRUE(tarn.waitForStarted(10000)) << tarn.errorString().toStdString();
    const QString log = home + "/data/Velkor/Tarn/" + program.log;
    // The debug server says what it did to the store after its start line, Tarn before it.
    QList<QByteArray> awaited{program.started};
    if (row.said)
        awaited << row.said;
    const QByteArray logged = tarntest::fileOnceItHolds(log, awaited, 20000);
    ASSERT_TRUE(logged.contains(program.started)) << logged.right(2000).toStdString();

    switch (store) {
    case Store::Missing:
        EXPECT_EQ(modeOf(folder()), 0700u) << "the folder";
        EXPECT_EQ(modeOf(conf()), 0600u) << "the file";
        break;
    case Store::OpenToAll:
        EXPECT_EQ(modeOf(folder()), 0700u) << "the folder";
        EXPECT_EQ(modeOf(conf()), 0600u) << "the file";
        EXPECT_TRUE(logged.contains(row.said)) << logged.right(2000).toStdString();
        for (const char *name : leftovers)
            EXPECT_FALSE(exists(folder() + "/" + name)) << name;
        for (const char *name : kept)
            EXPECT_TRUE(exists(folder() + "/" + name)) << name;
        EXPECT_EQ(readAll(home + "/other.txt"), "someone else's file");
        ASSERT_TRUE(heldOpen.write("Planted=yes\n") > 0 && heldOpen.flush());
        EXPECT_FALSE(readAll(conf()).contains("Planted")) << "written through what was opened before";
        break;
    case Store::Foreign:
        EXPECT_TRUE(logged.contains(row.said)) << logged.right(2000).toStdString();
        break;
    }

    tarn.terminate();
    EXPECT_TRUE(tarn.waitForFinished(15000));
    if (store == Store::Foreign)
        EXPECT_EQ(readAll(conf()), confText) << "another user's store was written";
    else
        EXPECT_EQ(modeOf(conf()), 0600u) << "the file after the program's last write";
}

INSTANTIATE_TEST_SUITE_P(Programs, SettingsStoreRoadTest, ::testing::Combine(::testing::ValuesIn(programs),
                                                                              ::testing::ValuesIn(stores)),
                         [](const auto &info) {
                             QString name = QString(std::get<0>(info.param).program) + "_"
                                 + std::get<1>(info.param).name;
                             return name.remove(' ').toStdString();
                         });

} // namespace
