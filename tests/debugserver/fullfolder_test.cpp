// The program with its log folder full: lines it cannot keep are lost whole and said, and
// every line is still forwarded. The folder is a small file system of the program's own,
// mounted in a private mount namespace (so the test needs root and `unshare --mount`).
#include "tests/debugserver/serverprocesstest.h"
#include "tests/support/smallfilesystem.h"
#include "tests/support/logwait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>


namespace {

const QRegularExpression traceLine(QStringLiteral("\\A\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d (.*)\\r\\z"));
const QRegularExpression logLine(QStringLiteral("\\A\\[\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] .*\\r\\z"));
const QRegularExpression traceLossNotice(
    QStringLiteral("\\A\\*\\*\\* VlkKlDebugServer: (\\d+) lines lost here: .+ \\*\\*\\*\\z"));

class DebugServerFullFolderTest : public DebugServerProcessTest
{
protected:
    void SetUp() override
    {
        DebugServerProcessTest::SetUp();
        if (IsSkipped())
            return;
        QDir().mkpath(dataDir());
        if (!tarntest::canMountSmallFileSystem(dataDir()))
            GTEST_SKIP() << "no private mount namespace here (root and unshare --mount are needed)";
    }

    // The program on a 1 MiB file system of its own at its application-data folder, with a
    // UDP listener and a forward server on loopback.
    void startServer()
    {
        chooseLoopbackAdapter();
        udpPort = freeUdpPort();
        forwardPort = freeTcpPort();
        store("SetCliTcpListenPort", 0);
        store("SetDbgUdpListenPort", udpPort);
        store("SetDbgTcpForwardListenPort", forwardPort);
        QProcessEnvironment env = first.processEnvironment();
        env.insert("TARN_TIMER_SCALE", "0.1");
        first.setProcessEnvironment(env);
        first.start("unshare", tarntest::onSmallFileSystem(dataDir(), program()));
        ASSERT_TRUE(first.waitForStarted());
        // Its files as the program sees them, in its own mount namespace.
        ownDataDir = QStringLiteral("/proc/%1/root%2").arg(first.processId()).arg(dataDir());
        logPath = ownDataDir + "/Debug_Server_log.txt";
        ASSERT_TRUE(waitForBanner());
        ASSERT_TRUE(waitForLog(QStringLiteral("port= %1").arg(udpPort))) << log().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(traceFile()); }, 5000));
    }
    QString traceFile() const { return QStringLiteral("%1/KL-UDP-DbgSrv_%2_log.txt").arg(ownDataDir).arg(udpPort); }
    QByteArray traced() const
    {
        QFile file(traceFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // One line a datagram, "<name>-<n>" from n = first on, sent no faster than they are
    // forwarded: the program drops what a sender floods it with.
    void sendLines(const QString &name, int count, int first = 0)
    {
        QUdpSocket socket;
        for (int n = first; n < first + count; ++n) {
            const QByteArray line = QStringLiteral("%1-%2\r\n").arg(name).arg(n, 4, 10, QLatin1Char('0')).toUtf8();
            ASSERT_EQ(socket.writeDatagram(line, QHostAddress::LocalHost, udpPort), line.size());
            if (n % 20 == 19 || n == first + count - 1)
                receiveUntil(" " + line);
        }
    }
    // Receives forwarded lines until `last` has come.
    void receiveUntil(const QByteArray &last)
    {
        QElapsedTimer clock;
        clock.start();
        while (!forwarded.contains(last) && clock.elapsed() < 20000)
            forwarder->receive(&forwarded, 100);
        ASSERT_TRUE(forwarded.contains(last)) << forwarded.right(2000).toStdString();
    }
    // The forwarded lines of the unit whose text begins with name.
    int forwardedLines(const QString &name) const
    {
        const QRegularExpression line(QStringLiteral(" %1-\\d{4}\\r\\n").arg(name));
        return int(QString::fromUtf8(forwarded).count(line));
    }

    quint16 udpPort = 0, forwardPort = 0;
    QString ownDataDir;
    std::unique_ptr<RawTcpClient> forwarder;
    QByteArray forwarded;
};

TEST_F(DebugServerFullFolderTest, LinesItCannotKeepAreLostWholeAndSaid)
{
    startServer();
    forwarder = std::make_unique<RawTcpClient>(forwardPort);
    ASSERT_TRUE(forwarder->connected());
    ASSERT_TRUE(waitForLog("client IP:")) << log().toStdString();
    sendLines("warm", 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return traced().contains("warm-0004\r\n"); }, 5000));

    ASSERT_TRUE(tarntest::fillFileSystem(ownDataDir));
    // Log lines too, while the folder is full: a client comes and goes, again and again. The
    // lines sent while it is there come back forwarded once the server has taken it: one it
    // had not taken before it went would be refused, and told of only in a count.
    for (int n = 0; n < 50; ++n) {
        RawTcpClient passing(forwardPort);
        sendLines("line", 40, 40 * n);
    }
    ASSERT_TRUE(tarntest::makeRoom(ownDataDir));
    sendLines("after", 50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return traced().contains("after-0049\r\n"); }, 5000));
    EXPECT_TRUE(waitForLog("trace lines lost"));

    // Every line of the trace is whole: a lost line is lost whole, and one notice counts them.
    int kept = 0, lost = -1, notices = 0;
    QStringList traceLines = QString::fromUtf8(traced()).split('\n');
    EXPECT_TRUE(traceLines.takeLast().isEmpty());
    for (const QString &line : traceLines) {
        const QRegularExpressionMatch stamped = traceLine.match(line);
        EXPECT_TRUE(stamped.hasMatch()) << "torn trace line: " << line.toStdString();
        if (!stamped.hasMatch())
            continue;
        const QString text = stamped.captured(1);
        const QRegularExpressionMatch notice = traceLossNotice.match(text);
        if (notice.hasMatch()) {
            ++notices;
            lost = notice.captured(1).toInt();
        } else if (text.startsWith("line-")) {
            ++kept;
        } else {
            EXPECT_TRUE(QRegularExpression("\\A(warm|after)-\\d{4}\\z").match(text).hasMatch()) << text.toStdString();
        }
    }
    EXPECT_EQ(notices, 1) << "the loss is not said in the trace";
    EXPECT_EQ(kept + lost, 2000) << "kept " << kept << ", said lost " << lost;
    EXPECT_EQ(QString::fromUtf8(traced()).count(QRegularExpression("after-\\d{4}\\r\\n")), 50);

    // The log says it too, and none of its own lines is torn.
    tarntest::fileOnceItHolds(
        logPath,
        {QString("trace lines lost while the trace file could not be written: %1").arg(lost).toUtf8(), "log lines lost"},
        5000);
    // The server may be writing its next line.
    const QString text = QString::fromUtf8(tarntest::readUntilItEndsWhole([&] { return log().toUtf8(); }, 5000));
    EXPECT_TRUE(text.contains(QString("trace lines lost while the trace file could not be written: %1").arg(lost)))
        << text.toStdString();
    EXPECT_TRUE(text.contains("log lines lost")) << text.toStdString();
    QStringList logLines = text.split('\n');
    EXPECT_TRUE(logLines.takeLast().isEmpty());
    for (const QString &line : logLines)
        EXPECT_TRUE(logLine.match(line).hasMatch()) << "torn log line: " << line.toStdString();

    // Every line was forwarded, and the window (whose lines are forwarded) said the loss.
    EXPECT_EQ(forwardedLines("line"), 2000);
    EXPECT_EQ(forwardedLines("after"), 50);
    EXPECT_TRUE(forwarded.contains("Error! cannot write trace file, its lines are lost until it can:"));
    EXPECT_TRUE(forwarded.contains("trace lines lost while the trace file could not be written:"));
    EXPECT_TRUE(forwarded.contains("log lines lost"));
}

} // namespace
