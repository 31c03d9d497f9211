// The program beside processes of another local user: one that holds the UDP debug port
// before the server starts, and connect loops against the forward port.
#include "tests/debugserver/serverprocesstest.h"
#include "tests/support/forgedname.h"
#include "tests/support/otheruserclient.h"
#include "tests/support/logwait.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

class OutsideClientsProgramTest : public DebugServerProcessTest
{
protected:
    void SetUp() override
    {
        DebugServerProcessTest::SetUp();
        const QString unavailable = tarntest::otherUserUnavailable();
        if (!unavailable.isEmpty())
            GTEST_SKIP() << unavailable.toStdString();
    }

    qint64 logSize() const { return QFileInfo(logPath).size(); }
};

// The holder is said where the user looks, and the port is taken once it is free, without
// a restart.
TEST_F(OutsideClientsProgramTest, AUdpPortAnotherUserHoldsIsSaidAndTakenOnceFree)
{
    chooseLoopbackAdapter();
    const quint16 port = freeUdpPort();
    tarntest::OtherUserUdpHold holder(QHostAddress(QHostAddress::LocalHost), port);
    ASSERT_TRUE(holder.bound());
    first.start(program(), {"-udp_listen_port", QString::number(port)});
    ASSERT_TRUE(waitForLog("the port is held by", 30000)) << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("port= %1: the port is held by").arg(port))) << log().toStdString();
    EXPECT_TRUE(log().contains("of user nobody")) << log().toStdString();

    holder.release();
    QUdpSocket unit;
    const QString trace = QStringLiteral("%1/KL-UDP-DbgSrv_%2_log.txt").arg(dataDir()).arg(port);
    const bool received = QTest::qWaitFor(
        [&] {
            unit.writeDatagram("after the holder left\r\n", QHostAddress(QHostAddress::LocalHost), port);
            QTest::qWait(100);
            QFile file(trace);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("after the holder left");
        },
        60000);
    EXPECT_TRUE(received) << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("UDP debug port %1 is free again").arg(port))) << log().toStdString();
}

// A holder whose name holds a line break: the name is written escaped, within the one line
// of its message, on the terminal and in the log.
TEST_F(OutsideClientsProgramTest, AHoldersNameWithALineBreakStaysInItsLine)
{
    chooseLoopbackAdapter();
    const quint16 port = freeUdpPort();
    tarntest::OtherUserUdpHold holder(QHostAddress(QHostAddress::LocalHost), port, tarntest::forgedProcessName);
    ASSERT_TRUE(holder.bound());
    first.setProcessChannelMode(QProcess::SeparateChannels);
    first.start(program(), {"-udp_listen_port", QString::number(port)});
    QByteArray terminal;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (terminal += first.readAllStandardError()).contains("held by"); }, 30000))
        << terminal.toStdString();
    for (const QByteArray &text : {terminal, log().toUtf8()}) {
        EXPECT_TRUE(text.contains("(" + tarntest::forgedNameEscaped + ")")) << text.toStdString();
        const QStringList begun = tarntest::linesBegunByForgedName(text);
        EXPECT_TRUE(begun.isEmpty()) << begun.join(QLatin1Char('\n')).toStdString();
    }
}

// Every refusal costs the log at most a bounded rate, and none reaches the owner's client.
TEST_F(OutsideClientsProgramTest, ConnectLoopsAgainstTheForwardPortKeepTheLogSmallAndReachNoClient)
{
    const quint16 forward = freeTcpPort();
    first.start(program(), {"-udp_listen_port", QString::number(freeUdpPort()), "-tcp_dbg_forward_listen_port",
                            QString::number(forward)});
    ASSERT_TRUE(waitForLog("DBG forward server start listen on port:", 10000)) << log().toStdString();
    QTcpSocket owner;
    owner.connectToHost(QHostAddress(QHostAddress::LocalHost), forward);
    ASSERT_TRUE(owner.waitForConnected(3000));
    ASSERT_TRUE(waitForLog("client IP:"));
    const qint64 before = logSize();

    const qint64 made = tarntest::connectLoopsAsOtherUser(QHostAddress(QHostAddress::LocalHost), forward, 8, 4000);

    const qint64 grown = logSize() - before;
    ASSERT_GE(made, 150) << "too few connections to tell a bound";
    // A line for each would be as many lines, of above 100 bytes each; the bound is a few
    // lines in each 10 s.
    // The server logs a refusal once it has closed the connection: the line may be on its way.
    const QString text = QString::fromUtf8(tarntest::fileOnceItHolds(logPath, {"Refused dbg forward client"}, 5000));
    EXPECT_LT(text.count("Refused dbg forward client"), 40) << made << " connections";
    EXPECT_LT(grown, 64 * 1024) << made << " connections";
    EXPECT_TRUE(text.contains("============= START Debug Server ===============")) << "the start line was pushed out";
    EXPECT_TRUE(text.contains("Refused dbg forward client")) << "the first refusals are logged in full";
    QTest::qWait(200);
    const QByteArray streamed = owner.readAll();
    EXPECT_FALSE(streamed.contains("efused")) << streamed.left(300).toStdString();
}

} // namespace
