// Programming from the editing session against a unit that sends what answers nothing: settings
// data of the closing check's kind without any settings in it, and status data from a unit
// that answers nothing else. Afterwards the unit, restarted, holds what the tool holds, or the
// tool said that the programming failed; the programming ends within its bound.
#include "frame/tarnconfig.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "statemachine/programming/programmingengine.h"
#include "statemachine/states/kleditsettings.h"
#include "tests/statemachine/editmachine.h"

#include <string>
#include <vector>

namespace tarntest {

namespace {

enum class Attack {
    SystemDataDuringCheck, // settings data of the closing check's kind comes before the refusal
    TalkingWithoutAnswers, // the unit falls silent for the programming but sends status data
};

struct Case
{
    int version;
    Attack attack;
};

std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    static const char *const attacks[] = {"SystemDataDuringCheck", "TalkingWithoutAnswers"};
    return "V" + std::to_string(info.param.version) + "_" + attacks[int(info.param.attack)];
}

QString at(int type, int subtype)
{
    return QStringLiteral("%1 %2").arg(type).arg(subtype);
}

int linesReported(SimUnitProcess &unit, const QString &line)
{
    return unit.unparsedLines().count(line);
}

class ProgrammingMiscountTest : public EditStateTest, public ::testing::WithParamInterface<Case>
{
protected:
    // What the unit is told before the programming starts.
    QStringList unitCommands() const
    {
        // Inside a response time-out, so that the answer counts for the frame in flight.
        const int withinTimeoutMs = ProgrammingEngine::responseTimeoutMs() * 3 / 5;
        const QString modem = at(TP_SETTINGS, PUT_MODEM);
        const QString stop = at(TP_COMMAND, CMD_STOP_SETTINGS);
        switch (GetParam().attack) {
        case Attack::SystemDataDuringCheck:
            // An acknowledgement of nothing, then the refusal of the closing command, late.
            return {QStringLiteral("strayat %1").arg(stop), QStringLiteral("nackat %1 1").arg(stop),
                    QStringLiteral("late %1 %2").arg(withinTimeoutMs).arg(stop)};
        case Attack::TalkingWithoutAnswers:
            return {QStringLiteral("silenceat %1").arg(modem)};
        }
        return {};
    }

    // The unit's part once the programming started.
    void meddle(SimUnitProcess &unit)
    {
        switch (GetParam().attack) {
        case Attack::SystemDataDuringCheck:
            ASSERT_TRUE(unit.waitForFrame(TP_SETTINGS, GET_SYSTEM, 5000));
            ASSERT_TRUE(unit.command(QStringLiteral("unsolicited %1").arg(at(TP_SETTINGS, GET_SYSTEM))));
            break;
        case Attack::TalkingWithoutAnswers:
            ASSERT_TRUE(unit.waitForFrame(TP_SETTINGS, PUT_MODEM, 5000));
            break;
        }
    }
};

TEST_P(ProgrammingMiscountTest, TrueOnlyWhenTheUnitHoldsEveryStagedValue)
{
    const Case c = GetParam();
    LoginUnit setup;
    setup.settingsVersion = c.version;
    setup.host = 244 + int(c.attack) * 2 + (c.version > 2 ? 1 : 0);
    SimUnitProcess unit;
    EditMachine m;
    ASSERT_TRUE(startEditing(unit, m, setup, {"reboottime 100"}));
    ASSERT_TRUE(stageGsmAndModem(m));
    const QMap<quint16, QString> tool = comparableSettings(imageSettings());
    // The programming alone speaks with the unit.
    m.edit->stopGetStatus();
    for (const QString &command : unitCommands())
        ASSERT_TRUE(unit.command(command)) << command.toStdString();
    unit.clearFrames();

    ASSERT_TRUE(m.edit->startProgramSettings());
    meddle(unit);
    // A programming ends: a unit that answers nothing is given up within three response
    // time-outs of its last answer.
    const int boundMs = 4 * ProgrammingEngine::responseTimeoutMs() + 2000;
    if (c.attack == Attack::TalkingWithoutAnswers) {
        // Status data five times a response time-out, all along the bound.
        const int everyMs = ProgrammingEngine::responseTimeoutMs() / 5;
        for (int t = 0; t < boundMs && m.edit->programmingUnderWay(); t += everyMs) {
            ASSERT_TRUE(unit.command(QStringLiteral("unsolicited %1").arg(at(TP_ALL_STATUS, ALLSTAT_GET))));
            spin(everyMs);
        }
    }
    ASSERT_TRUE(waitFor([&] { return !m.edit->programmingUnderWay(); }, c.attack == Attack::TalkingWithoutAnswers ? 0 : boundMs))
        << "the programming never ended";
    const bool success = m.edit->programResultFlag() == 1;
    const QString failures = m.ui.statusLines.filter(QStringLiteral("Programming failed")).join('\n');
    if (!success) {
        EXPECT_FALSE(failures.isEmpty());
        EXPECT_EQ(m.edit->stagedSettingsLst.size(), 2);
        return;
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
    // The unit restarts with what it stored.
    const int rebootsBefore = linesReported(unit, QStringLiteral("rebooted"));
    if (c.version > 2)
        ASSERT_TRUE(unit.command("reboot"));
    else
        ASSERT_TRUE(unit.waitForFrame(TP_COMMAND, CMD_REBOOT, 3000));
    ASSERT_TRUE(waitFor([&] { return linesReported(unit, QStringLiteral("rebooted")) > rebootsBefore; }, 5000));
    const QStringList differences = settingsDifferences(tool, comparableSettings(unitSettings(unit)));
    EXPECT_TRUE(differences.isEmpty()) << "the result was true, yet the unit holds otherwise:\n"
                                       << differences.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(AnswersThatFitButMisleadAndChatter, ProgrammingMiscountTest,
                         ::testing::Values(Case{5, Attack::SystemDataDuringCheck},
                                           Case{2, Attack::TalkingWithoutAnswers},
                                           Case{5, Attack::TalkingWithoutAnswers}),
                         caseName);

} // namespace

} // namespace tarntest
