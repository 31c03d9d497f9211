// Programming a unit that restarts, answers late, falls silent or is asked for more while a
// programming runs, from the editing session and in the factory programming, for settings
// versions 2 and 5. The unit's acknowledgements name no request, so the tool may say "true"
// only after a clean pass: afterwards the unit, restarted, holds what the tool holds, or the
// tool said why it failed, kept what was staged, and a new programming then succeeds.
#include "frame/tarnconfig.h"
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
    Editing, // staged changes programmed from the editing session
    Factory, // KL_ProgSettings programs a unit with empty settings
};

enum class Fault {
    RestartWithFrameInFlight,   // the unit restarts while a group frame waits for its answer
    RestartWithClosingInFlight, // the same with the closing command
    LateCopyThenRefusal,        // a group's answer comes after the time-out; the closing command is refused once
    SilentForGood,              // the unit answers nothing any more
    ImportDuring,               // a settings import while the programming runs
    PutDuring,                  // a settings change while the programming runs
    FailureThenAgain,           // refused to the limit, then programmed again
    StrayAckWithFrameInFlight,  // an acknowledgement of nothing comes before a group's refusal
    StrayAckWithClosingInFlight, // the same before the closing command's refusal
    RestartOnClosing,           // the unit stores and restarts once it answered the closing command
    OpeningLostAfterVoid,       // a group is lost on its way, then the answer to the next pass's opening
};

struct Case
{
    Road road;
    int version;
    Fault fault;
};

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (int version : {2, 5}) {
        for (Fault fault : {Fault::RestartWithFrameInFlight, Fault::RestartWithClosingInFlight,
                            Fault::LateCopyThenRefusal, Fault::SilentForGood, Fault::ImportDuring, Fault::PutDuring,
                            Fault::FailureThenAgain, Fault::StrayAckWithFrameInFlight,
                            Fault::StrayAckWithClosingInFlight, Fault::OpeningLostAfterVoid})
            cases.push_back({Road::Editing, version, fault});
        if (version > 2)
            cases.push_back({Road::Editing, version, Fault::RestartOnClosing});
        for (Fault fault : {Fault::RestartWithFrameInFlight, Fault::RestartWithClosingInFlight,
                            Fault::LateCopyThenRefusal, Fault::SilentForGood, Fault::FailureThenAgain,
                            Fault::StrayAckWithFrameInFlight, Fault::StrayAckWithClosingInFlight})
            cases.push_back({Road::Factory, version, fault});
        if (version > 2)
            cases.push_back({Road::Factory, version, Fault::RestartOnClosing});
    }
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    static const char *const roads[] = {"Editing", "Factory"};
    static const char *const faults[] = {"RestartWithFrameInFlight", "RestartWithClosingInFlight",
                                         "LateCopyThenRefusal",     "SilentForGood",
                                         "ImportDuring",            "PutDuring",
                                         "FailureThenAgain",        "StrayAckWithFrameInFlight",
                                         "StrayAckWithClosingInFlight", "RestartOnClosing",
                                         "OpeningLostAfterVoid"};
    return std::string(roads[int(info.param.road)]) + "_V" + std::to_string(info.param.version) + "_"
        + faults[int(info.param.fault)];
}

struct Frame
{
    int type;
    int subtype;
    const char *name;
};

// The last staged group before the closing command; in the factory programming a group in
// the middle.
Frame groupOf(Road road)
{
    return road == Road::Editing ? Frame{TP_SETTINGS, PUT_MODEM, "PUT_MODEM"} : Frame{TP_SETTINGS, PUT_GPRS, "PUT_GPRS"};
}

// The command that closes a programming.
Frame closingOf(int version)
{
    if (version > 2)
        return {TP_COMMAND, CMD_STOP_SETTINGS, "CMD_STOP_SETTINGS"};
    return {TP_COMMAND, CMD_PROG_SETTINGS, "CMD_PROG_SETTINGS"};
}

QString at(const Frame &f)
{
    return QStringLiteral("%1 %2").arg(f.type).arg(f.subtype);
}

// The frame that opens every pass.
Frame openingOf(Road road, int version)
{
    if (version > 2)
        return {TP_COMMAND, CMD_START_SETTINGS, "CMD_START_SETTINGS"};
    return road == Road::Editing ? Frame{TP_SETTINGS, PUT_GSM, "PUT_GSM"} : Frame{TP_SETTINGS, PUT_SYSTEM, "PUT_SYSTEM"};
}

// The first frame of a pass: the editing session first asks for the unit's fixed settings.
// Every pass first asks which unit answers.
Frame firstOfPass(Road, int)
{
    return Frame{TP_SETTINGS, GET_FIXED, "GET_FIXED"};
}

bool failureExpected(Fault fault)
{
    return fault == Fault::SilentForGood || fault == Fault::FailureThenAgain;
}

// The unit misbehaves from the start of the programming on.
QStringList faultCommands(const Case &c)
{
    const Frame group = groupOf(c.road);
    const Frame closing = closingOf(c.version);
    // Later than a response time-out, earlier than a second one.
    const int lateMs = ProgrammingEngine::responseTimeoutMs() * 3 / 2;
    switch (c.fault) {
    case Fault::RestartWithFrameInFlight:
    case Fault::SilentForGood:
        return {QStringLiteral("silenceat %1").arg(at(group))};
    case Fault::RestartWithClosingInFlight:
        return {QStringLiteral("silenceat %1").arg(at(closing))};
    case Fault::LateCopyThenRefusal:
        return {QStringLiteral("late %1 %2").arg(lateMs).arg(at(group)), QStringLiteral("nackat %1 1").arg(at(closing))};
    case Fault::FailureThenAgain:
        return {QStringLiteral("nackat %1 %2").arg(at(group)).arg(ProgrammingEngine::maxNacks + 1)};
    case Fault::StrayAckWithFrameInFlight:
        // The refusal comes after the stray acknowledgement was taken for the group's answer.
        return {QStringLiteral("strayat %1").arg(at(group)), QStringLiteral("nackat %1 1").arg(at(group))};
    case Fault::StrayAckWithClosingInFlight:
        return {QStringLiteral("strayat %1").arg(at(closing)), QStringLiteral("nackat %1 1").arg(at(closing))};
    case Fault::RestartOnClosing:
        return {QStringLiteral("stoprestarts on")};
    case Fault::OpeningLostAfterVoid:
        // The unit says nothing from the void until the second pass's opening is asked again.
        return {QStringLiteral("dropat %1").arg(at(group)), QStringLiteral("loseat %1 2").arg(at(firstOfPass(c.road, c.version)))};
    case Fault::ImportDuring:
    case Fault::PutDuring:
        break;
    }
    return {};
}

QString joined(const QStringList &lines)
{
    return lines.join('\n');
}

class ProgrammingPassesTest : public EditStateTest, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        EditStateTest::SetUp();
        const Case c = GetParam();
        host = 170 + int(c.road) * 30 + (c.version > 2 ? 15 : 0) + int(c.fault);
    }

    // The restart of the unit with the frame in flight that the fault holds without answer.
    void restartWhenSilenced(SimUnitProcess &unit)
    {
        const Case c = GetParam();
        if (c.fault != Fault::RestartWithFrameInFlight && c.fault != Fault::RestartWithClosingInFlight)
            return;
        const Frame held = c.fault == Fault::RestartWithFrameInFlight ? groupOf(c.road) : closingOf(c.version);
        ASSERT_TRUE(unit.waitForFrame(held.type, held.subtype, 5000));
        ASSERT_TRUE(unit.command("reboot"));
    }

    // The failure said once, naming the frame (refused to the limit, or the first frame of
    // the pass after the void that the silent unit left unanswered), with the word that the
    // unit may hold part of the changes; no word of success.
    void expectFailureSaid(const QStringList &statusLines)
    {
        const Case c = GetParam();
        const QStringList failed = statusLines.filter(QStringLiteral("Programming failed"));
        ASSERT_EQ(failed.size(), 1) << joined(statusLines).toStdString();
        const Frame named = c.fault == Fault::SilentForGood ? firstOfPass(c.road, c.version) : groupOf(c.road);
        const QString what = c.fault == Fault::SilentForGood ? QStringLiteral("did not answer %1")
                                                             : QStringLiteral("refused %1");
        EXPECT_TRUE(failed.first().contains(what.arg(QLatin1String(named.name)))) << failed.first().toStdString();
        EXPECT_TRUE(failed.first().contains(QLatin1String("may hold part of the changes")))
            << failed.first().toStdString();
        EXPECT_FALSE(statusLines.contains(QStringLiteral("The dialer is restarting ...")));
    }

    // A restart forced a new pass: the opening frame went out again.
    void expectPassesAfterRestart(SimUnitProcess &unit)
    {
        const Case c = GetParam();
        const Frame opening = openingOf(c.road, c.version);
        if (c.fault == Fault::RestartWithFrameInFlight || c.fault == Fault::RestartWithClosingInFlight
            || c.fault == Fault::LateCopyThenRefusal || c.fault == Fault::StrayAckWithFrameInFlight
            || c.fault == Fault::StrayAckWithClosingInFlight || c.fault == Fault::OpeningLostAfterVoid) {
            EXPECT_EQ(unit.countFrames(opening.type, opening.subtype), 2) << opening.name;
        } else {
            EXPECT_EQ(unit.countFrames(opening.type, opening.subtype), 1) << opening.name;
        }
    }

    void runEditing();
    void runFactory();

    int host = 0;
};

void ProgrammingPassesTest::runEditing()
{
    const Case c = GetParam();
    LoginUnit setup;
    setup.settingsVersion = c.version;
    setup.host = host;
    SimUnitProcess unit;
    EditMachine m;
    ASSERT_TRUE(startEditing(unit, m, setup, {"reboottime 200"}));
    ASSERT_TRUE(stageGsmAndModem(m));
    const QMap<quint16, QString> tool = comparableSettings(imageSettings());
    for (const QString &command : faultCommands(c))
        ASSERT_TRUE(unit.command(command)) << command.toStdString();
    // A unit that stays silent after the programming failed is given up by the status poll,
    // as it should be; this unit comes back at once, which the poll might not wait for.
    if (c.fault == Fault::SilentForGood)
        m.edit->stopGetStatus();
    unit.clearFrames();

    ASSERT_TRUE(m.edit->startProgramSettings());
    ASSERT_TRUE(m.edit->programmingUnderWay());
    if (c.fault == Fault::ImportDuring) {
        // Refused before anything is dropped: the programming goes on with what it took.
        m.edit->importSettings(m.session->settingsFile);
        EXPECT_FALSE(m.edit->lastImportSucceeded());
        EXPECT_TRUE(m.ui.statusLines.contains("Import of settings failed: a programming is under way"));
    }
    if (c.fault == Fault::PutDuring) {
        // Refused, with the store untouched: it would be in neither programming.
        EXPECT_FALSE(m.edit->setGsm(R"({"pukcode": "33330003"})"));
        EXPECT_EQ(m.edit->stagedSettingsLst.size(), 2);
        EXPECT_TRUE(settingsDifferences(tool, comparableSettings(imageSettings())).isEmpty());
    }
    EXPECT_FALSE(m.edit->startProgramSettings());
    restartWhenSilenced(unit);
    // A silent unit is given up within four response time-outs.
    ASSERT_TRUE(waitFor([&] { return !m.edit->programmingUnderWay(); },
                        4 * ProgrammingEngine::responseTimeoutMs() + 2000));
    const bool success = m.edit->programResultFlag() == 1;
    EXPECT_EQ(success, !failureExpected(c.fault));
    if (!success) {
        expectFailureSaid(m.ui.statusLines);
        EXPECT_EQ(m.edit->stagedSettingsLst.size(), 2);
        if (c.fault == Fault::SilentForGood) {
            ASSERT_TRUE(unit.command("mode normal"));
        }
        // The session stays with its unit, also when the check for an empty unit list
        // comes: the staged changes wait for the next programming.
        m.session->clearDialers();
        m.session->startCheckDialersTmr();
        spin(TarnConfig::scaledMs(10000 + 2000) + 300);
        // Why it failed stays on the status line while the status poll goes on.
        EXPECT_TRUE(m.ui.statusLines.last().startsWith("Programming failed")) << joined(m.ui.statusLines).toStdString();
        EXPECT_FALSE(m.eventNames().contains(StartNewDiscover)) << joined(m.eventNames()).toStdString();
        ASSERT_EQ(m.active(), "KL_EditSettings");
        ASSERT_EQ(m.edit->stagedSettingsLst.size(), 2);
        ASSERT_TRUE(m.edit->startProgramSettings());
        ASSERT_TRUE(waitFor([&] { return !m.edit->programmingUnderWay(); }, 10000));
        ASSERT_EQ(m.edit->programResultFlag(), 1) << joined(m.ui.statusLines).toStdString();
    } else {
        EXPECT_TRUE(m.ui.statusLines.filter("Programming failed").isEmpty()) << joined(m.ui.statusLines).toStdString();
        expectPassesAfterRestart(unit);
    }
    EXPECT_TRUE(m.edit->stagedSettingsLst.isEmpty());
    expectRestartedUnitHolds(unit, c.version, tool);
}

void ProgrammingPassesTest::runFactory()
{
    const Case c = GetParam();
    SimUnitProcess unit;
    LoginUnit setup;
    setup.settingsVersion = c.version;
    setup.host = host;
    setup.moreArguments = QStringList{"--empty", "settings"};
    ASSERT_TRUE(startUnit(unit, setup) && unit.command("reboottime 200"));
    for (const QString &command : faultCommands(c))
        ASSERT_TRUE(unit.command(command)) << command.toStdString();
    ProgMachine m;
    ASSERT_TRUE(m.start());
    m.selectEmpty(setup, DBS_STATUS_SETTINGS_EMPTY);
    restartWhenSilenced(unit);
    const auto ended = [&] {
        return m.eventNames().contains(ProgramDone) || !m.progUi.statusLines.filter("Programming failed").isEmpty();
    };
    ASSERT_TRUE(waitFor(ended, 4 * ProgrammingEngine::responseTimeoutMs() + 4000)) << m.active().toStdString();
    const bool success = m.eventNames().contains(ProgramDone);
    EXPECT_EQ(success, !failureExpected(c.fault));
    if (!success) {
        expectFailureSaid(m.progUi.statusLines);
        ASSERT_TRUE(m.reach("WaitSelectKLN"));
        EXPECT_TRUE(m.eventNames().contains(StartNewDiscover));
        EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_REBOOT), 0);
        // Selected again, the unit is programmed.
        ASSERT_TRUE(unit.command("mode normal"));
        m.selectEmpty(setup, DBS_STATUS_SETTINGS_EMPTY);
        ASSERT_TRUE(waitFor([&] { return m.eventNames().contains(ProgramDone); }, 10000)) << m.active().toStdString();
    } else {
        EXPECT_TRUE(m.progUi.statusLines.filter("Programming failed").isEmpty());
        expectPassesAfterRestart(unit);
    }
    ASSERT_TRUE(unit.waitForFrame(TP_COMMAND, CMD_REBOOT, 3000));
    ASSERT_TRUE(waitFor([&] { return unitReported(unit, "rebooted"); }, 5000));
    int unitKeys = 0;
    const QStringList differences = toolImageDifferences(unit, *m.session, c.version, &unitKeys);
    EXPECT_TRUE(differences.isEmpty()) << joined(differences).toStdString();
    EXPECT_GT(unitKeys, 100);
}

TEST_P(ProgrammingPassesTest, TrueOnlyWhenTheUnitHoldsEveryStagedValue)
{
    if (GetParam().road == Road::Editing)
        runEditing();
    else
        runFactory();
}

INSTANTIATE_TEST_SUITE_P(RestartsLateAnswersSilenceAndRequestsMeanwhile, ProgrammingPassesTest,
                         ::testing::ValuesIn(allCases()), caseName);

} // namespace

} // namespace tarntest
