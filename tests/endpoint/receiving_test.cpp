// Receiving from the simulated unit: validation of damaged, short and wrongly scrambled
// datagrams, the destination-field filter, the sender check of a session, and the
// scenarios of a unit that answers late, with a NACK or unasked.
#include "klnbptestsupport.h"

#include "frame/tarnconfig.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"

#include <QElapsedTimer>
#include <QThread>
#include <QUdpSocket>

#include <functional>

namespace {

// Tests run against a simulated unit in its own process, so each step that depends on it is waited
// for rather than assumed. startSession() must come first, because the other helpers use the
// endpoint and the unit it sets up.
class ReceivingTest : public KlnBpTest
{
protected:
    // Has to stay void, because the ASSERT_ macros return without a value.
    void startSession(const QStringList &options = {})
    {
        ASSERT_TRUE(startUnit(options)) << unit.lastError().toStdString();
        createEndpoint();
        ASSERT_TRUE(endpoint->socketsOk);
        // Selecting the unit also switches on the sender check: from here on a packet from another
        // address is dropped, while a null address lets any sender through.
        endpoint->unitAddress = QHostAddress(unitAddress);
        // Unasked packets of the unit go to this tool.
        ASSERT_TRUE(unit.command("tool " + toolAddress));
    }
    // Takes the packet by value because sendMessage() wants a writable buffer; data() then
    // detaches this copy and leaves the caller's bytes alone. The false asks for a unicast to
    // unitAddress.
    int send(QByteArray packet)
    {
        return endpoint->sendMessage(reinterpret_cast<uint8_t *>(packet.data()), packet.size(), false);
    }
    // Every datagram clears waitAck: waiting for that tells that one has been handled.
    bool waitForDatagram(int timeoutMs = 5000)
    {
        // Needs waitAck to be true beforehand, set by a send or by hand; if it is already false
        // this returns at once and proves nothing.
        return SimUnitProcess::waitFor([this] { return !endpoint->waitAck; }, timeoutMs);
    }
    // The bytes go out exactly as given, damaged or not. They travel as hex because the unit takes
    // its commands as text.
    bool unitSends(const QByteArray &bytes)
    {
        return unit.command(QStringLiteral("send %1").arg(QString::fromLatin1(bytes.toHex())));
    }
};

struct DatagramCase
{
    // Also becomes part of the test's name, for which GoogleTest accepts letters, digits and
    // underscores, without repeats.
    const char *name;
    // The flag the endpoint receives under, not whether the packet is scrambled: the last two
    // cases set the two against each other.
    bool scramblingOn;
    // A function rather than finished bytes, because the table is built before the fixture has
    // given the tool its address.
    std::function<QByteArray(const QString &tool)> make;
    bool dispatched;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of DatagramCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const DatagramCase &c, std::ostream *os)
{
    *os << c.name;
}

class DatagramValidationTest : public ReceivingTest, public ::testing::WithParamInterface<DatagramCase>
{
};

// Scrambles the whole packet, length field and checksum included, so the checksum inside still
// belongs to the plain bytes.
QByteArray scrambled(QByteArray bytes)
{
    klcpScramble(reinterpret_cast<uint8_t *>(bytes.data()), size_t(bytes.size()), klcpGetScrambleSeed());
    return bytes;
}

// The packet builder scrambles by itself while the flag is on. The flag is therefore off during
// the build and then put back, so that the case's own setting still holds when the endpoint
// receives.
QByteArray plainResponse(const QString &tool)
{
    const uint8_t flag = klcpGetEncrypt();
    klcpSetEncrypt(0);
    const QByteArray packet = responsePacket(tool, RESP_ACK);
    klcpSetEncrypt(flag);
    return packet;
}

TEST_P(DatagramValidationTest, OnlyValidPacketsAreDispatchedAndEveryDatagramClearsTheWait)
{
    const DatagramCase &c = GetParam();
    klcpSetEncrypt(c.scramblingOn ? 1 : 0);
    startSession();
    LogCapture log;
    // Nothing has been sent, so the wait is set by hand; otherwise waitForDatagram() would return
    // before the datagram arrives.
    endpoint->waitAck = true;
    ASSERT_TRUE(unitSends(c.make(toolAddress)));
    ASSERT_TRUE(waitForDatagram());
    // Let a dispatch that should not happen show itself.
    SimUnitProcess::waitFor([] { return false; }, 50);
    EXPECT_EQ(dispatched.responses.size(), c.dispatched ? 1 : 0);
    // A refusal has to be logged and an accepted packet must not be, so one column of the table
    // settles both checks.
    EXPECT_EQ(log.contains("Package invalid"), !c.dispatched);
    if (c.dispatched) {
        EXPECT_EQ(klcpGetResponseCode(reinterpret_cast<const uint8_t *>(dispatched.responses.first().constData())),
                  RESP_ACK);
    }
}

// Writes the length high byte first, for example 400 as 0x01 0x90, then recomputes the last byte
// over all bytes before it. The checksum at the datagram's end thus fits the changed field, and
// the case turns on the length rather than on a stale sum.
QByteArray withLengthField(QByteArray packet, int length)
{
    packet[0] = char(length >> 8);
    packet[1] = char(length & 0xFF);
    packet[packet.size() - 1] = char(klcpChecksum(reinterpret_cast<const uint8_t *>(packet.constData()),
                                                  size_t(packet.size() - 1)));
    return packet;
}

// The padding keeps the length cases apart. A response has at least nine bytes, as WrongChecksum
// reads index 8, so 391 zeros make a datagram of 400 or more: its field of 400 breaks the upper
// limit without pointing past the end. With three zeros the field of 20 is meant to do just that.
const DatagramCase datagramCases[] = {
    {"Empty", false, [](const QString &) { return QByteArray(); }, false},
    {"EightBytes", false, [](const QString &tool) { return plainResponse(tool).left(8); }, false},
    {"EightBytesScrambling", true, [](const QString &tool) { return plainResponse(tool).left(8); }, false},
    {"LengthFieldBeyondTheDatagram", false,
     [](const QString &tool) { return withLengthField(plainResponse(tool) + QByteArray(3, '\0'), 20); }, false},
    {"LengthFieldBelowNine", false, [](const QString &tool) { return withLengthField(plainResponse(tool), 8); },
     false},
    {"LengthFieldAbove384", false,
     [](const QString &tool) { return withLengthField(plainResponse(tool) + QByteArray(391, '\0'), 400); }, false},
    {"WrongChecksum", false,
     [](const QString &tool) {
         QByteArray packet = plainResponse(tool);
         // Adding one changes the byte whatever it holds, since 0xFF wraps to 0x00, and leaves the
         // length field intact.
         packet[8] = char(packet.at(8) + 1);
         return packet;
     },
     false},
    {"Plain", false, [](const QString &tool) { return plainResponse(tool); }, true},
    {"Scrambled", true, [](const QString &tool) { return scrambled(plainResponse(tool)); }, true},
    {"ScrambledWhileScramblingIsOff", false, [](const QString &tool) { return scrambled(plainResponse(tool)); },
     false},
    {"PlainWhileScramblingIsOn", true, [](const QString &tool) { return plainResponse(tool); }, false},
};

INSTANTIATE_TEST_SUITE_P(Datagrams, DatagramValidationTest, ::testing::ValuesIn(datagramCases),
                         [](const ::testing::TestParamInfo<DatagramCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(ReceivingTest, AnswerForAnotherToolIsDroppedSilently)
{
    startSession();
    ASSERT_TRUE(unit.command("mode wrongdest"));
    LogCapture log;
    send(getSettingsRequest(unitAddress, GET_SYSTEM));
    // The wait is cleared even for a packet that is then dropped, so the second request below goes
    // out at once instead of being held back.
    ASSERT_TRUE(waitForDatagram());
    EXPECT_TRUE(dispatched.settings.isEmpty());
    EXPECT_FALSE(log.contains("Package invalid"));
    EXPECT_TRUE(log.contains("msgIp="));

    ASSERT_TRUE(unit.command("mode normal"));
    send(getSettingsRequest(unitAddress, GET_SYSTEM));
    // The same request now succeeds, which ties the earlier drop to the destination field and not
    // to a broken connection.
    EXPECT_TRUE(waitForSettings(1));
}

TEST_F(ReceivingTest, PacketFromAForeignAddressDuringASessionIsDropped)
{
    startSession();
    ASSERT_TRUE(unit.command("mode foreign"));
    LogCapture log;
    send(getSettingsRequest(unitAddress, GET_SYSTEM));
    ASSERT_TRUE(waitForDatagram());
    EXPECT_TRUE(dispatched.settings.isEmpty());
    EXPECT_TRUE(log.contains("dropped"));

    // The same answer from the unit itself is taken.
    ASSERT_TRUE(unit.command(
        QStringLiteral("sendfrom %1 %2").arg(foreignAddress, QString::fromLatin1(responsePacket(toolAddress, 1).toHex()))));
    ASSERT_TRUE(unitSends(responsePacket(toolAddress, RESP_ACK)));
    ASSERT_TRUE(waitForResponses(1));
    // The foreign packet was sent first. The extra time lets a wrongly accepted one show up as a
    // second response.
    SimUnitProcess::waitFor([] { return false; }, 50);
    EXPECT_EQ(dispatched.responses.size(), 1);
}

TEST_F(ReceivingTest, WithoutASelectedUnitAnySenderIsHeard)
{
    startSession();
    endpoint->unitAddress = QHostAddress();
    ASSERT_TRUE(unit.command(
        QStringLiteral("sendfrom %1 %2").arg(foreignAddress, QString::fromLatin1(responsePacket(toolAddress, 1).toHex()))));
    EXPECT_TRUE(waitForResponses(1));
}

TEST_F(ReceivingTest, UnitAnsweringWithNackDeliversTheResponse)
{
    startSession();
    ASSERT_TRUE(unit.command("mode nack"));
    send(getSettingsRequest(unitAddress, GET_FIXED));
    ASSERT_TRUE(waitForResponses(1));
    EXPECT_EQ(klcpGetResponseCode(reinterpret_cast<const uint8_t *>(dispatched.responses.first().constData())),
              RESP_NACK);
    // The request was for settings, but the answer is sorted by its own type and so must not
    // appear here.
    EXPECT_TRUE(dispatched.settings.isEmpty());
}

TEST_F(ReceivingTest, DamagedAnswerIsRefused)
{
    startSession();
    ASSERT_TRUE(unit.command("mode damaged"));
    LogCapture log;
    send(getSettingsRequest(unitAddress, GET_FIXED));
    // A refused packet clears the wait too, so this ends although nothing is dispatched.
    ASSERT_TRUE(waitForDatagram());
    EXPECT_TRUE(log.contains("Package invalid"));
    EXPECT_TRUE(dispatched.settings.isEmpty());
}

TEST_F(ReceivingTest, LateAnswerKeepsTheWaitUntilItComes)
{
    startSession();
    // The answer comes long after the look at the wait, so that a pause of this test cannot
    // let it in before the look.
    ASSERT_TRUE(unit.command("delay 1000"));
    QElapsedTimer clock;
    clock.start();
    send(getSettingsRequest(unitAddress, GET_FIXED));
    // The condition never holds, so this simply lets 200 ms pass while an early answer could still
    // be handled.
    SimUnitProcess::waitFor([] { return false; }, 200);
    EXPECT_TRUE(endpoint->waitAck);
    ASSERT_TRUE(waitForSettings(1));
    // The clock started before the send, so the full delay lies inside it; 20 ms are allowed for
    // timer inaccuracy.
    EXPECT_GE(clock.elapsed(), 980);
    EXPECT_FALSE(endpoint->waitAck);
}

TEST_F(ReceivingTest, SilentUnitLeavesTheWaitSet)
{
    startSession();
    ASSERT_TRUE(unit.command("mode silent"));
    send(getSettingsRequest(unitAddress, GET_FIXED));
    // Seeing the request arrive shows that the missing answer is the unit's silence and not a lost
    // request.
    ASSERT_TRUE(unit.waitForFrame(TP_SETTINGS, GET_FIXED, 5000));
    SimUnitProcess::waitFor([] { return false; }, 200);
    EXPECT_TRUE(endpoint->waitAck);
    EXPECT_TRUE(dispatched.settings.isEmpty());
}

TEST_F(ReceivingTest, UnsolicitedPacketsOfTheUnitAreDispatchedByType)
{
    startSession();
    ASSERT_TRUE(unit.command(QStringLiteral("unsolicited %1 %2").arg(TP_RESPONSE).arg(RESP_ACK)));
    ASSERT_TRUE(unit.command(QStringLiteral("unsolicited %1 %2").arg(TP_ALL_STATUS).arg(ALLSTAT_GET)));
    ASSERT_TRUE(unit.command(QStringLiteral("unsolicited %1 %2").arg(TP_SW_UPDATE).arg(UPD_VERIFY_CRC)));
    // The three waits do not depend on the order of arrival; each list must receive its own
    // packet.
    EXPECT_TRUE(waitForResponses(1));
    EXPECT_TRUE(waitForSettings(1));
    EXPECT_TRUE(SimUnitProcess::waitFor([this] { return dispatched.updates.size() == 1; }, 5000));
}

TEST_F(ReceivingTest, PendingDatagramsAreReadInArrivalOrder)
{
    startSession();
    // With the socket's signals blocked the endpoint is not told of new data, so the datagrams
    // pile up in the socket.
    endpoint->bcstReceiver->blockSignals(true);
    ASSERT_TRUE(unitSends(responsePacket(toolAddress, RESP_ACK)));
    ASSERT_TRUE(unitSends(responsePacket(toolAddress, RESP_NACK)));
    ASSERT_TRUE(SimUnitProcess::waitFor([this] { return endpoint->bcstReceiver->hasPendingDatagrams(); }, 5000));
    // The wait above ends with the first datagram. Sleeping gives the second time to arrive
    // without running the event loop, which could read the queue too early.
    QThread::msleep(100);
    endpoint->bcstReceiver->blockSignals(false);

    // A lone packet of 32 bytes or less is left to the socket's own notification.
    endpoint->checkReceivedData();
    EXPECT_TRUE(dispatched.responses.isEmpty());

    // Called directly, one call has to empty the queue; the count is checked right after it with
    // no event loop in between.
    endpoint->processReceiveData();
    ASSERT_EQ(dispatched.responses.size(), 2);
    // Byte 7 of a response holds its code, and the two differing codes reveal the order.
    EXPECT_EQ(uint8_t(dispatched.responses[0].at(7)), RESP_ACK);
    EXPECT_EQ(uint8_t(dispatched.responses[1].at(7)), RESP_NACK);
}

TEST_F(ReceivingTest, ResponseCheckReadsALargerPacketThatWaits)
{
    startSession();
    endpoint->bcstReceiver->blockSignals(true);
    send(getSettingsRequest(unitAddress, GET_SYSTEM));
    ASSERT_TRUE(SimUnitProcess::waitFor([this] { return endpoint->bcstReceiver->hasPendingDatagrams(); }, 5000));
    endpoint->bcstReceiver->blockSignals(false);
    // Precondition of the next call, which leaves packets of 32 bytes or less unread.
    ASSERT_GT(endpoint->bcstReceiver->pendingDatagramSize(), 32);
    endpoint->checkReceivedData();
    // No wait is needed, because the check reads and dispatches within the call.
    EXPECT_EQ(dispatched.settings.size(), 1);
}

TEST_F(ReceivingTest, BroadcastForAnotherToolDoesNotCount)
{
    startSession();
    endpoint->waitAck = true;
    // Both packets reach the socket by broadcast, so only the destination field inside them
    // differs. The one for the other tool goes first and carries another code, so a leak would
    // show in the count and in the code.
    ASSERT_TRUE(unit.command(QStringLiteral("sendto 127.255.255.255 %1")
                                 .arg(QString::fromLatin1(responsePacket(catcherAddress, RESP_ACK).toHex()))));
    ASSERT_TRUE(unit.command(QStringLiteral("sendto 127.255.255.255 %1")
                                 .arg(QString::fromLatin1(responsePacket(toolAddress, RESP_NACK).toHex()))));
    ASSERT_TRUE(waitForResponses(1));
    SimUnitProcess::waitFor([] { return false; }, 50);
    ASSERT_EQ(dispatched.responses.size(), 1);
    EXPECT_EQ(uint8_t(dispatched.responses[0].at(7)), RESP_NACK);
}

} // namespace
