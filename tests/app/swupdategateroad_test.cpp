// The firmware road with another unit, or the same MAC address on other hardware, come up
// at the unit's address while a box waited for the user: after "Software update !" no
// request of the update reaches it, after "CRC OK" no activation, nor after the question
// whether to activate an image the unit already holds; the road ends with its reason said,
// and the unit that came up is not let go. Nor does a request of the update whose answer
// was lost go again to a unit that came up meanwhile.
#include "app/tarnapp.h"
#include "session/unitsession.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "tests/app/swupdateroad.h"
#include "desktop/tarnmainwindow.h"
#include "tests/support/logcapture.h"
#include "tests/support/statusline.h"

#include <QStatusBar>
#include <QTest>

#include <ostream>

namespace {

using approad::activeState;

struct SwapRow
{
    const char *name;
    const char *box; // the box open while the unit is replaced
    QStringList replacement;
    bool imageHeld; // the unit holds the new image already: it is only asked to activate it
};

void PrintTo(const SwapRow &row, std::ostream *out)
{
    *out << row.name;
}

// The kinds of the frames that write, from the frame numbered `from` on.
QStringList writesAmong(const QList<SimUnitProcess::Frame> &frames, int from = 0)
{
    QStringList written;
    for (int i = from; i < frames.size(); ++i) {
        const SimUnitProcess::Frame &frame = frames.at(i);
        if (frame.type == TP_SW_UPDATE || frame.type == TP_COMMAND
            || (frame.type == TP_SETTINGS && frame.subtype > GET_MODEM))
            written << frame.kind;
    }
    return written;
}

class SwUpdateGateRoadTest : public SwUpdateRoadTest, public ::testing::WithParamInterface<SwapRow>
{
};

const QStringList anotherUnit{"--serial", "KL0000195", "--mac", "02:AB:00:00:01:5F", "--swversion", "1.6.3"};
const QStringList otherHardware{"--serial", "KL0000095", "--mac", "02:AB:00:00:00:5F", "--swversion", "1.6.3",
                                "--hwtype", "KLQ0440"};

TEST_P(SwUpdateGateRoadTest, NoRequestOfTheUpdateReachesTheUnitThatCameUp)
{
    const SwapRow &row = GetParam();
    ASSERT_TRUE(startRoad(firmware(16 * 1024)));
    if (row.imageHeld) {
        ASSERT_TRUE(unit->command(QStringLiteral("setting %1 01").arg(KEY_NEW_SW_AVAILABLE)));
    }
    UnitSession &session = *app->session;
    SimUnitProcess *replacement = nullptr;
    TarnMessageBox::setHook([&](const TarnMessageBox::Request &request) {
        boxes->requests.append(request);
        if (request.title == QLatin1String(row.box) && !replacement) {
            unit->stop();
            replacement = startUnit(95, row.replacement);
        }
        return QMessageBox::Yes;
    });
    tarntest::LogCapture log;
    QString mac = unitMac;
    session.macAddressSelected(mac);
    ASSERT_TRUE(QTest::qWaitFor([&] { return replacement != nullptr; }, 30000))
        << "no box " << row.box << ", in " << activeState(session).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 20000))
        << "still in " << activeState(session).toStdString();
    QTest::qWait(500);
    const QStringList written = writesAmong(replacement->frames());
    EXPECT_TRUE(written.isEmpty()) << "reached the unit that came up: " << written.join(", ").toStdString();
    EXPECT_TRUE(log.contains(row.imageHeld ? QStringLiteral("another dialer answers")
                                           : QStringLiteral("not the one being updated")))
        << "the reason is not said";
    if (row.imageHeld) {
        // The refused login stays beside the search's own texts until the user acts.
        const QString shown = tarntest::statusLineText(app->window->findChild<QStatusBar *>());
        EXPECT_TRUE(shown.contains("Login refused: another dialer answers")) << shown.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(SwUpdateRoad, SwUpdateGateRoadTest,
                         ::testing::Values(SwapRow{"AnotherUnitAfterTheUpdateBox", "Software update !", anotherUnit, false},
                                           SwapRow{"OtherHardwareAfterTheUpdateBox", "Software update !", otherHardware,
                                                   false},
                                           SwapRow{"AnotherUnitAfterTheCrcBox", "CRC OK", anotherUnit, false},
                                           SwapRow{"OtherHardwareAfterTheCrcBox", "CRC OK", otherHardware, false},
                                           SwapRow{"AnotherUnitAfterTheActivationBox", "Software update !", anotherUnit,
                                                   true},
                                           SwapRow{"OtherHardwareAfterTheActivationBox", "Software update !",
                                                   otherHardware, true}),
                         [](const ::testing::TestParamInfo<SwapRow> &info) { return info.param.name; });

// A power dip while a box waits for the user, and another engineer's tool logs in to the unit
// that came back: the unit's counters show the restart before the next write, and nothing of
// the update reaches the other tool's login.
struct DipRow
{
    const char *name;
    const char *box; // the box open during the dip
    bool imageHeld;  // the unit holds the new image already: it is only asked to activate it
};

void PrintTo(const DipRow &row, std::ostream *out)
{
    *out << row.name;
}

class SwUpdateDipRoadTest : public SwUpdateRoadTest, public ::testing::WithParamInterface<DipRow>
{
};

TEST_P(SwUpdateDipRoadTest, NothingOfTheUpdateGoesIntoTheLoginOfTheToolThatCameIn)
{
    const DipRow &row = GetParam();
    ASSERT_TRUE(startRoad(firmware(16 * 1024)));
    if (row.imageHeld) {
        ASSERT_TRUE(unit->command(QStringLiteral("setting %1 01").arg(KEY_NEW_SW_AVAILABLE)));
    }
    UnitSession &session = *app->session;
    int framesBefore = -1;
    TarnMessageBox::setHook([&](const TarnMessageBox::Request &request) {
        boxes->requests.append(request);
        if (request.title == QLatin1String(row.box) && framesBefore < 0) {
            const int restarts = unit->unparsedLines().count("rebooted");
            EXPECT_TRUE(unit->command("reboot"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return unit->unparsedLines().count("rebooted") > restarts; }, 10000));
            EXPECT_TRUE(unit->command("otheruser claim"));
            framesBefore = unit->frames().size();
        }
        return QMessageBox::Yes;
    });
    tarntest::LogCapture log;
    QString mac = unitMac;
    session.macAddressSelected(mac);
    ASSERT_TRUE(QTest::qWaitFor([&] { return framesBefore >= 0; }, 30000))
        << "no box " << row.box << ", in " << activeState(session).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 20000))
        << "still in " << activeState(session).toStdString();
    QTest::qWait(500);
    const QStringList written = writesAmong(unit->frames(), framesBefore);
    EXPECT_TRUE(written.isEmpty()) << "reached the other tool's login: " << written.join(", ").toStdString();
    EXPECT_EQ(unitLoginFlag(*unit), 1) << "the other tool's login flag was cleared";
    EXPECT_TRUE(log.contains(QStringLiteral("restarted since this Tarn's login"))) << "the reason is not said";
}

INSTANTIATE_TEST_SUITE_P(SwUpdateRoad, SwUpdateDipRoadTest,
                         ::testing::Values(DipRow{"DipDuringTheUpdateBox", "Software update !", false},
                                           DipRow{"DipDuringTheCrcBox", "CRC OK", false},
                                           DipRow{"DipDuringTheActivationBox", "Software update !", true}),
                         [](const ::testing::TestParamInfo<DipRow> &info) { return info.param.name; });

// Slow enough for the unit to be replaced before a block's time-out.
class SwUpdateResendGateRoadTest : public SwUpdateRoadTest
{
protected:
    SwUpdateResendGateRoadTest() { timerScale = 0.5; }
};

TEST_F(SwUpdateResendGateRoadTest, ABlockWhoseAnswerWasLostGoesToNoOtherUnit)
{
    ASSERT_TRUE(startRoad(firmware(16 * 1024)));
    UnitSession &session = *app->session;
    ASSERT_TRUE(unit->command(QStringLiteral("loseat %1 %2").arg(TP_SW_UPDATE).arg(UPD_WRITE_BLK)));
    tarntest::LogCapture log;
    QString mac = unitMac;
    session.macAddressSelected(mac);
    ASSERT_TRUE(unit->waitForFrame(TP_SW_UPDATE, UPD_WRITE_BLK, 30000))
        << "no block, in " << activeState(session).toStdString();
    unit->stop();
    SimUnitProcess *replacement = startUnit(95, anotherUnit);
    ASSERT_NE(replacement, nullptr);

    EXPECT_TRUE(QTest::qWaitFor([&] { return log.contains(QStringLiteral("not the one being updated")); }, 30000))
        << "the reason is not said, in " << activeState(session).toStdString();
    QTest::qWait(500);
    QStringList written;
    for (const SimUnitProcess::Frame &frame : replacement->frames()) {
        if (frame.type == TP_SW_UPDATE || frame.type == TP_COMMAND)
            written << frame.kind;
    }
    EXPECT_TRUE(written.isEmpty()) << "reached the unit that came up: " << written.join(", ").toStdString();
}

} // namespace
