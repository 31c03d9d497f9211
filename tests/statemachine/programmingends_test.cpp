// The factory programming and the production initialisation must end, with a word, whatever
// the unit sends: a unit that has fallen silent but keeps sending packets that answer nothing
// (a settings data packet or an acknowledgement now and then, more often than a response
// time-out) is given up within a bound, and a fixed-settings reply that names no settings
// version ends the road with a failure text instead of silently. When the fixed settings'
// request fails, the tool is not left in KL_ProgInit for good: a new search takes it back
// to the unit list, and the unit, selected again, is programmed.
#include "frame/tarnconstants.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "statemachine/programming/programmingengine.h"
#include "store/dbstore.h"
#include "tests/statemachine/progmachine.h"

#include <QElapsedTimer>

#include <string>
#include <vector>

namespace tarntest {

namespace {

enum class Road {
    ProgSettings, // KL_ProgSettings programs a unit with empty settings
    ProgInitFixed, // KL_ProgInit gives a unit its fixed settings (production run)
};

struct Case
{
    Road road;
    int version;
    int chatterType; // what the silent unit keeps sending: its type and subtype
    int chatterSubtype;
};

std::vector<Case> allCases()
{
    // Each road and version once, each kind of chatter on both roads.
    return {{Road::ProgSettings, 2, TP_SETTINGS, GET_SYSTEM},
            {Road::ProgSettings, 5, TP_RESPONSE, RESP_ACK_PUT_FIXED},
            {Road::ProgInitFixed, 2, TP_RESPONSE, RESP_ACK_PUT_FIXED},
            {Road::ProgInitFixed, 5, TP_SETTINGS, GET_SYSTEM}};
}

std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    return std::string(info.param.road == Road::ProgSettings ? "ProgSettings" : "ProgInitFixed") + "_V"
        + std::to_string(info.param.version) + (info.param.chatterType == TP_SETTINGS ? "_SettingsData" : "_AckOfNothing");
}

class ProgrammingEndsTest : public EditStateTest, public ::testing::WithParamInterface<Case>
{
};

// The unit falls silent at the opening frame (the fixed settings' request in KL_ProgInit) and
// then sends one packet that answers nothing every 300 ms (a response time-out is 1 s).
// Ten response time-outs are far more than three passes with their waits for quiet.
TEST_P(ProgrammingEndsTest, AUnitThatFellSilentIsGivenUpThoughItChatters)
{
    const Case c = GetParam();
    SimUnitProcess unit;
    const bool factory = c.road == Road::ProgSettings;
    const LoginUnit setup = emptyUnit(c.version, 60 + int(c.road) * 10 + c.version + (c.chatterType == TP_SETTINGS ? 0 : 1),
                                      factory ? "settings" : "fixed");
    ASSERT_TRUE(startUnit(unit, setup));
    const int openingType = factory ? (c.version > 2 ? TP_COMMAND : TP_SETTINGS) : TP_SETTINGS;
    const int openingSubtype = factory ? (c.version > 2 ? int(CMD_START_SETTINGS) : int(PUT_SYSTEM)) : int(GET_FIXED);
    ASSERT_TRUE(unit.command("silenceat " + frameAt(openingType, openingSubtype)));
    ProgMachine m;
    if (!factory)
        setProduction(*m.session);
    ASSERT_TRUE(m.start());
    m.selectEmpty(setup, factory ? DBS_STATUS_SETTINGS_EMPTY : DBS_STATUS_FIXED_EMPTY);
    const auto ended = [&] {
        return m.eventNames().contains(ProgramDone) || m.progUi.quits > 0
            || !m.progUi.statusLines.filter("Programming failed").isEmpty();
    };
    ASSERT_TRUE(unit.waitForFrame(openingType, openingSubtype, 5000));
    const int bound = 10 * ProgrammingEngine::responseTimeoutMs();
    QElapsedTimer clock;
    clock.start();
    while (!ended() && clock.elapsed() < bound) {
        ASSERT_TRUE(unit.command("unsolicited " + frameAt(c.chatterType, c.chatterSubtype)));
        spin(300);
    }
    EXPECT_TRUE(ended()) << "still in " << m.active().toStdString() << " after " << clock.elapsed()
                         << " ms, no failure said; frames sent: "
                         << unit.countFrames(openingType, openingSubtype);
    EXPECT_FALSE(m.eventNames().contains(ProgramDone));
    EXPECT_EQ(m.progUi.quits, 0);
}

INSTANTIATE_TEST_SUITE_P(SilentButChattering, ProgrammingEndsTest, ::testing::ValuesIn(allCases()), caseName);

class FixedReplyWithoutVersionTest : public EditStateTest, public ::testing::WithParamInterface<int>
{
};

// A unit with empty settings is selected; before its reply to the fixed settings' request
// (300 ms on its way) a fixed-settings packet without a body comes. Afterwards the unit
// holds what the tool says it programmed, or the status line says the unit was not.
TEST_P(FixedReplyWithoutVersionTest, TheFactoryProgrammingSucceedsOrSaysWhyNot)
{
    const int version = GetParam();
    SimUnitProcess unit;
    const LoginUnit setup = emptyUnit(version, 90 + version, "settings");
    ASSERT_TRUE(startUnit(unit, setup));
    ASSERT_TRUE(unit.command("reboottime 200"));
    ASSERT_TRUE(unit.command("late 300 " + frameAt(TP_SETTINGS, GET_FIXED)));
    ProgMachine m;
    ASSERT_TRUE(m.start());
    m.selectEmpty(setup, DBS_STATUS_SETTINGS_EMPTY);
    ASSERT_TRUE(unit.waitForFrame(TP_SETTINGS, GET_FIXED, 5000));
    ASSERT_TRUE(unit.command("unsolicited " + frameAt(TP_SETTINGS, GET_FIXED)));
    ASSERT_TRUE(waitFor([&] { return m.entered.contains("KL_ProgSettings") && m.active() == "WaitSelectKLN"; },
                        4 * ProgrammingEngine::responseTimeoutMs() + 4000))
        << m.active().toStdString();
    if (m.eventNames().contains(ProgramDone)) {
        ASSERT_TRUE(unit.waitForFrame(TP_COMMAND, CMD_REBOOT, 3000));
        ASSERT_TRUE(waitFor([&] { return unitReported(unit, "rebooted"); }, 5000));
        int unitKeys = 0;
        const QStringList differences = toolImageDifferences(unit, *m.session, version, &unitKeys);
        EXPECT_TRUE(differences.isEmpty()) << differences.join('\n').toStdString();
        return;
    }
    EXPECT_FALSE(m.progUi.errors.isEmpty())
        << "the unit was given up without a word; events: " << m.eventNames().join(',').toStdString()
        << "; status lines: " << m.progUi.statusLines.join(" | ").toStdString()
        << "; PUT frames the unit got: " << unit.countFrames(TP_SETTINGS, PUT_SYSTEM);
}

struct FixedRequestFault
{
    int version;
    bool silent; // silent for good, else refused to the limit
};

class FixedRequestFailsTest : public EditStateTest, public ::testing::WithParamInterface<FixedRequestFault>
{
};

TEST_P(FixedRequestFailsTest, ANewSearchLeavesTheFailedInitialisation)
{
    const FixedRequestFault f = GetParam();
    SimUnitProcess unit;
    const LoginUnit setup = emptyUnit(f.version, 80 + f.version + (f.silent ? 1 : 0), "settings");
    ASSERT_TRUE(startUnit(unit, setup));
    ASSERT_TRUE(unit.command("reboottime 200"));
    const QString fixedRequest = frameAt(TP_SETTINGS, GET_FIXED);
    ASSERT_TRUE(unit.command(f.silent ? "silenceat " + fixedRequest
                                      : QStringLiteral("nackat %1 %2").arg(fixedRequest).arg(ProgrammingEngine::maxNacks + 1)));
    ProgMachine m;
    ASSERT_TRUE(m.start());
    m.selectEmpty(setup, DBS_STATUS_SETTINGS_EMPTY);
    ASSERT_TRUE(waitFor([&] { return !m.progUi.statusLines.filter("Programming failed").isEmpty(); },
                        8 * ProgrammingEngine::responseTimeoutMs() + 2000))
        << m.active().toStdString();
    ASSERT_TRUE(unit.command("mode normal"));
    // The user searches again: the machine must leave the initialisation that failed.
    m.session->startNewDiscovery();
    EXPECT_TRUE(m.reach("WaitSelectKLN", 2000)) << "still in " << m.active().toStdString();
    if (m.active() != "WaitSelectKLN")
        return;
    m.selectEmpty(setup, DBS_STATUS_SETTINGS_EMPTY);
    EXPECT_TRUE(waitFor([&] { return m.eventNames().contains(ProgramDone); }, 8000)) << m.active().toStdString();
}

INSTANTIATE_TEST_SUITE_P(SettingsEmptyUnit, FixedRequestFailsTest,
                         ::testing::Values(FixedRequestFault{2, true}, FixedRequestFault{5, false}),
                         [](const ::testing::TestParamInfo<FixedRequestFault> &info) {
                             return "V" + std::to_string(info.param.version)
                                 + (info.param.silent ? "_SilentForGood" : "_RefusedToTheLimit");
                         });

INSTANTIATE_TEST_SUITE_P(StaleFixedPacket, FixedReplyWithoutVersionTest, ::testing::Values(2, 5));

} // namespace

} // namespace tarntest
