// Programming while the network doubles one acknowledgement and loses the write that follows:
// the copy fits the lost write's place, as the unit's acknowledgements name no request. The
// result may be true only when the unit, restarted, holds every value programmed; otherwise
// the failure is said and what was staged stays. The unit answers all else, so a new pass
// makes the programming true.
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "statemachine/programming/programmingengine.h"
#include "statemachine/states/kleditsettings.h"
#include "store/dbstore.h"
#include "tests/statemachine/progmachine.h"

#include <string>

namespace tarntest {

namespace {

enum class Road { Editing, Factory };

struct Case
{
    Road road;
    int version;
};

std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    return std::string(info.param.road == Road::Editing ? "Editing" : "Factory") + "_V"
        + std::to_string(info.param.version);
}

QString at(int type, int subtype)
{
    return QStringLiteral("%1 %2").arg(type).arg(subtype);
}

// The write whose acknowledgement is doubled, and the one after it that is lost: in the
// editing session the two staged groups, in the factory programming its first two groups.
QStringList faultCommands(Road road)
{
    const int doubled = road == Road::Editing ? PUT_GSM : PUT_SYSTEM;
    const int lost = road == Road::Editing ? PUT_SYSTEM : PUT_ETHERNET;
    return {QStringLiteral("doubleat %1").arg(at(TP_SETTINGS, doubled)),
            QStringLiteral("dropat %1").arg(at(TP_SETTINGS, lost))};
}

class ProgrammingDoubledAckTest : public EditStateTest, public ::testing::WithParamInterface<Case>
{
protected:
    void runEditing();
    void runFactory();

    int host() const { return 232 + int(GetParam().road) * 2 + (GetParam().version > 2 ? 1 : 0); }
};

void ProgrammingDoubledAckTest::runEditing()
{
    const Case c = GetParam();
    LoginUnit setup;
    setup.settingsVersion = c.version;
    setup.host = host();
    SimUnitProcess unit;
    EditMachine m;
    ASSERT_TRUE(startEditing(unit, m, setup, {"reboottime 100"}));
    ASSERT_TRUE(m.edit->setGsm(R"({"pukcode": "11110001"})"));
    ASSERT_TRUE(m.edit->setSystem(R"({"locationName": "Programmed place"})", false));
    ASSERT_EQ(m.edit->stagedSettingsLst.size(), 2);
    const QMap<quint16, QString> tool = comparableSettings(imageSettings());
    m.edit->stopGetStatus();
    for (const QString &command : faultCommands(c.road))
        ASSERT_TRUE(unit.command(command)) << command.toStdString();

    ASSERT_TRUE(m.edit->startProgramSettings());
    ASSERT_TRUE(waitFor([&] { return !m.edit->programmingUnderWay(); }, 4 * ProgrammingEngine::responseTimeoutMs() + 4000));
    EXPECT_TRUE(unitReported(unit, QStringLiteral("doubled %1").arg(at(TP_SETTINGS, PUT_GSM))));
    EXPECT_TRUE(unitReported(unit, QStringLiteral("dropped %1").arg(at(TP_SETTINGS, PUT_SYSTEM))));
    if (m.edit->programResultFlag() != 1) {
        EXPECT_FALSE(m.ui.statusLines.filter(QStringLiteral("Programming failed")).isEmpty());
        EXPECT_EQ(m.edit->stagedSettingsLst.size(), 2);
        FAIL() << "a new pass was not made";
    }
    EXPECT_TRUE(m.edit->stagedSettingsLst.isEmpty());
    expectRestartedUnitHolds(unit, c.version, tool);
}

void ProgrammingDoubledAckTest::runFactory()
{
    const Case c = GetParam();
    SimUnitProcess unit;
    LoginUnit setup;
    setup.settingsVersion = c.version;
    setup.host = host();
    setup.moreArguments = QStringList{"--empty", "settings"};
    ASSERT_TRUE(startUnit(unit, setup) && unit.command("reboottime 100"));
    for (const QString &command : faultCommands(c.road))
        ASSERT_TRUE(unit.command(command)) << command.toStdString();
    ProgMachine m;
    ASSERT_TRUE(m.start());
    m.selectEmpty(setup, DBS_STATUS_SETTINGS_EMPTY);
    const auto ended = [&] {
        return m.eventNames().contains(ProgramDone) || !m.progUi.statusLines.filter("Programming failed").isEmpty();
    };
    ASSERT_TRUE(waitFor(ended, 4 * ProgrammingEngine::responseTimeoutMs() + 4000)) << m.active().toStdString();
    EXPECT_TRUE(unitReported(unit, QStringLiteral("dropped %1").arg(at(TP_SETTINGS, PUT_ETHERNET))));
    if (!m.eventNames().contains(ProgramDone)) {
        EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_REBOOT), 0);
        FAIL() << "a new pass was not made";
    }
    ASSERT_TRUE(unit.waitForFrame(TP_COMMAND, CMD_REBOOT, 3000));
    ASSERT_TRUE(waitFor([&] { return unitReported(unit, "rebooted"); }, 5000));
    int unitKeys = 0;
    const QStringList differences = toolImageDifferences(unit, *m.session, c.version, &unitKeys);
    EXPECT_TRUE(differences.isEmpty()) << "the result was true, yet the unit holds otherwise:\n"
                                       << differences.join('\n').toStdString();
}

TEST_P(ProgrammingDoubledAckTest, TrueOnlyWhenTheUnitHoldsEveryValue)
{
    if (GetParam().road == Road::Editing)
        runEditing();
    else
        runFactory();
}

INSTANTIATE_TEST_SUITE_P(DoubledAcknowledgementThenLostWrite, ProgrammingDoubledAckTest,
                         ::testing::Values(Case{Road::Editing, 2}, Case{Road::Editing, 5}, Case{Road::Factory, 2},
                                           Case{Road::Factory, 5}),
                         caseName);

} // namespace

} // namespace tarntest
