// Sending: the hold-back of a packet sent while an earlier one waits for its answer, the
// concatenation of held-back packets, and the response check after every send.
#include "klnbptestsupport.h"

#include "frame/tarnconfig.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace {

// With the timers at a fifth, the hold-back is 300 ms.
constexpr double timerScale = 0.2;
// 1500 ms at full scale times 0.2. It is not computed from timerScale, so change both together.
constexpr int holdBackMs = 300;

// The unit is kept silent, so a wait set by a send lasts until a test clears it, switches the unit
// to answering or opens new sockets. That makes the hold-back predictable.
class SendingTest : public KlnBpTest
{
protected:
    void SetUp() override
    {
        KlnBpTest::SetUp();
        // A fatal failure in the base SetUp() returns only from that function, so it has to be
        // checked here before its objects are used.
        if (HasFatalFailure())
            return;
        // Set before the endpoint exists, so that none of its timers can start at full length.
        TarnConfig::setTimerScale(timerScale);
        ASSERT_TRUE(startUnit());
        ASSERT_TRUE(unit.command("mode silent"));
        createEndpoint();
        ASSERT_TRUE(endpoint->socketsOk);
        endpoint->unitAddress = QHostAddress(unitAddress);
    }

    // The result tells what became of the packet: its size when it was sent at once, 0 when it was
    // held back, -1 when it was refused. The buffer dies on return, so a held-back packet has to
    // live on in the endpoint's delayedMsg.
    int send(QByteArray packet, bool broadcast = false)
    {
        return endpoint->sendMessage(reinterpret_cast<uint8_t *>(packet.data()), packet.size(), broadcast);
    }
};

TEST_F(SendingTest, SecondPacketWithoutAnswerGoesOutAfterTheHoldBack)
{
    const QByteArray first = getSettingsRequest(unitAddress, GET_FIXED);
    const QByteArray second = getSettingsRequest(unitAddress, GET_SYSTEM);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(send(first), first.size());
    EXPECT_TRUE(endpoint->waitAck);
    EXPECT_EQ(send(second), 0);
    EXPECT_EQ(endpoint->delayedMsg, second);

    ASSERT_TRUE(unit.waitForFrame(TP_SETTINGS, GET_FIXED, 5000));
    // Only the first packet is out at this point; the second is still waiting for the hold-back to
    // end.
    EXPECT_EQ(unit.countFrames(TP_SETTINGS), 1);
    SimUnitProcess::Frame late;
    ASSERT_TRUE(unit.waitForFrame(TP_SETTINGS, GET_SYSTEM, 5000, &late));
    // At least 280 ms: the 300 ms hold-back less 20 ms for timer inaccuracy.
    EXPECT_GE(clock.elapsed(), holdBackMs - 20);
    EXPECT_EQ(late.bytes, second);
    // Different datagram numbers show that the second packet travelled alone and was not joined to
    // the first.
    EXPECT_NE(late.datagram, unit.frames().first().datagram);
    EXPECT_TRUE(endpoint->delayedMsg.isEmpty());
}

// A packet held back behind an unanswered one (a restart after a programming whose last
// answer was lost) still reaches the unit when the endpoint goes within the hold-back (the
// program ends); it is never dropped without a word.
TEST_F(SendingTest, AHeldBackPacketStillLeavesWhenTheEndpointGoes)
{
    const QByteArray first = getSettingsRequest(unitAddress, GET_FIXED);
    const QByteArray held = getSettingsRequest(unitAddress, GET_GSM);
    ASSERT_EQ(send(first), first.size());
    ASSERT_EQ(send(held), 0);
    // Deleted while the hold-back is still running, so its timer can no longer send the packet and
    // the endpoint has to do so as it goes.
    delete endpoint;
    // Cleared so that nothing later in the fixture reaches the deleted object.
    endpoint = nullptr;
    SimUnitProcess::Frame frame;
    ASSERT_TRUE(unit.waitForFrame(TP_SETTINGS, GET_GSM, 5000, &frame)) << "the held-back packet was lost";
    EXPECT_EQ(frame.bytes, held);
}

TEST_F(SendingTest, PacketsHeldBackTogetherTravelInOneDatagramToTheLastOnesDestination)
{
    QUdpSocket broadcastCatcher;
    ASSERT_TRUE(broadcastCatcher.bind(QHostAddress(catcherAddress), KLCP_SEND_PORT));
    // Broadcasts now go to the catcher instead of the unit. The endpoint already exists, so the
    // test relies on this address being looked up when sending and not kept from its creation.
    TarnConfig::setBroadcastAddress(catcherAddress);

    const QByteArray first = getSettingsRequest(unitAddress, GET_FIXED);
    const QByteArray second = getSettingsRequest(unitAddress, GET_SYSTEM);
    const QByteArray third = getSettingsRequest(unitAddress, GET_GSM);
    EXPECT_EQ(send(first), first.size());
    EXPECT_EQ(send(second), 0);
    EXPECT_EQ(send(third, true), 0);
    // The second packet was a unicast, the third a broadcast; the flag follows the latest one and
    // decides for both.
    EXPECT_TRUE(endpoint->delayedMsgBroadcast);

    ASSERT_TRUE(SimUnitProcess::waitFor([&] { return broadcastCatcher.hasPendingDatagrams(); }, 5000));
    // One datagram holds both packets in the order they were sent, the unicast one included.
    EXPECT_EQ(broadcastCatcher.receiveDatagram().data(), second + third);
    // The third call's own hold-back finds nothing left to send.
    SimUnitProcess::waitFor([] { return false; }, 2 * holdBackMs);
    EXPECT_FALSE(broadcastCatcher.hasPendingDatagrams());
    // The unit saw just the first packet, so the second did not also go out by its original
    // unicast route.
    EXPECT_EQ(unit.countFrames(TP_SETTINGS), 1);
}

TEST_F(SendingTest, AHeldBackPacketGoesWhereItWasAddressedEvenAfterTheUnitChanged)
{
    QUdpSocket otherUnit;
    // Bound before anything is sent, so a packet going to the newly selected unit by mistake would
    // be caught.
    ASSERT_TRUE(otherUnit.bind(QHostAddress(catcherAddress), KLCP_SEND_PORT));
    const QByteArray first = getSettingsRequest(unitAddress, GET_FIXED);
    const QByteArray second = getSettingsRequest(unitAddress, GET_SYSTEM);
    send(first);
    EXPECT_EQ(send(second), 0);
    // Changed during the hold-back: the destination has to be fixed when sendMessage() is called,
    // not when the timer fires.
    endpoint->unitAddress = QHostAddress(catcherAddress);

    ASSERT_TRUE(unit.waitForFrame(TP_SETTINGS, GET_SYSTEM, 5000));
    SimUnitProcess::waitFor([] { return false; }, 200);
    EXPECT_FALSE(otherUnit.hasPendingDatagrams());
}

TEST_F(SendingTest, HeldBackPacketsReachTheUnitAsSeparateFrames)
{
    const QByteArray first = getSettingsRequest(unitAddress, GET_FIXED);
    const QByteArray second = getSettingsRequest(unitAddress, GET_SYSTEM);
    const QByteArray third = getSettingsRequest(unitAddress, GET_GSM);
    send(first);
    send(second);
    send(third);
    ASSERT_TRUE(unit.waitForFrame(TP_SETTINGS, GET_GSM, 5000));
    const QList<SimUnitProcess::Frame> frames = unit.frames();
    ASSERT_EQ(frames.size(), 3);
    // Frames 1 and 2 share a datagram because both were held back behind frame 0, yet the unit
    // still tells them apart as two packets.
    EXPECT_EQ(frames[1].datagram, frames[2].datagram);
    EXPECT_NE(frames[0].datagram, frames[1].datagram);
}

TEST_F(SendingTest, SubtypeThreeLeavesNoWaitSoTheNextPacketGoesAtOnce)
{
    const QByteArray ethernet = getSettingsRequest(unitAddress, GET_ETHERNET);
    // The rule hangs on the number in byte 7, so this stops the test if GET_ETHERNET ever gets
    // another value.
    ASSERT_EQ(uint8_t(ethernet.at(7)), 3);
    EXPECT_EQ(send(ethernet), ethernet.size());
    EXPECT_FALSE(endpoint->waitAck);
    const QByteArray next = getSettingsRequest(unitAddress, GET_SYSTEM);
    // The full size instead of 0 shows that the packet was not held back.
    EXPECT_EQ(send(next), next.size());
    ASSERT_TRUE(unit.waitForFrame(TP_SETTINGS, GET_SYSTEM, 5000));
    EXPECT_EQ(unit.countFrames(TP_SETTINGS), 2);
}

TEST_F(SendingTest, AnAnswerLetsTheNextPacketGoAtOnce)
{
    // Replaces the silent mode set in SetUp(), as this test needs a real answer to end the wait.
    ASSERT_TRUE(unit.command("mode normal"));
    EXPECT_GT(send(getSettingsRequest(unitAddress, GET_SYSTEM)), 0);
    ASSERT_TRUE(waitForSettings(1));
    EXPECT_FALSE(endpoint->waitAck);
    const QByteArray next = getSettingsRequest(unitAddress, GET_FIXED);
    EXPECT_EQ(send(next), next.size());
}

// New sockets (the unit list's check makes them) abandon the wait for the answer, not the
// packet held back behind it: it goes out at once on the new socket, and only once.
TEST_F(SendingTest, ReinitialisingSendsTheHeldBackPacketAtOnceAndOnlyOnce)
{
    send(getSettingsRequest(unitAddress, GET_FIXED));
    const QByteArray held = getSettingsRequest(unitAddress, GET_SYSTEM);
    send(held);
    ASSERT_TRUE(unit.waitForFrame(TP_SETTINGS, GET_FIXED, 5000));
    EXPECT_TRUE(endpoint->initialiseSockets());
    // Checked without running the event loop, so the packet must have left within
    // initialiseSockets() itself.
    EXPECT_TRUE(endpoint->delayedMsg.isEmpty());
    SimUnitProcess::Frame frame;
    ASSERT_TRUE(unit.waitForFrame(TP_SETTINGS, GET_SYSTEM, 5000, &frame)) << "the held-back packet was lost";
    EXPECT_EQ(frame.bytes, held);
    SimUnitProcess::waitFor([] { return false; }, 2 * holdBackMs); // past the hold-back's own send
    // The first request and the held one; a third frame would mean that the old hold-back had sent
    // it again.
    EXPECT_EQ(unit.countFrames(TP_SETTINGS), 2);
}

TEST_F(SendingTest, EverySendIsFollowedByAResponseCheck)
{
    mainWindow->responseTimeout = 1000; // 200 ms at this scale
    LogCapture log;
    send(getSettingsRequest(unitAddress, GET_FIXED));
    // Ends the wait by hand so that the second packet is really sent; held back, it would start
    // its time-out later.
    endpoint->waitAck = false;
    send(getSettingsRequest(unitAddress, GET_SYSTEM));
    EXPECT_TRUE(SimUnitProcess::waitFor([&] { return log.count("pendingData=") >= 2; }, 5000));
    // One check per send, no more.
    SimUnitProcess::waitFor([] { return false; }, 400);
    // The 400 ms before this are twice the time-out, long enough for a surplus check to appear in
    // the log.
    EXPECT_EQ(log.count("pendingData="), 2);
}

TEST_F(SendingTest, ResponseChecksFollowTheirSendsInTheOrderOfTheirTimeOuts)
{
    mainWindow->responseTimeout = 2000; // 400 ms at this scale
    LogCapture log;
    QElapsedTimer clock;
    clock.start();
    send(getSettingsRequest(unitAddress, GET_FIXED));
    endpoint->waitAck = false;
    // The second send must take the new value while the first keeps its 400 ms, so each check has
    // its own due time.
    mainWindow->responseTimeout = 500; // 100 ms: due before the first
    send(getSettingsRequest(unitAddress, GET_SYSTEM));
    ASSERT_TRUE(SimUnitProcess::waitFor([&] { return log.count("pendingData=") >= 1; }, 5000));
    // Under 350 ms the check can only belong to the second send, as the first is not due before
    // 400 ms.
    EXPECT_LT(clock.elapsed(), 350);
    ASSERT_TRUE(SimUnitProcess::waitFor([&] { return log.count("pendingData=") >= 2; }, 5000));
    // The first send's check still comes at its own time, 400 ms less 20 ms of tolerance, neither
    // replaced nor brought forward by the shorter one.
    EXPECT_GE(clock.elapsed(), 380);
}

TEST_F(SendingTest, IncompletePacketsAreRefused)
{
    // The length field says 4 and matches the real size, so the packet is refused for being too
    // short and not for a mismatch.
    uint8_t shortPacket[4] = {0, 4, 0, 0};
    EXPECT_EQ(endpoint->sendMessage(shortPacket, 4, false), -1);
    EXPECT_EQ(endpoint->sendMessage(nullptr, 9, false), -1);
    // A refused packet must not set the wait, or the next valid one would be held back for an
    // answer that cannot come.
    EXPECT_FALSE(endpoint->waitAck);
}

TEST_F(SendingTest, UnicastWithoutASelectedUnitSendsNothing)
{
    endpoint->unitAddress = QHostAddress();
    LogCapture log;
    QByteArray packet = getSettingsRequest(unitAddress, GET_FIXED);
    EXPECT_EQ(send(packet), -1);
    EXPECT_TRUE(log.contains("no destination address"));
}

} // namespace

namespace {

// Uses the base fixture because SendingTest starts the unit in SetUp(), before this test could
// switch scrambling on.
TEST_F(KlnBpTest, ScrambledPacketsHeldBackTogetherAreEachUnscrambledByTheUnit)
{
    klcpSetEncrypt(1);
    TarnConfig::setTimerScale(timerScale);
    ASSERT_TRUE(startUnit());
    ASSERT_TRUE(unit.command("mode silent"));
    createEndpoint();
    endpoint->unitAddress = QHostAddress(unitAddress);
    for (uint8_t kind : {uint8_t(GET_FIXED), uint8_t(GET_SYSTEM), uint8_t(GET_GSM)}) {
        // Each request is scrambled on its own while it is built, so the joined datagram holds two
        // separately scrambled packets and not one scrambled block.
        QByteArray request = getSettingsRequest(unitAddress, kind);
        endpoint->sendMessage(reinterpret_cast<uint8_t *>(request.data()), request.size(), false);
    }
    ASSERT_TRUE(unit.waitForFrame(TP_SETTINGS, GET_GSM, 5000));
    const QList<SimUnitProcess::Frame> frames = unit.frames();
    ASSERT_EQ(frames.size(), 3);
    // The subtype can be read only if the unit found where the first packet ends and unscrambled
    // each part separately.
    EXPECT_EQ(frames[1].subtype, GET_SYSTEM);
    EXPECT_EQ(frames[1].datagram, frames[2].datagram);
}

} // namespace
