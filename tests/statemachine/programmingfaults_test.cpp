// Programming a unit that refuses a frame or misses one, on every road that programs a unit
// and for every settings version: afterwards either the unit holds what the tool holds (read
// from the unit after its restart), or the tool says the programming failed and nothing
// claimed success. A refused or unanswered frame must go again in its place, before any frame
// behind it; refused at the limit, the programming must stop before its closing commands.
#include "frame/tarnconstants.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "statemachine/programming/programmingengine.h"
#include "statemachine/states/kleditsettings.h"
#include "store/dbstore.h"
#include "tests/statemachine/progmachine.h"

#include <string>
#include <vector>

namespace tarntest {

namespace {

enum class Road {
    Editing,        // changes programmed from the editing session; a staged group misbehaves
    EditingClosing, // the same, the closing command misbehaves
    ProgSettings,   // KL_ProgSettings programs a unit with empty settings
    ProgInitFixed,  // KL_ProgInit gives a unit its fixed settings (production run)
};

enum class Fault {
    RefusedOnce,
    RefusedToTheLimit, // five refusals in a row
    SilentForAWhile,   // the frame and what follows for a while are lost
};

constexpr int refusalLimit = 5;
static_assert(ProgrammingEngine::maxNacks + 1 == refusalLimit, "the limit of refusals in a row");
// Longer than the unit takes to answer, shorter than a time-out and resend (1 s and more).
constexpr int silenceMs = 300;

struct Case
{
    Road road;
    int version;
    Fault fault;
};

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (Road road : {Road::Editing, Road::EditingClosing, Road::ProgSettings, Road::ProgInitFixed})
        for (int version = 1; version <= 5; ++version)
            for (Fault fault : {Fault::RefusedOnce, Fault::RefusedToTheLimit, Fault::SilentForAWhile})
                cases.push_back({road, version, fault});
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    static const char *const roads[] = {"Editing", "EditingClosing", "ProgSettings", "ProgInitFixed"};
    static const char *const faults[] = {"RefusedOnce", "RefusedToTheLimit", "SilentForAWhile"};
    return std::string(roads[int(info.param.road)]) + "_V" + std::to_string(info.param.version) + "_"
        + faults[int(info.param.fault)];
}

struct Target
{
    int type;
    int subtype;
    const char *name; // as the status line names it
};

// The frame each road has the unit misbehave at: the last staged group behind which the
// closing command waits (versions 3-5), the older of two copies of one group (versions 1-2),
// the closing command itself, the last group of a complete programming, the fixed settings.
Target targetOf(Road road, int version)
{
    switch (road) {
    case Road::Editing:
        return version > 2 ? Target{TP_SETTINGS, PUT_MODEM, "PUT_MODEM"} : Target{TP_SETTINGS, PUT_GSM, "PUT_GSM"};
    case Road::EditingClosing:
        return version > 2 ? Target{TP_COMMAND, CMD_STOP_SETTINGS, "CMD_STOP_SETTINGS"}
                           : Target{TP_COMMAND, CMD_PROG_SETTINGS, "CMD_PROG_SETTINGS"};
    case Road::ProgSettings:
        return {TP_SETTINGS, PUT_MODEM, "PUT_MODEM"};
    case Road::ProgInitFixed:
        break;
    }
    return {TP_SETTINGS, PUT_FIXED, "PUT_FIXED"};
}

QString faultCommand(Fault fault, const Target &t)
{
    switch (fault) {
    case Fault::RefusedOnce:
        return QStringLiteral("nackat %1 %2 1").arg(t.type).arg(t.subtype);
    case Fault::RefusedToTheLimit:
        return QStringLiteral("nackat %1 %2 %3").arg(t.type).arg(t.subtype).arg(refusalLimit);
    case Fault::SilentForAWhile:
        break;
    }
    return QStringLiteral("silencefor %1 %2 %3").arg(silenceMs).arg(t.type).arg(t.subtype);
}

QString joined(const QStringList &lines)
{
    return lines.join('\n');
}

class ProgrammingFaultsTest : public EditStateTest, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        EditStateTest::SetUp();
        const Case c = GetParam();
        target = targetOf(c.road, c.version);
        host = 100 + int(c.road) * 20 + c.version * 3 + int(c.fault);
    }

    // What a failed programming must show: the reason on the status line naming the frame,
    // and no word of success.
    void expectFailureSaid(const QStringList &statusLines)
    {
        const QStringList failed = statusLines.filter(QStringLiteral("Programming failed"));
        ASSERT_EQ(failed.size(), 1) << joined(statusLines).toStdString();
        EXPECT_TRUE(failed.first().contains(QLatin1String(target.name))) << failed.first().toStdString();
        EXPECT_FALSE(statusLines.contains(QStringLiteral("The dialer is restarting ...")));
    }

    // A unit with an empty flash (`empty`: fixed or settings) of the case's version, told to
    // misbehave; false when it does not run.
    bool startEmptyUnit(SimUnitProcess &unit, LoginUnit &setup, const char *empty)
    {
        const Case c = GetParam();
        setup.settingsVersion = c.version;
        setup.host = host;
        setup.moreArguments = QStringList{"--empty", QString::fromLatin1(empty)};
        return startUnit(unit, setup) && unit.command("reboottime 200")
            && unit.command(faultCommand(c.fault, target));
    }

    // After the unit's restart: it holds the tool's image of it, factory defaults included.
    void expectUnitHoldsToolImage(SimUnitProcess &unit, const UnitSession &session)
    {
        ASSERT_TRUE(waitFor([&] { return unitReported(unit, "rebooted"); }, 5000));
        int unitKeys = 0;
        const QStringList differences = toolImageDifferences(unit, session, GetParam().version, &unitKeys);
        EXPECT_TRUE(differences.isEmpty()) << joined(differences).toStdString();
        EXPECT_GT(unitKeys, 100);
    }

    void runEditing();
    void runProgSettings();
    void runProgInitFixed();

    Target target{};
    int host = 0;
};

void ProgrammingFaultsTest::runEditing()
{
    const Case c = GetParam();
    LoginUnit setup;
    setup.settingsVersion = c.version;
    setup.host = host;
    SimUnitProcess unit;
    EditMachine m;
    ASSERT_TRUE(startEditing(unit, m, setup, {"reboottime 200"}));
    // The same group twice: the newer copy is the one the unit must end with.
    ASSERT_TRUE(m.edit->setGsm(R"({"pukcode": "11110001"})"));
    ASSERT_TRUE(m.edit->setModem(R"({"connectString": "ATDT0123456"})"));
    ASSERT_TRUE(m.edit->setGsm(R"({"pukcode": "22220002"})"));
    const int staged = m.edit->stagedSettingsLst.size();
    ASSERT_EQ(staged, 3);
    const QMap<quint16, QString> tool = comparableSettings(imageSettings());
    ASSERT_TRUE(unit.command(faultCommand(c.fault, target)));
    unit.clearFrames();

    ASSERT_TRUE(m.edit->startProgramSettings());
    ASSERT_TRUE(waitFor([&] { return !m.edit->programmingUnderWay(); }, 10000));
    const bool success = m.edit->programResultFlag() == 1;
    EXPECT_EQ(success, c.fault != Fault::RefusedToTheLimit);
    const int closing = c.version > 2 ? CMD_STOP_SETTINGS : CMD_PROG_SETTINGS;
    if (!success) {
        expectFailureSaid(m.ui.statusLines);
        EXPECT_EQ(m.edit->stagedSettingsLst.size(), staged);
        EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_REBOOT), 0);
        if (c.road == Road::Editing) {
            EXPECT_EQ(unit.countFrames(TP_COMMAND, closing), 0);
        }
        // What stayed staged can be programmed again, now that the unit takes it.
        ASSERT_TRUE(m.edit->startProgramSettings());
        ASSERT_TRUE(waitFor([&] { return !m.edit->programmingUnderWay(); }, 10000));
        ASSERT_EQ(m.edit->programResultFlag(), 1);
    }
    EXPECT_TRUE(m.edit->stagedSettingsLst.isEmpty());
    expectRestartedUnitHolds(unit, c.version, tool);
}

void ProgrammingFaultsTest::runProgSettings()
{
    const Case c = GetParam();
    SimUnitProcess unit;
    LoginUnit setup;
    ASSERT_TRUE(startEmptyUnit(unit, setup, "settings"));
    ProgMachine m;
    ASSERT_TRUE(m.start());
    m.selectEmpty(setup, DBS_STATUS_SETTINGS_EMPTY);
    ASSERT_TRUE(m.programmedAndBack()) << m.active().toStdString();

    const bool success = m.eventNames().contains(ProgramDone);
    EXPECT_EQ(success, c.fault != Fault::RefusedToTheLimit);
    if (!success) {
        expectFailureSaid(m.progUi.statusLines);
        EXPECT_TRUE(m.eventNames().contains(StartNewDiscover));
        EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_PROG_SETTINGS), 0);
        EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_REBOOT), 0);
        return;
    }
    EXPECT_TRUE(m.progUi.statusLines.filter("Programming failed").isEmpty());
    expectUnitHoldsToolImage(unit, *m.session);
}

void ProgrammingFaultsTest::runProgInitFixed()
{
    const Case c = GetParam();
    SimUnitProcess unit;
    LoginUnit setup;
    ASSERT_TRUE(startEmptyUnit(unit, setup, "fixed"));
    ProgMachine m;
    setProduction(*m.session);
    ASSERT_TRUE(m.start());
    m.selectEmpty(setup, DBS_STATUS_FIXED_EMPTY);
    const auto failed = [&] { return !m.progUi.statusLines.filter("Programming failed").isEmpty(); };
    ASSERT_TRUE(waitFor([&] { return m.progUi.quits > 0 || failed(); }, 10000)) << m.active().toStdString();

    const bool success = m.progUi.quits > 0;
    EXPECT_EQ(success, c.fault != Fault::RefusedToTheLimit);
    if (!success) {
        spin(200);
        expectFailureSaid(m.progUi.statusLines);
        EXPECT_FALSE(m.eventNames().contains(ProgramFactorySettings));
        // Back to the unit list: the unit can be selected again once it answers.
        EXPECT_TRUE(m.reach("WaitSelectKLN")) << m.active().toStdString();
        EXPECT_EQ(m.progUi.quits, 0);
        EXPECT_EQ(m.progUi.failedRuns, 1) << "a failed production run ends the program as failed";
        return;
    }
    EXPECT_FALSE(failed());
    ASSERT_TRUE(unit.waitForFrame(TP_COMMAND, CMD_REBOOT, 3000));
    expectUnitHoldsToolImage(unit, *m.session);
    EXPECT_EQ(unitSettings(unit).value(KEY_MAC).toStdString(), "001a2b3c4d5e");
}

TEST_P(ProgrammingFaultsTest, TheUnitHoldsWhatTheToolHoldsOrTheToolSaysItFailed)
{
    switch (GetParam().road) {
    case Road::Editing:
    case Road::EditingClosing:
        runEditing();
        break;
    case Road::ProgSettings:
        runProgSettings();
        break;
    case Road::ProgInitFixed:
        runProgInitFixed();
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRoadVersionAndFault, ProgrammingFaultsTest, ::testing::ValuesIn(allCases()), caseName);

} // namespace

} // namespace tarntest
