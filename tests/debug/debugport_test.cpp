// The units' debug port on the adapter's address is Tarn's while a unit of its own is
// selected: a process of another user can neither bind beside it nor take it in the moment
// a new selection (of the same unit or another) or an adapter change re-opens it, and no
// debug line of the unit reaches that process. One that held it first is said, and the
// port is Tarn's once it is let go.
#include "frame/tarnconfig.h"
#include "tests/debug/debugtestsupport.h"
#include "tests/support/logcapture.h"
#include "tests/support/otheruserclient.h"
#include "tests/support/otheruserport.h"

#include <QTcpServer>
#include <QUdpSocket>

namespace debugtest {
namespace {

class DebugPortTest : public DebugRelayTest
{
protected:
    void SetUp() override
    {
        DebugRelayTest::SetUp();
        if (HasFatalFailure())
            return;
        // A fixed port, as Tarn's own 10223: one free now.
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress(adapter.ip), 0));
        port = probe.localPort();
        probe.close();
        makeRelay();
    }
    void makeRelay()
    {
        relay.reset();
        relay = std::make_unique<DebugSockets>(session.get(), nullptr, DebugPorts{0, 0, port});
        relay->setFileOpener([](const QUrl &) { return false; });
    }
    quint16 port = 0;
};

TEST_F(DebugPortTest, AnotherUserCannotBindBesideTheDebugPort)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    selectUnit(QStringLiteral("KL1"));
    ASSERT_EQ(relay->debugDatagramPort(), port);
    const tarntest::OtherUserDatagrams beside = tarntest::bindBesideAsOtherUser(
        QHostAddress(adapter.ip), port, [&] { sendDebug("apn password secret\r\n"); }, 500);
    EXPECT_FALSE(beside.bound) << "another user's socket was bound beside the debug port";
    EXPECT_EQ(beside.received, 0);
    EXPECT_TRUE(waitFor([&] { return relay->traceLines.size() == 1; })) << "the line reaches Tarn";
}

TEST_F(DebugPortTest, AnotherUserNeverTakesTheDebugPortWhileTarnReopensIt)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    constexpr int reopens = 300;
    selectUnit(QStringLiteral("KL1"));
    ASSERT_EQ(relay->debugDatagramPort(), port);
    tarntest::OtherUserPortTaker taker;
    ASSERT_TRUE(taker.start(QHostAddress(adapter.ip), port, tarntest::OtherUserPortTaker::TakeWhenFree));
    int done = 0;
    for (; done < reopens && !taker.holds(); ++done) {
        selectUnit(done % 2 ? QStringLiteral("KL1") : QStringLiteral("KL2"));
        if (done % 3 == 0)
            relay->adapterChanged();
        spin(0);
    }
    sendDebug("apn password secret\r\n");
    EXPECT_TRUE(waitFor([&] { return relay->traceLines.size() == 1; })) << "the line reaches Tarn";
    const tarntest::OtherUserPortTaker::Result taken = taker.stop();
    EXPECT_EQ(done, reopens) << "taken after " << done << " selections";
    EXPECT_FALSE(taken.everBound) << "another user bound the debug port";
    EXPECT_EQ(taken.received, 0);
    EXPECT_EQ(relay->debugDatagramPort(), port);
}

// Held before Tarn opened it: the holder is said once, not at each try, and once it lets go
// the unit's lines reach Tarn without another selection.
TEST_F(DebugPortTest, ADebugPortHeldByAnotherUserIsSaidAndTakenOnceFree)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    TarnConfig::setTimerScale(0.05);
    relay.reset();
    tarntest::OtherUserPortTaker taker;
    ASSERT_TRUE(taker.start(QHostAddress(adapter.ip), port, tarntest::OtherUserPortTaker::Hold));
    tarntest::LogCapture log;
    makeRelay();
    selectUnit(QStringLiteral("KL1"));
    const QString holder = QStringLiteral("process %1 (").arg(taker.pid());
    EXPECT_TRUE(waitFor([&] { return log.contains(QtCriticalMsg, "of user nobody"); }))
        << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.contains(QString::number(port))) << "the port is named";
    EXPECT_TRUE(log.contains(holder)) << "the holder's process is named";
    spin(TarnConfig::scaledMs(3 * 2000) + 100); // a few tries
    EXPECT_EQ(log.count(QStringLiteral("of user nobody")), 1) << "said once per holder";
    EXPECT_EQ(log.count(QStringLiteral("could not")), 0) << "a line at each try beside the notice";
    EXPECT_EQ(relay->debugDatagramPort(), 0);

    taker.stop();
    EXPECT_TRUE(waitFor([&] { return relay->debugDatagramPort() == port; }, 10000)) << "taken without a restart";
    EXPECT_TRUE(log.contains("is free again"));
    sendDebug("line after the holder went\r\n");
    EXPECT_TRUE(waitFor([&] { return relay->traceLines.size() == 1; })) << "the line reaches Tarn";
}

// The command-line port the same: said once, and listened on once it is free.
TEST_F(DebugPortTest, AHeldCommandLinePortIsSaidAndTakenOnceFree)
{
    TarnConfig::setTimerScale(0.05);
    relay.reset();
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress(adapter.ip), 0));
    const quint16 cliPort = holder.serverPort();
    tarntest::LogCapture log;
    relay = std::make_unique<DebugSockets>(session.get(), nullptr, DebugPorts{0, cliPort, 0});
    const QString said = QStringLiteral("holds the command-line port %1 on %2").arg(cliPort).arg(adapter.ip);
    EXPECT_TRUE(log.contains(QtCriticalMsg, said)) << log.lines().join('\n').toStdString();
    spin(TarnConfig::scaledMs(3 * 2000) + 100);
    EXPECT_EQ(log.count(said), 1) << "said once per holder";
    EXPECT_EQ(log.count(QStringLiteral("could not")), 0) << "a line at each try beside the notice";
    EXPECT_EQ(relay->cliServerPort(), 0);

    holder.close();
    EXPECT_TRUE(waitFor([&] { return relay->cliServerPort() == cliPort; }, 10000)) << "taken without a restart";
    UnitCli cli;
    EXPECT_TRUE(cli.connect(adapter.ip, cliPort));
}

// Once no unit of Tarn's own is selected, the port is let go.
TEST_F(DebugPortTest, TheDebugPortGoesOnceNoUnitIsSelected)
{
    selectUnit(QStringLiteral("KL1"));
    ASSERT_EQ(relay->debugDatagramPort(), port);
    emit session->unitSelectionChanged(false);
    EXPECT_EQ(relay->debugDatagramPort(), 0);
    spin(50);
    QUdpSocket after;
    EXPECT_TRUE(after.bind(QHostAddress(adapter.ip), port)) << "the port is free again";
}

} // namespace
} // namespace debugtest
