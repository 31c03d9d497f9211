// The gate every frame that writes a unit passes: without the permit a comparison of the
// unit grants, a settings PUT, a command or a firmware request never leaves the endpoint;
// requests that only read pass freely. The permit holds for the unit compared alone and ends
// when a road says so.
#include "klnbptestsupport.h"

#include "frame/tarnconfig.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpupdate.h"
#include "protocol/settingsmessages.h"

#include <QTest>

#include <ostream>

namespace {

struct GateRow
{
    const char *name;
    int type;
    int subtype;
    bool writes;
};

void PrintTo(const GateRow &row, std::ostream *out)
{
    *out << row.name;
}

QByteArray frameOf(const GateRow &row, const QString &to)
{
    uint8_t packet[KLCP_MAX_PACKET_SIZE] = {};
    klcpSetDestIp(nullptr, inetValue(to));
    uint16_t length = 0;
    if (row.type == TP_COMMAND) {
        length = klcpBuildCommand(packet, uint8_t(row.subtype));
    } else if (row.type == TP_SW_UPDATE) {
        length = klcpBuildUpdEraseImg(packet);
    } else if (row.subtype > 10) {
        KlcpPairWriter writer;
        klcpPairWriterBegin(&writer, packet, uint8_t(row.subtype));
        const uint8_t free = 0;
        klcpPutKeyBytes(&writer, 1008, &free, 1);
        length = uint16_t(klcpPairWriterFinish(&writer));
    } else {
        return getSettingsRequest(to, uint8_t(row.subtype));
    }
    return QByteArray(reinterpret_cast<const char *>(packet), length);
}

class WriteGateTest : public KlnBpTest, public ::testing::WithParamInterface<GateRow>
{
protected:
    void SetUp() override
    {
        KlnBpTest::SetUp();
        if (HasFatalFailure())
            return;
        TarnConfig::setTimerScale(0.2);
        ASSERT_TRUE(startUnit());
        ASSERT_TRUE(unit.command("mode silent"));
        createEndpoint();
        ASSERT_TRUE(endpoint->socketsOk);
        endpoint->unitAddress = QHostAddress(unitAddress);
    }

    const QString unitMac = QStringLiteral("02:ab:00:00:00:07");

    // Sent at once (nothing held back), and counted at the unit.
    bool reaches(QByteArray frame)
    {
        const int before = unit.countFrames(GetParam().type, GetParam().subtype);
        const int sent = endpoint->sendMessageNow(reinterpret_cast<uint8_t *>(frame.data()), frame.size(), false);
        if (sent > 0)
            unit.waitForFrame(GetParam().type, GetParam().subtype, 2000);
        QTest::qWait(50);
        return unit.countFrames(GetParam().type, GetParam().subtype) > before;
    }
};

class WriteGateAfterRestartTest : public KlnBpTest
{
protected:
    void SetUp() override
    {
        KlnBpTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(startUnit());
        ASSERT_TRUE(unit.command("mode silent"));
        createEndpoint();
        ASSERT_TRUE(endpoint->socketsOk);
        endpoint->unitAddress = QHostAddress(unitAddress);
    }

    QByteArray commandFrame(uint8_t command)
    {
        uint8_t packet[KLCP_MAX_PACKET_SIZE] = {};
        klcpSetDestIp(nullptr, inetValue(unitAddress));
        const uint16_t length = klcpBuildCommand(packet, command);
        return QByteArray(reinterpret_cast<const char *>(packet), length);
    }
};

TEST_P(WriteGateTest, AWriteLeavesOnlyWithThePermitForItsUnit)
{
    const GateRow &row = GetParam();
    const QByteArray frame = frameOf(row, unitAddress);
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_EQ(UnitWriteGate::writes(reinterpret_cast<const uint8_t *>(frame.constData())), row.writes);

    EXPECT_EQ(reaches(frame), !row.writes) << "without a permit";

    // A permit for another unit's address does not hold for this one.
    endpoint->writeGate.grant(QHostAddress(QStringLiteral("127.0.0.1")), unitMac);
    EXPECT_EQ(reaches(frame), !row.writes) << "with the permit of another address";

    endpoint->writeGate.grant(endpoint->unitAddress, unitMac);
    EXPECT_TRUE(reaches(frame)) << "with the permit";

    endpoint->writeGate.revoke("the road waits for the user");
    EXPECT_EQ(reaches(frame), !row.writes) << "after the permit ended";
}

// The permit alone is not enough: the session is asked, at the frame, whether this Tarn holds
// the unit's login now; a road that claims nothing writes on the flag read clear right before,
// which a frame that restarts the unit, or the permit's end, uses up.
TEST_P(WriteGateTest, AWriteLeavesOnlyWhileTheLoginIsHeldOrTheFlagWasReadClear)
{
    const GateRow &row = GetParam();
    const QByteArray frame = frameOf(row, unitAddress);
    ASSERT_FALSE(frame.isEmpty());
    endpoint->writeGate.grant(endpoint->unitAddress, QStringLiteral("02:ab:00:00:00:07"));
    mainWindow->refusal = QStringLiteral("this Tarn holds no login of it now");
    EXPECT_EQ(reaches(frame), !row.writes) << "with the login another tool's";
    if (row.writes) {
        EXPECT_EQ(mainWindow->askedFor, QStringLiteral("02:AB:00:00:00:07")) << "asked of the unit compared";
    }

    endpoint->writeGate.flagAllowsWrites();
    EXPECT_TRUE(reaches(frame)) << "with the flag read clear right before";

    endpoint->writeGate.revoke("the road waits for the user");
    endpoint->writeGate.grant(endpoint->unitAddress, QStringLiteral("02:ab:00:00:00:07"));
    EXPECT_EQ(reaches(frame), !row.writes) << "a reading of an earlier permit";

    mainWindow->refusal.clear();
    EXPECT_TRUE(reaches(frame)) << "with the login held";
}

// A frame that restarts the unit ends what the flag's reading allowed: the unit comes back
// with whatever flag it holds then.
TEST_F(WriteGateAfterRestartTest, ARestartUsesUpTheFlagReadClear)
{
    endpoint->writeGate.grant(endpoint->unitAddress, QStringLiteral("02:ab:00:00:00:07"));
    mainWindow->refusal = QStringLiteral("this Tarn holds no login of it now");
    endpoint->writeGate.flagAllowsWrites();
    QByteArray reboot = commandFrame(CMD_REBOOT);
    QByteArray output = commandFrame(CMD_SET_OUTPUT);
    EXPECT_GT(endpoint->sendMessageNow(reinterpret_cast<uint8_t *>(output.data()), output.size(), false), 0);
    EXPECT_GT(endpoint->sendMessageNow(reinterpret_cast<uint8_t *>(reboot.data()), reboot.size(), false), 0);
    // Refused by the unit, the restart did not happen: it may go again on the same reading.
    endpoint->writeGate.refused();
    EXPECT_GT(endpoint->sendMessageNow(reinterpret_cast<uint8_t *>(reboot.data()), reboot.size(), false), 0)
        << "a restart the unit refused used up the reading";
    EXPECT_EQ(endpoint->sendMessageNow(reinterpret_cast<uint8_t *>(reboot.data()), reboot.size(), false), -1)
        << "a second restart on the same reading";
    EXPECT_EQ(endpoint->sendMessageNow(reinterpret_cast<uint8_t *>(output.data()), output.size(), false), -1);
}

INSTANTIATE_TEST_SUITE_P(Frames, WriteGateTest,
                         ::testing::Values(GateRow{"GetFixed", TP_SETTINGS, GET_FIXED, false},
                                           GateRow{"GetSystem", TP_SETTINGS, GET_SYSTEM, false},
                                           GateRow{"PutSystem", TP_SETTINGS, PUT_SYSTEM, true},
                                           GateRow{"PutFixed", TP_SETTINGS, PUT_FIXED, true},
                                           GateRow{"StartConfig", TP_COMMAND, CMD_START_CONFIG, true},
                                           GateRow{"StopConfig", TP_COMMAND, CMD_STOP_CONFIG, true},
                                           GateRow{"Reboot", TP_COMMAND, CMD_REBOOT, true},
                                           GateRow{"EraseImage", TP_SW_UPDATE, UPD_ERASE_IMG, true}),
                         [](const ::testing::TestParamInfo<GateRow> &info) { return std::string(info.param.name); });

} // namespace
