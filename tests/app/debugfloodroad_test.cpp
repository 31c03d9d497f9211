// Tarn's debug relay under floods from the unit network and from local processes, each
// with GET /settings/system asked every quarter of a second beside it: a command-line
// flood, more command-line connections than the relay takes, consoles that do nothing and
// a console that types flat out; a console that reads slower than floods of the command
// line or of debug datagrams come; selections again and again while the unit's debug
// output floods. Tarn's memory and files (the unit's log and its archive) stay bounded,
// REST answers come, and the legitimate console or unit line is still served, also when
// another host holds every command-line place; another host's lines are not the unit's.
// And the unit's log replaces a link planted at its path instead of writing through it.
#include "debug/debugsockets.h"
#include "debug/unitdebuglog.h"
#include "tests/app/debugrelayroadtest.h"
#include "tests/app/restroad.h"
#include "tests/support/networkisolation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>
#include <vector>

namespace {

constexpr qint64 MiB = 1024 * 1024;
// What the test lets a flood cost: far above what the bounds allow, far below what an
// unbounded relay takes within seconds.
constexpr qint64 memoryMargin = 64 * MiB;
// A REST answer within this while a flood lasts; a relay that lets a flood hold up its
// event loop leaves answers waiting for seconds or unanswered.
constexpr qint64 slowestGetMs = 2000;
constexpr int floodMs = 3000;
const QByteArray legitLine = "legit line\r\n";

QByteArray repeated(const QByteArray &piece, int size)
{
    QByteArray bytes;
    bytes.reserve(size + piece.size());
    while (bytes.size() < size)
        bytes += piece;
    return bytes;
}

void expectServed(const FloodWatch &seen)
{
    EXPECT_GT(seen.gets, 3);
    EXPECT_EQ(seen.failedGets, 0);
    EXPECT_LT(seen.slowestGetMs, slowestGetMs);
    EXPECT_LT(seen.memoryGrowth, memoryMargin) << seen.memoryGrowth / MiB << " MiB";
    ::testing::Test::RecordProperty("slowest_get_ms", int(seen.slowestGetMs));
    ::testing::Test::RecordProperty("memory_growth_kib", int(seen.memoryGrowth / 1024));
}

TEST_F(DebugRelayRoadTest, ACommandLineFloodLeavesRestAnswersAndTheReadingConsoleServed)
{
    ASSERT_TRUE(startEditedUnit(96, "KL0000096", "02:AB:00:00:00:60")) << "the unit is not edited";
    ThreadConsole console;
    ASSERT_TRUE(console.open());
    console.startReading(legitLine);

    // Short lines flat out, as a unit gone wild sends them.
    TcpFlood flood(cliPort, repeated("a\r\n", 64 * 1024), 0, unitAddress.constData());
    ASSERT_TRUE(flood.connected());
    flood.start();
    const FloodWatch seen = watch(floodMs, "KL0000096-log.txt");
    flood.stop();
    RecordProperty("flood_kib", int(flood.sent() / 1024));

    expectServed(seen);
    EXPECT_LE(seen.largestFile, UnitDebugLog::maxFileBytes) << "the unit's log stays within its cap";
    RawTcpClient unit(cliPort, "127.0.0.1", 0, unitAddress.constData());
    ASSERT_TRUE(unit.connected());
    ASSERT_TRUE(unit.sendAll(legitLine));
    EXPECT_TRUE(QTest::qWaitFor([&] { return console.sawMarker() || console.ended(); }, 10000));
    EXPECT_TRUE(console.sawMarker()) << console.received() << " bytes came";
    EXPECT_FALSE(console.ended()) << "a console that reads is not dropped";
}

TEST_F(DebugRelayRoadTest, CommandLineConnectionsBeyondTheCapAreClosedAtOnce)
{
    ASSERT_TRUE(startEditedUnit(97, "KL0000097", "02:AB:00:00:00:61")) << "the unit is not edited";
    // The first is the unit's; the others come from another host, which gets no place the
    // cap does not leave it.
    const int opened = DebugSockets::maxCliClients + 48;
    const QByteArray otherHost = loopbackAddress(97 + 100).toLatin1();
    std::vector<std::unique_ptr<RawTcpClient>> peers;
    for (int i = 0; i < opened; ++i) {
        peers.push_back(std::make_unique<RawTcpClient>(cliPort, "127.0.0.1", 0,
                                                       (i == 0 ? unitAddress : otherHost).constData()));
        ASSERT_TRUE(peers.back()->connected()) << i;
    }
    const auto open = [&] {
        int count = 0;
        for (auto &peer : peers)
            count += peer->drain() < 0 ? 0 : 1;
        return count;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return open() <= DebugSockets::maxCliClients; }, 5000)) << open();
    const FloodWatch seen = watch(1000);
    EXPECT_EQ(open(), DebugSockets::maxCliClients) << "the first ones stay";
    expectServed(seen);

    ThreadConsole console;
    ASSERT_TRUE(console.open());
    console.startReading(legitLine);
    ASSERT_TRUE(peers.front()->sendAll(legitLine));
    EXPECT_TRUE(QTest::qWaitFor([&] { return console.sawMarker(); }, 5000));
}

// Another host of the unit network fills every place of the command-line port with
// connections that send nothing: the selected unit's own connection still gets one, the
// peer idle longest giving way, and the unit's line reaches the console.
TEST_F(DebugRelayRoadTest, TheUnitsOwnCommandLineConnectionGetsAPlaceWhenOthersHoldThemAll)
{
    constexpr int unitHost = 86;
    ASSERT_TRUE(startEditedUnit(unitHost, "KL0000086", "02:AB:00:00:00:56")) << "the unit is not edited";
    const QByteArray otherHost = loopbackAddress(unitHost + 100).toLatin1();
    std::vector<std::unique_ptr<RawTcpClient>> others;
    for (int i = 0; i < DebugSockets::maxCliClients; ++i) {
        others.push_back(std::make_unique<RawTcpClient>(cliPort, "127.0.0.1", 0, otherHost.constData()));
        ASSERT_TRUE(others.back()->connected()) << i;
    }
    // Every place is taken once one more of that host is closed at once.
    RawTcpClient oneMore(cliPort, "127.0.0.1", 0, otherHost.constData());
    ASSERT_TRUE(oneMore.connected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return oneMore.drain() < 0; }, 5000)) << "the places are not full";

    ThreadConsole console;
    ASSERT_TRUE(console.open());
    console.startReading(legitLine);
    RawTcpClient unit(cliPort, "127.0.0.1", 0, unitAddress.constData());
    ASSERT_TRUE(unit.connected());
    ASSERT_TRUE(unit.sendAll(legitLine));
    EXPECT_TRUE(QTest::qWaitFor([&] { return console.sawMarker() || console.ended(); }, 10000));
    EXPECT_TRUE(console.sawMarker()) << "the unit's line did not reach the console";
    EXPECT_GE(unit.drain(), 0) << "the unit's connection was closed";
    EXPECT_TRUE(QTest::qWaitFor([&] { return others.front()->drain() < 0; }, 5000)) << "the longest idle gives way";
    for (int i = 1; i < DebugSockets::maxCliClients; ++i)
        EXPECT_GE(others.at(i)->drain(), 0) << i;
}

// Another host of the unit network, or a foreign page through the user's browser, connects
// to the command-line port: what it sends reaches neither a console nor the unit's log (Tarn
// logs that it dropped it), and it hears nothing a console types; the unit's own connection
// is served as before.
TEST_F(DebugRelayRoadTest, OnlyTheSelectedUnitsCommandLineIsRelayed)
{
    constexpr int unitHost = 84;
    ASSERT_TRUE(startEditedUnit(unitHost, "KL0000084", "02:AB:00:00:00:54")) << "the unit is not edited";
    const QByteArray foreignLine = "POST / HTTP/1.1\r\nforeign line\r\n";
    const QByteArray typed = "typed into the unit\r\n";
    ThreadConsole console;
    ASSERT_TRUE(console.open());
    console.startReading(legitLine, 0, "foreign line");
    const QByteArray otherHost = loopbackAddress(unitHost + 100).toLatin1();
    RawTcpClient other(cliPort, "127.0.0.1", 0, otherHost.constData());
    RawTcpClient unit(cliPort, "127.0.0.1", 0, unitAddress.constData());
    ASSERT_TRUE(other.connected());
    ASSERT_TRUE(unit.connected());

    ASSERT_TRUE(other.sendAll(foreignLine));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return dataFile("Tarn_log.txt").contains("cli data not from the unit dropped"); }, 5000))
        << "Tarn does not tell of the dropped bytes";
    ASSERT_TRUE(unit.sendAll(legitLine));
    EXPECT_TRUE(QTest::qWaitFor([&] { return console.sawMarker() || console.ended(); }, 5000));
    EXPECT_TRUE(console.sawMarker()) << "the unit's line did not reach the console";
    EXPECT_FALSE(console.sawUnwanted()) << "another host's line reached the console";
    EXPECT_TRUE(QTest::qWaitFor([&] { return dataFile("KL0000084-log.txt").contains("legit line"); }, 5000));
    EXPECT_FALSE(dataFile("KL0000084-log.txt").contains("foreign line"));

    ThreadConsole typist;
    ASSERT_TRUE(typist.open());
    typist.startSending(ThreadConsole::textFrame(typed));
    QByteArray toUnit;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return unit.receive(&toUnit, 50) < 0 || toUnit.contains(typed); }, 5000));
    EXPECT_TRUE(toUnit.contains(typed)) << "what the console types does not reach the unit";
    typist.stop();
    QByteArray toOther;
    other.receive(&toOther, 200);
    EXPECT_TRUE(toOther.isEmpty()) << "another host heard the console: " << toOther.left(100).toStdString();
}

TEST_F(DebugRelayRoadTest, IdleConsolesGiveWayToANewOne)
{
    ASSERT_TRUE(startEditedUnit(98, "KL0000098", "02:AB:00:00:00:62")) << "the unit is not edited";
    std::vector<std::unique_ptr<ThreadConsole>> idle;
    for (int i = 0; i < DebugSockets::maxConsoles; ++i) {
        idle.push_back(std::make_unique<ThreadConsole>());
        ASSERT_TRUE(idle.back()->open()) << i;
        QTest::qWait(20); // in this order
    }

    ThreadConsole fresh;
    ASSERT_TRUE(fresh.open());
    fresh.startReading(legitLine);
    EXPECT_TRUE(QTest::qWaitFor([&] { return idle.front()->endedByTarn(); }, 5000)) << "the longest idle gives way";
    for (int i = 1; i < DebugSockets::maxConsoles; ++i)
        EXPECT_FALSE(idle.at(i)->endedByTarn()) << i;

    RawTcpClient unit(cliPort, "127.0.0.1", 0, unitAddress.constData());
    ASSERT_TRUE(unit.connected());
    ASSERT_TRUE(unit.sendAll(legitLine));
    EXPECT_TRUE(QTest::qWaitFor([&] { return fresh.sawMarker() || fresh.ended(); }, 5000));
    EXPECT_TRUE(fresh.sawMarker());
}

// Every place is taken while the unit's lines flood: one console reads them, the others
// take nothing. Each of those stops taking once what the system holds for it is full, so
// once the reader has taken some times that much, a console that took something last is
// the reader. A new console takes the place of one that took nothing: a console that
// reads does not give way, however long ago it typed.
TEST_F(DebugRelayRoadTest, AReadingConsoleDoesNotGiveWayToANewOne)
{
    ASSERT_TRUE(startEditedUnit(85, "KL0000085", "02:AB:00:00:00:55")) << "the unit is not edited";
    ThreadConsole reader;
    ASSERT_TRUE(reader.open());
    reader.startReading(legitLine);
    std::vector<std::unique_ptr<ThreadConsole>> idle;
    for (int i = 1; i < DebugSockets::maxConsoles; ++i) {
        idle.push_back(std::make_unique<ThreadConsole>());
        ASSERT_TRUE(idle.back()->open(consolePort, 4096)) << i;
    }
    TcpFlood flood(cliPort, repeated(QByteArray(98, 'l') + "\r\n", 64 * 1024), 4 * MiB, unitAddress.constData());
    ASSERT_TRUE(flood.connected());
    flood.start();
    // What the system holds for a console that does not read: the largest send buffer
    // Linux gives a socket (4 MiB) and a small receive buffer.
    constexpr qint64 heldForIdle = 5 * MiB;
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader.received() >= 3 * heldForIdle || reader.ended(); }, 30000))
        << reader.received() << " bytes came";
    ASSERT_FALSE(reader.ended());

    ThreadConsole fresh;
    ASSERT_TRUE(fresh.open());
    QByteArray gaveWay;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QByteArray log = dataFile("Tarn_log.txt");
            // The line counts once it is whole: the copy may end within it.
            const int at = log.indexOf("console gave way to a new one");
            const int end = at < 0 ? -1 : log.indexOf('\n', at);
            gaveWay = end < 0 ? QByteArray() : log.mid(at, end - at);
            return !gaveWay.isEmpty();
        },
        5000));
    const auto names = [&](const ThreadConsole &console) {
        return gaveWay.contains(" port= " + QByteArray::number(console.localPort()) + " ");
    };
    EXPECT_FALSE(names(reader)) << gaveWay.toStdString();
    bool anIdleOne = false;
    for (const auto &console : idle)
        anIdleOne = anIdleOne || names(*console);
    EXPECT_TRUE(anIdleOne) << gaveWay.toStdString();
    flood.stop();
    EXPECT_FALSE(reader.ended()) << "a console that reads is not dropped";
}

TEST_F(DebugRelayRoadTest, AConsoleTypingFlatOutLeavesRestAnswersAndTheLogSmall)
{
    ASSERT_TRUE(startEditedUnit(99, "KL0000099", "02:AB:00:00:00:63")) << "the unit is not edited";
    const qint64 logBefore = QFileInfo(dataPath("Tarn_log.txt")).size();

    // One-character messages, 10,000 at a time, flat out.
    ThreadConsole typist;
    ASSERT_TRUE(typist.open());
    typist.startSending(repeated(ThreadConsole::textFrame("x"), 10000 * 7));
    const FloodWatch seen = watch(floodMs);
    typist.stop();
    RecordProperty("typed_kib", int(typist.received() / 1024));

    expectServed(seen);
    const qint64 logged = QFileInfo(dataPath("Tarn_log.txt")).size() - logBefore;
    RecordProperty("log_growth_kib", int(logged / 1024));
    EXPECT_LT(logged, MiB) << "Tarn logs the typing in a line now and then, not a line a message";

    // What the next console types reaches the unit.
    RawTcpClient unit(cliPort, "127.0.0.1", 0, unitAddress.constData());
    ASSERT_TRUE(unit.connected());
    ThreadConsole console;
    ASSERT_TRUE(console.open());
    QTest::qWait(100); // the unit's connection is taken in
    console.startSending(ThreadConsole::textFrame(legitLine));
    QByteArray received;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return unit.receive(&received, 50) < 0 || received.contains(legitLine); }, 5000));
    EXPECT_TRUE(received.contains(legitLine));
}

// ---- a console that reads, slower than the units send ----

struct ReadingConsoleCase
{
    const char *name;
    int host;
    int cliFlooders;      // command-line connections, each sending lines at floodPace
    bool datagramFlood;   // the unit's address sends debug datagrams at floodPace
};

void PrintTo(const ReadingConsoleCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadingConsoleTable : public DebugRelayRoadTest, public ::testing::WithParamInterface<ReadingConsoleCase>
{
};

// Tarn takes the lines in faster than the console takes them out (it reads an eighth of
// what comes): what waits for it reaches its cap within seconds. It misses lines, is told
// how many once it caught up, and stays for the whole flood, while the unit's log keeps
// every line within its own cap.
TEST_P(ReadingConsoleTable, IsKeptForTheWholeFloodAndToldOfTheLinesItMissed)
{
    const ReadingConsoleCase &c = GetParam();
    const QString serial = QStringLiteral("KL00000%1").arg(c.host);
    ASSERT_TRUE(startEditedUnit(c.host, serial, QStringLiteral("02:AB:00:00:00:%1").arg(c.host, 2, 16, QChar('0'))))
        << "the unit is not edited";
    constexpr qint64 floodPace = 2 * MiB;
    const int sources = c.cliFlooders + (c.datagramFlood ? 1 : 0);
    ThreadConsole console;
    ASSERT_TRUE(console.open(consolePort, 64 * 1024));
    console.startReading(legitLine, sources * floodPace / 8);

    const QByteArray line = QByteArray(98, 'l') + "\r\n";
    std::vector<std::unique_ptr<TcpFlood>> cliFloods;
    for (int i = 0; i < c.cliFlooders; ++i) {
        cliFloods.push_back(
            std::make_unique<TcpFlood>(cliPort, repeated(line, 64 * 1024), floodPace, unitAddress.constData()));
        ASSERT_TRUE(cliFloods.back()->connected()) << i;
        cliFloods.back()->start();
    }
    std::unique_ptr<DatagramFlood> datagrams;
    if (c.datagramFlood) {
        datagrams = std::make_unique<DatagramFlood>(loopbackAddress(c.host), repeated(line, 8000), floodPace);
        ASSERT_TRUE(datagrams->bound());
        datagrams->start();
    }
    const FloodWatch seen = watch(20000, serial + "-log.txt");
    EXPECT_FALSE(console.ended()) << "a console that reads is never closed; it took " << console.received() << " bytes";
    cliFloods.clear();
    datagrams.reset();

    expectServed(seen);
    EXPECT_LE(seen.largestFile, UnitDebugLog::maxFileBytes) << "the unit's log stays within its cap";
    // It reads flat out now. The unit logs a line now and then (lines that come while the
    // console is behind are dropped for it too): once it has caught up, it is told of the
    // gap, and the unit's lines reach it again.
    console.readFlatOut();
    TcpFlood unitLogs(cliPort, legitLine, legitLine.size() * 10, unitAddress.constData());
    ASSERT_TRUE(unitLogs.connected());
    unitLogs.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return console.sawMarker() || console.ended(); }, 30000));
    EXPECT_TRUE(console.sawMarker()) << console.received() << " bytes came";
    EXPECT_TRUE(console.sawDroppedNotice()) << "the flood came faster than the console read: it missed lines";
    EXPECT_FALSE(console.ended());
}

INSTANTIATE_TEST_SUITE_P(Floods, ReadingConsoleTable,
                         ::testing::Values(ReadingConsoleCase{"TwoCommandLineFlooders", 88, 2, false},
                                           ReadingConsoleCase{"ADatagramFlood", 89, 0, true}),
                         [](const ::testing::TestParamInfo<ReadingConsoleCase> &info) {
                             return std::string(info.param.name);
                         });

// ---- the unit log's archive ----

qint64 folderBytes(const QString &path)
{
    qint64 bytes = 0;
    for (const QFileInfo &file : QDir(path).entryInfoList(QDir::Files))
        bytes += file.size();
    return bytes;
}

// Every selection copies the unit's log into the archive. With the unit's debug output
// flooding and the unit chosen again and again (logged out, selected), the archive keeps
// its newest copies within its cap, the oldest going first.
TEST_F(DebugRelayRoadTest, TheUnitLogArchiveKeepsWithinItsCapUnderADebugFloodAndRepeatedSelections)
{
    constexpr qint64 archiveCap = 8 * MiB; // the least it can be set to
    QProcessEnvironment env = tarn.processEnvironment();
    env.insert("TARN_UNIT_LOG_ARCHIVE_MAX_BYTES", QString::number(archiveCap));
    tarn.setProcessEnvironment(env);
    const int host = 87;
    const QString serial = QStringLiteral("KL0000087");
    const QString mac = QStringLiteral("02:AB:00:00:00:57");
    ASSERT_TRUE(startEditedUnit(host, serial, mac)) << "the unit is not edited";
    const QString log = serial + "-log.txt";
    const QString archive = dataPath("KLx-Logs");

    DatagramFlood flood(loopbackAddress(host), repeated(QByteArray(98, 'd') + "\r\n", 8000), 4 * MiB);
    ASSERT_TRUE(flood.bound());
    flood.start();
    restroad::Rest rest(8888);
    const qint64 memoryBefore = tarnMemory();
    qint64 largestArchive = 0;
    qint64 largestLog = 0;
    constexpr int selections = 5;
    for (int i = 0; i < selections; ++i) {
        // A log of some megabytes each time: five copies would take twice the cap.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(dataPath(log)).size() >= 3 * MiB; }, 30000))
            << i << ": the flood does not reach the log";
        largestLog = qMax(largestLog, QFileInfo(dataPath(log)).size());
        ASSERT_EQ(rest.post("/login/logoutUser").status, 200) << i;
        ASSERT_EQ(rest.post(restroad::selectTarget(mac)).status, 200) << i;
        largestArchive = qMax(largestArchive, folderBytes(archive));
        EXPECT_LE(folderBytes(archive), archiveCap) << i;
    }
    flood.stop();
    RecordProperty("largest_archive_kib", int(largestArchive / 1024));
    EXPECT_LE(largestLog, UnitDebugLog::maxFileBytes);
    EXPECT_LT(tarnMemory() - memoryBefore, memoryMargin);
    // The newest copy is there: the one made at the last selection, of at least the size
    // the log had reached.
    const QFileInfoList copies = QDir(archive).entryInfoList(QDir::Files, QDir::Time);
    ASSERT_FALSE(copies.isEmpty());
    EXPECT_GE(copies.first().size(), 3 * MiB);
    EXPECT_LT(copies.size(), selections) << "the oldest copies went";
}

TEST_F(DebugRelayRoadTest, TheUnitLogReplacesALinkAndLeavesItsTargetAlone)
{
    // Planted before Tarn starts: the unit's log is a link to a file of someone else's.
    const QString target = home + "/not-tarns.txt";
    const QByteArray targetText = "someone else's text\r\n";
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(targetText);
    }
    const QString log = dataPath("KL0000095-log.txt");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(log).absolutePath()));
    ASSERT_TRUE(QFile::link(target, log));

    ASSERT_TRUE(startEditedUnit(95, "KL0000095", "02:AB:00:00:00:5F")) << "the unit is not edited";
    RawTcpClient unit(cliPort, "127.0.0.1", 0, unitAddress.constData());
    ASSERT_TRUE(unit.connected());
    ASSERT_TRUE(unit.sendAll(legitLine));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dataFile("KL0000095-log.txt").contains("legit line"); }, 5000));

    EXPECT_FALSE(QFileInfo(log).isSymLink());
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), targetText);
    const QDir archive(dataPath("KLx-Logs"));
    for (const QString &name : archive.entryList(QDir::Files)) {
        QFile copy(archive.filePath(name));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_FALSE(copy.readAll().contains(targetText)) << name.toStdString();
    }
}

} // namespace
