// The program under floods and careless peers: its window keeps a bounded number of
// bounded lines, a CLI flood does not hold up the unit's debug lines, a forward client
// that never reads is dropped, and its CLI server listens only on the chosen adapter.
#include "debugserver/vlkkldbgsrvmwnd.h"
#include "tests/debugserver/serverprocesstest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>
#include <QUdpSocket>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

constexpr qint64 MiB = 1024 * 1024;

class DebugServerFloodTest : public DebugServerProcessTest
{
protected:
    // Starts the program with the endpoints asked for on free ports, bound to loopback.
    void startServer(bool cli, bool udp, bool forward)
    {
        chooseLoopbackAdapter();
        cliPort = cli ? freeTcpPort() : 0;
        udpPort = udp ? freeUdpPort() : 0;
        forwardPort = forward ? freeTcpPort() : 0;
        store("SetCliTcpListenPort", cliPort);
        store("SetDbgUdpListenPort", udpPort);
        store("SetDbgTcpForwardListenPort", forwardPort);
        QProcessEnvironment env = first.processEnvironment();
        env.insert("TARN_TIMER_SCALE", "0.1");
        if (traceCap > 0)
            env.insert("TARN_TRACE_MAX_BYTES", QString::number(traceCap));
        first.setProcessEnvironment(env);
        first.start(program(), QStringList());
        ASSERT_TRUE(waitForBanner());
        if (cli) {
            ASSERT_TRUE(waitForLog(QStringLiteral("CLI server start listen on port: %1").arg(cliPort)))
                << log().toStdString();
        }
        if (udp) {
            ASSERT_TRUE(waitForLog(QStringLiteral("port= %1").arg(udpPort))) << log().toStdString();
        }
        if (forward) {
            ASSERT_TRUE(waitForLog(QStringLiteral("DBG forward server start listen on port: %1").arg(forwardPort)))
                << log().toStdString();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(traceFile()); }, 5000));
        QTest::qWait(200); // the window has settled
        startMemory = residentBytes();
        ASSERT_GT(startMemory, 0);
    }
    QString traceFile() const { return QStringLiteral("%1/KL-UDP-DbgSrv_%2_log.txt").arg(dataDir()).arg(udpPort); }
    // Where the trace file goes at its cap.
    QString rotatedTraceFile() const
    {
        return QStringLiteral("%1/KL-UDP-DbgSrv_%2_log.1.txt").arg(dataDir()).arg(udpPort);
    }
    qint64 traceSize() const { return QFileInfo(traceFile()).size(); }
    QByteArray traced() const
    {
        QFile rotated(rotatedTraceFile()), file(traceFile());
        return (rotated.open(QIODevice::ReadOnly) ? rotated.readAll() : QByteArray())
            + (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    bool traceHas(const QByteArray &text) const
    {
        QFile file(traceFile());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
    }
    // The largest sizes of the trace files and the most memory gained, every 100 ms for ms.
    struct Watched
    {
        qint64 trace = 0, rotated = 0, grown = 0;
    };
    Watched watch(int ms)
    {
        Watched seen;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            seen.trace = qMax(seen.trace, traceSize());
            seen.rotated = qMax(seen.rotated, QFileInfo(rotatedTraceFile()).size());
            seen.grown = qMax(seen.grown, residentBytes() - startMemory);
            QTest::qWait(100);
        }
        return seen;
    }
    // Resident memory gained since the start, also kept in the test's XML output.
    // Once lines have paused for a second the program hands freed memory back.
    qint64 grownBy()
    {
        const qint64 grown = residentBytes() - startMemory;
        RecordProperty("grown_kib", static_cast<int>(grown / 1024));
        return grown;
    }
    // The memory gained once the program, its lines paused, had its chance to hand freed
    // memory back: as soon as it is under bound, else after a wait that load cannot outlast.
    qint64 grownByAfterThePause(qint64 bound)
    {
        QTest::qWait(1500);
        (void)QTest::qWaitFor([&] { return grownBy() < bound; }, 10000);
        return grownBy();
    }

    // Sends `total` bytes without a line end to the CLI server from a thread of its own.
    void startCliFlood(qint64 total)
    {
        cli = std::make_unique<RawTcpClient>(cliPort);
        ASSERT_TRUE(cli->connected());
        flood = std::thread([this, total] {
            const QByteArray chunk(64 * 1024, 'c');
            for (qint64 sent = 0; sent < total; sent += chunk.size()) {
                if (!cli->sendAll(chunk.constData(), chunk.size()))
                    return;
                floodSent = sent + chunk.size();
            }
            floodDone = true;
        });
    }
    void TearDown() override
    {
        if (flood.joinable()) {
            cli->shutdown();
            flood.join();
        }
        DebugServerProcessTest::TearDown();
    }

    quint16 cliPort = 0, udpPort = 0, forwardPort = 0;
    qint64 traceCap = 0; // the program's own when 0
    qint64 startMemory = 0;
    std::unique_ptr<RawTcpClient> cli;
    std::thread flood;
    std::atomic<qint64> floodSent{0};
    std::atomic<bool> floodDone{false};
};

// Tens of thousands of short lines: the view keeps the newest, and once they are in
// the program goes quiet.
TEST_F(DebugServerFloodTest, ManyLinesKeepTheWindowSmallAndIdle)
{
    startServer(false, true, false);
    QUdpSocket sender;
    const int datagrams = 300, linesEach = 100;
    const QByteArray text(80, 'x');
    const qint64 lineBytes = 15 + text.size() + 2 + 6; // time stamp, text, CR LF, number
    for (int i = 0; i < datagrams; ++i) {
        QByteArray datagram;
        for (int j = 0; j < linesEach; ++j)
            datagram += QByteArray::number(100000 + i * linesEach + j).right(6) + text + "\r\n";
        ASSERT_EQ(sender.writeDatagram(datagram, QHostAddress::LocalHost, udpPort), datagram.size());
        // A few datagrams ahead of the trace file at most, so none is dropped on the way.
        ASSERT_TRUE(QTest::qWaitFor([&] { return traceSize() >= (i - 4) * linesEach * lineBytes; }, 20000))
            << "datagram " << i;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return traceSize() == datagrams * linesEach * lineBytes; }, 20000))
        << traceSize() << " bytes traced";
    EXPECT_LT(grownByAfterThePause(12 * MiB), 12 * MiB) << grownBy() / MiB << " MiB";
    const qint64 cpuBefore = cpuMs();
    QTest::qWait(2000);
    RecordProperty("idle_cpu_ms", static_cast<int>(cpuMs() - cpuBefore));
    EXPECT_LT(cpuMs() - cpuBefore, 400) << "ms of CPU in 2 s after the lines came";
}

// A CLI peer that sends without line ends: its text is shown in bounded lines, memory
// stays small, and a unit's debug line reaches the trace file at once meanwhile: it waits
// for a few of the turns in which the CLI text is taken, never for the flood. How long a
// turn takes depends on the machine and its load, so the wait is measured against the
// program's own pace at taking the flood in, on the same run.
TEST_F(DebugServerFloodTest, ACliFloodHoldsUpNoDebugLineAndStaysSmall)
{
    startServer(true, true, false);
    const qint64 floodBytes = 6 * MiB;
    QElapsedTimer floodTime;
    floodTime.start();
    startCliFlood(floodBytes);
    // A unit's line now and then while the flood goes on; each must reach the trace file at once.
    QUdpSocket sender;
    QElapsedTimer took;
    qint64 slowest = 0;
    for (int i = 0; !floodDone && i < 50; ++i) {
        QTest::qWait(200);
        const QByteArray line = "unit line " + QByteArray::number(i);
        took.start();
        ASSERT_GT(sender.writeDatagram(line + "\r\n", QHostAddress::LocalHost, udpPort), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return traceHas(line + "\r\n"); }, 10000)) << line.constData();
        slowest = qMax(slowest, took.elapsed());
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return floodDone.load(); }, 20000)) << floodSent / MiB << " MiB sent";
    // The sender is done once the system holds the rest, so this is less than the program
    // took for the flood: the bound is on the strict side.
    const qint64 floodMs = floodTime.elapsed();
    RecordProperty("slowest_debug_line_ms", static_cast<int>(slowest));
    RecordProperty("flood_ms", static_cast<int>(floodMs));
    // As long as 32 turns of 64 KiB (a third of the flood) take at the pace the flood went
    // in; a line held up behind the flood would wait for all of its 6 MiB.
    const qint64 turnsMs = floodMs * 32 * VlkKlDbgSrvMwnd::cliReadBuffer / floodBytes;
    EXPECT_LT(slowest, turnsMs) << "ms for a debug line to reach the trace file, while the flood took " << floodMs
                                << " ms";
    EXPECT_LT(grownByAfterThePause(14 * MiB), 14 * MiB) << grownBy() / MiB << " MiB";
}

// A forward client that never reads while lines keep coming is dropped before its
// backlog grows large, also when the system would hold megabytes for it; a forward client
// that reads goes on and gets every line. The program takes the flood at the pace the
// machine allows: the waits last as long as the reader still gets lines.
TEST_F(DebugServerFloodTest, AForwardClientThatNeverReadsIsDropped)
{
    startServer(true, true, true);
    RawTcpClient stuck(forwardPort, "127.0.0.1", 4096);
    ASSERT_TRUE(stuck.connected());
    RawTcpClient reader(forwardPort);
    ASSERT_TRUE(reader.connected());
    QTest::qWait(200);
    // Three times what may pile up unread: enough only if the system holds little of it.
    const qint64 floodBytes = 3 * VlkKlDbgSrvMwnd::maxForwardBacklog;
    startCliFlood(floodBytes);

    qint64 forwarded = 0;
    bool readerDropped = false;
    // Until `done`, or until the reader got nothing for 10 s.
    const auto whileForwarding = [&](const std::function<bool()> &done) {
        QElapsedTimer sinceLastLine;
        sinceLastLine.start();
        while (!done()) {
            const qint64 got = reader.drain();
            readerDropped = readerDropped || got < 0;
            if (got > 0) {
                forwarded += got;
                sinceLastLine.start();
            } else if (got < 0 || sinceLastLine.elapsed() > 10000) {
                return false;
            }
            QTest::qWait(10);
        }
        return true;
    };
    EXPECT_TRUE(whileForwarding([&] { return log().contains("forward client does not read"); }))
        << floodSent / 1024 << " KiB sent, " << forwarded / 1024 << " KiB forwarded";
    EXPECT_TRUE(whileForwarding([&] { return floodDone && forwarded >= floodBytes; }))
        << floodSent / 1024 << " KiB sent, " << forwarded / 1024 << " KiB forwarded";
    EXPECT_FALSE(readerDropped);
    EXPECT_EQ(log().count("forward client does not read"), 1);
    EXPECT_LT(grownByAfterThePause(14 * MiB), 14 * MiB) << grownBy() / MiB << " MiB";
    qint64 drained = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (drained = stuck.drain()) < 0; }, 3000)) << "the connection is gone";
}

// Datagrams of 60 kB, far more than the window takes: the trace file gives way to a new
// one at its cap, memory stays bounded, and the unit's next line reaches the trace.
TEST_F(DebugServerFloodTest, ADatagramFloodKeepsTheTraceFilesWithinTheirCap)
{
    traceCap = MiB;
    startServer(false, true, false);
    DatagramFlood flood(udpPort, QByteArray(60000 - 2, 'd') + "\r\n");
    flood.setPace(2, 1000); // some 100 MB a second, far more than the window takes
    flood.start();
    // Until the trace has gone on in a new file; on a busy machine that takes longer.
    Watched seen = watch(1000);
    for (int more = 0; more < 20 && seen.rotated == 0; ++more) {
        const Watched next = watch(1000);
        seen = {qMax(seen.trace, next.trace), qMax(seen.rotated, next.rotated), qMax(seen.grown, next.grown)};
    }
    flood.stop();
    RecordProperty("datagrams", int(flood.sent()));
    RecordProperty("grown_kib", int(seen.grown / 1024));

    EXPECT_LE(seen.trace, traceCap);
    EXPECT_LE(seen.rotated, traceCap);
    EXPECT_GT(seen.rotated, 0) << "the trace went on in a new file";
    EXPECT_LT(seen.grown, 16 * MiB) << seen.grown / MiB << " MiB";
    QUdpSocket unit;
    ASSERT_GT(unit.writeDatagram("unit line\r\n", QHostAddress::LocalHost, udpPort), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return traced().contains(" unit line\r\n"); }, 10000));
}

// Short lines from one sender, tens of thousands a second (many times what the window shows),
// and now and then a line of the unit from another: every line of the unit reaches the trace.
TEST_F(DebugServerFloodTest, AUnitsLinesAreNotLostBehindAnotherSendersFlood)
{
    startServer(false, true, false);
    DatagramFlood flood(udpPort, QByteArray("flood line\r\n").repeated(4));
    flood.setPace(10, 2000);
    flood.start();
    QUdpSocket unit;
    ASSERT_TRUE(unit.bind(QHostAddress(loopbackAddress(2)), 0));
    const int lines = 20;
    for (int i = 0; i < lines; ++i) {
        QTest::qWait(100);
        const QByteArray line = QByteArrayLiteral("unit line ") + QByteArray::number(i) + "\r\n";
        ASSERT_GT(unit.writeDatagram(line, QHostAddress::LocalHost, udpPort), 0);
    }
    flood.stop();
    RecordProperty("flood_datagrams", int(flood.sent()));
    const auto arrived = [&] {
        const QByteArray text = traced();
        int count = 0;
        for (int i = 0; i < lines; ++i)
            count += text.contains(QByteArrayLiteral(" unit line ") + QByteArray::number(i) + "\r\n") ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return arrived() == lines; }, 10000)) << arrived() << " of " << lines;
    EXPECT_LT(grownBy(), 16 * MiB) << grownBy() / MiB << " MiB";
}

// More connections than the servers take: the further ones are closed at once, the unit's
// lines are traced meanwhile, and the ones taken are served.
TEST_F(DebugServerFloodTest, ConnectionsBeyondTheCapsAreClosedAtOnce)
{
    startServer(true, true, true);
    const auto flood = [](quint16 port, int count) {
        std::vector<std::unique_ptr<RawTcpClient>> peers;
        for (int i = 0; i < count; ++i)
            peers.push_back(std::make_unique<RawTcpClient>(port));
        return peers;
    };
    const auto open = [](std::vector<std::unique_ptr<RawTcpClient>> &peers) {
        int count = 0;
        for (auto &peer : peers)
            count += peer->connected() && peer->drain() >= 0 ? 1 : 0;
        return count;
    };
    auto cliPeers = flood(cliPort, VlkKlDbgSrvMwnd::maxCliClients + 48);
    auto forwardPeers = flood(forwardPort, VlkKlDbgSrvMwnd::maxForwardClients + 48);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return open(cliPeers) <= VlkKlDbgSrvMwnd::maxCliClients
                && open(forwardPeers) <= VlkKlDbgSrvMwnd::maxForwardClients;
        },
        5000))
        << open(cliPeers) << " CLI and " << open(forwardPeers) << " forward connections open";
    EXPECT_EQ(open(cliPeers), VlkKlDbgSrvMwnd::maxCliClients);
    EXPECT_EQ(open(forwardPeers), VlkKlDbgSrvMwnd::maxForwardClients);

    QUdpSocket unit;
    ASSERT_GT(unit.writeDatagram("unit line\r\n", QHostAddress::LocalHost, udpPort), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return traceHas(" unit line\r\n"); }, 5000));
    ASSERT_TRUE(cliPeers.front()->sendAll(QByteArray("cli line\r\n")));
    QByteArray forwarded;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return forwardPeers.front()->receive(&forwarded, 50) < 0 || forwarded.contains("cli line"); }, 5000));
    EXPECT_TRUE(forwarded.contains("cli line"));
}

TEST_F(DebugServerFloodTest, TheCliServerListensOnTheChosenAdapterOnly)
{
    startServer(true, false, false);
    EXPECT_TRUE(RawTcpClient(cliPort, "127.0.0.1").connected());
    EXPECT_FALSE(RawTcpClient(cliPort, "127.0.0.2").connected());
}

TEST_F(DebugServerFloodTest, AFirstStartWithoutPortsSaysWhyNothingListens)
{
    first.start(program(), QStringList());
    ASSERT_TRUE(waitForBanner());
    EXPECT_TRUE(waitForLog("No server listens: no CLI or UDP port is set.")) << log().toStdString();
}

} // namespace
