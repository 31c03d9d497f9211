// Programming two groups from the editing session into a unit that restarts once it took
// CMD_STOP_SETTINGS and then answers slower than an unanswered read-back is asked again: the
// answers to the copies of one group's read-back come while the next group is read back, and
// while the closing check is in flight. None is taken for another's: the programming is true
// in its first pass, and the unit holds every value.
#include "frame/tarnconfig.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "statemachine/programming/programmingengine.h"
#include "statemachine/states/kleditsettings.h"
#include "tests/statemachine/editmachine.h"

namespace tarntest {

namespace {

class ProgrammingReadBackTest : public EditStateTest
{
};

TEST_F(ProgrammingReadBackTest, AnswersToCopiesOfAReadBackAreNotTakenForTheNextGroups)
{
    LoginUnit setup;
    setup.settingsVersion = 5;
    setup.host = 236;
    SimUnitProcess unit;
    EditMachine m;
    ASSERT_TRUE(startEditing(unit, m, setup, {"stoprestarts on", "reboottime 100"}));
    ASSERT_TRUE(stageGsmAndModem(m));
    const QMap<quint16, QString> tool = comparableSettings(imageSettings());
    m.edit->stopGetStatus();
    ASSERT_TRUE(m.queueIdle());
    // Each answer comes after the read-back was asked again.
    const int slowMs = 2 * TarnConfig::scaledMs(ProgrammingEngine::readBackRepeatMs);
    ASSERT_TRUE(unit.command(QStringLiteral("delay %1").arg(slowMs)));
    unit.clearFrames();

    ASSERT_TRUE(m.edit->startProgramSettings());
    ASSERT_TRUE(waitFor([&] { return !m.edit->programmingUnderWay(); }, 4 * ProgrammingEngine::responseTimeoutMs()));
    EXPECT_EQ(m.edit->programResultFlag(), 1) << m.ui.statusLines.join('\n').toStdString();
    EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_START_SETTINGS), 1) << "more than one pass";
    EXPECT_GT(unit.countFrames(TP_SETTINGS, GET_GSM), 1) << "no copy of the read-back went out";
    EXPECT_GT(unit.countFrames(TP_SETTINGS, GET_MODEM), 1) << "no copy of the read-back went out";
    ASSERT_TRUE(unit.command("delay 0"));
    expectRestartedUnitHolds(unit, setup.settingsVersion, tool);
}

} // namespace

} // namespace tarntest
