// The units' debug port on the adapter's address is Tarn's while a unit of its own is
// selected: a process of another user can neither bind beside it nor take it in the moment
// a new selection (of the same unit or another) or an adapter change re-opens it, and no
// debug line of the unit reaches that process.
#include "tests/debug/debugtestsupport.h"
#include "tests/support/otheruserclient.h"
#include "tests/support/otheruserport.h"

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
