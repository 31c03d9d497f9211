// Programming a unit whose flash is still empty, against simulated units on loopback: the
// fixed-settings road (production parameters, or the web interface's fixed settings) and the
// settings-empty road, from WaitSelectKLN back to WaitSelectKLN, for every settings version;
// refusals and silence of the unit; the production parameters in the store.
#include "frame/productionparams.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "schemas/tables/schematables.h"
#include "statemachine/programming/prodfixedsettings.h"
#include "statemachine/states/discoverklns.h"
#include "statemachine/states/klproginit.h"
#include "statemachine/states/klprogsettings.h"
#include "statemachine/states/waitselectkln.h"
#include "statemachine/tarnevent.h"
#include "store/boardflash.h"
#include "store/dbschema.h"
#include "store/dbstore.h"
#include "tests/statemachine/progmachine.h"
#include "tests/support/logcapture.h"

#include <QCoreApplication>
#include <QDir>
#include <vector>

namespace tarntest {

namespace {

QString hexOfText(const QByteArray &text, int fieldSize)
{
    QByteArray field = text;
    field.append('\0');
    return QString::fromLatin1(field.toHex()).leftJustified(fieldSize * 2, '0');
}

// The fixed keys of the production parameters above, as the unit dumps them.
QMap<quint16, QString> productionFixed()
{
    return {{KEY_MAC, "001a2b3c4d5e"},
            {KEY_SERIAL, hexOfText("KL1540002", ProductionParams::serialFieldSize)},
            {KEY_FIXED_HWTYPE, hexOfText("KLR7500Q", ProductionParams::hwtypeFieldSize)},
            {KEY_VLKTYPE, QString::fromLatin1(QByteArray::fromRawData("\x68\x10", 2).toHex())},
            {KEY_FIXED_HWREVISION, "03"},
            {KEY_HWMODIFICATION, "01"},
            {KEY_SWSPECIAL, hexOfText("ab", ProductionParams::specialFieldSize)}};
}

int settingsFramesOf(SimUnitProcess &unit)
{
    int count = 0;
    for (const SimUnitProcess::Frame &frame : unit.frames()) {
        if (frame.type == TP_SETTINGS && frame.subtype > GET_MODEM && frame.subtype != PUT_FIXED)
            ++count;
    }
    return count;
}

class ProgStateTest : public LoginStateTest
{
protected:
    // A unit with an empty flash on host, reboots kept short.
    bool startEmpty(SimUnitProcess &unit, LoginUnit &setup, int version, const QString &empty)
    {
        setup.settingsVersion = version;
        setup.host = 40 + version;
        setup.serial = QStringLiteral("KL00000%1").arg(version);
        setup.mac = QStringLiteral("02:00:00:00:01:%1").arg(version, 2, 10, QLatin1Char('0'));
        setup.moreArguments = QStringList{"--empty", empty};
        return startUnit(unit, setup) && unit.command("reboottime 200");
    }

    // After a programming: every setting of the unit is what the tool programmed, which is
    // the factory defaults of the version over the unit's fixed settings.
    void expectUnitHoldsToolImage(SimUnitProcess &unit, const UnitSession &session, int version)
    {
        int unitKeys = 0;
        const QStringList differences = toolImageDifferences(unit, session, version, &unitKeys);
        EXPECT_TRUE(differences.isEmpty()) << differences.join('\n').toStdString();
        // The factory defaults are there: a unit fresh from programming has a location name
        // and every call list, channel and modem key of its version.
        EXPECT_GT(unitKeys, 100);
    }
};

TEST_F(ProgStateTest, SettingsEmptyUnitIsProgrammedWithTheFactoryDefaultsOfItsVersion)
{
    for (int version = 1; version <= 5; ++version) {
        SCOPED_TRACE(version);
        SimUnitProcess unit;
        LoginUnit setup;
        ASSERT_TRUE(startEmpty(unit, setup, version, "settings"));
        ProgMachine m;
        ASSERT_TRUE(m.start());
        m.selectEmpty(setup, DBS_STATUS_SETTINGS_EMPTY);
        ASSERT_TRUE(m.programmedAndBack()) << m.active().toStdString();

        // The event names no unit; the state learned the unit's version from its fixed settings,
        // and the programming first asks again which unit answers.
        EXPECT_EQ(unit.countFrames(TP_SETTINGS, GET_FIXED), 2);
        EXPECT_EQ(m.eventNames().filter(ProgramFactorySettings).size(), 1);
        EXPECT_EQ(m.eventNames().filter(ProgramDone).size(), 1);
        EXPECT_FALSE(m.eventNames().contains(StartNewDiscover));
        EXPECT_EQ(settingsFramesOf(unit), 21);
        const int framing = version > 2 ? 1 : 0;
        EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_START_SETTINGS), framing);
        EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_STOP_SETTINGS), framing);
        EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_PROG_SETTINGS), 1);
        EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_REBOOT), 1);
        EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_STOP_CONFIG), 0); // the programmed unit restarts instead
        // The restart's check is said while it runs, and then that the unit restarts.
        const int checking = m.progUi.statusLines.indexOf("Restarting the dialer: waiting for it to answer ...");
        EXPECT_GE(checking, 0) << m.progUi.statusLines.join(" | ").toStdString();
        EXPECT_GT(m.progUi.statusLines.indexOf("The dialer is restarting ..."), checking);
        expectUnitHoldsToolImage(unit, *m.session, version);
    }
}

TEST_F(ProgStateTest, FixedEmptyUnitGetsTheProductionParametersAndFactoryDefaults)
{
    for (int version = 1; version <= 5; ++version) {
        SCOPED_TRACE(version);
        SimUnitProcess unit;
        LoginUnit setup;
        ASSERT_TRUE(startEmpty(unit, setup, version, "fixed"));
        ProgMachine m;
        setProduction(*m.session);
        ASSERT_TRUE(m.start());
        m.selectEmpty(setup, DBS_STATUS_FIXED_EMPTY);
        // Production mode ends the program once the unit restarts; no ProgramDone.
        ASSERT_TRUE(waitFor([&] { return m.progUi.quits > 0 && unit.countFrames(TP_COMMAND, CMD_REBOOT) > 0; }, 8000))
            << m.active().toStdString();
        spin(TarnConfig::scaledMs(KL_ProgSettings::programDoneMs) + 100);
        EXPECT_EQ(m.progUi.quits, 1);
        EXPECT_FALSE(m.eventNames().contains(ProgramDone));
        EXPECT_EQ(unit.countFrames(TP_SETTINGS, PUT_FIXED), 1);

        const QMap<quint16, QString> held = unitSettings(unit);
        const QMap<quint16, QString> expected = productionFixed();
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(significant(it.key(), held.value(it.key())), significant(it.key(), it.value())) << it.key();
        // What the parameters do not cover stays the unit's.
        EXPECT_EQ(held.value(KEY_SETTINGS_VERSION), QStringLiteral("%1").arg(version, 2, 10, QLatin1Char('0')));
        expectUnitHoldsToolImage(unit, *m.session, version);
    }
}

TEST_F(ProgStateTest, FixedEmptyUnitTakesTheWebInterfacesFixedSettingsAndEndsInTheUnitList)
{
    SimUnitProcess unit;
    LoginUnit setup;
    ASSERT_TRUE(startEmpty(unit, setup, 4, "fixed"));
    ProgMachine m;
    ASSERT_TRUE(m.start());
    m.selectEmpty(setup, DBS_STATUS_FIXED_EMPTY);
    ASSERT_TRUE(m.reach("KL_ProgInit"));
    ASSERT_TRUE(waitFor([&] { return m.progUi.warnings == 1; }));
    EXPECT_EQ(m.progInit->setState, GET_FIXED);
    // Fixed-settings packets that nobody asked for raise no further box.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(unit.command(QStringLiteral("unsolicited %1 %2").arg(TP_SETTINGS).arg(GET_FIXED)));
    ASSERT_TRUE(unit.command("ping"));
    spin(200);
    EXPECT_EQ(m.progUi.warnings, 1);

    // Refused bodies send nothing.
    m.session->allowEditFixedSettings = true;
    EXPECT_FALSE(m.progInit->setFixed("{not json"));
    EXPECT_FALSE(m.progInit->setFixed("{}"));
    spin(100);
    EXPECT_EQ(unit.countFrames(TP_SETTINGS, PUT_FIXED), 0);

    // With the store's fixed settings (the unit's reply laid over by the production writer).
    setProduction(*m.session);
    m.session->productionMode = false;
    ASSERT_TRUE(prodfixed::storeFixedSettingsFmProdParams(prodfixed::paramsOf(*m.session)));
    EXPECT_TRUE(m.progInit->setFixed(QByteArray()));
    ASSERT_TRUE(m.programmedAndBack()) << m.active().toStdString();
    EXPECT_EQ(unit.countFrames(TP_SETTINGS, PUT_FIXED), 1);
    const QMap<quint16, QString> held = unitSettings(unit);
    EXPECT_EQ(held.value(KEY_MAC), "001a2b3c4d5e");
    expectUnitHoldsToolImage(unit, *m.session, 4);
}

TEST_F(ProgStateTest, SetFixedWithAnInvalidFrameReturnsFalseAndSendsNothing)
{
    SimUnitProcess unit;
    LoginUnit setup;
    ASSERT_TRUE(startEmpty(unit, setup, 5, "fixed"));
    ProgMachine m;
    ASSERT_TRUE(m.start());
    m.selectEmpty(setup, DBS_STATUS_FIXED_EMPTY);
    ASSERT_TRUE(waitFor([&] { return m.progUi.warnings == 1; }));

    // A table without the MAC row: the PUT_FIXED builder cannot fill its frame.
    uint16_t rows = 0;
    const SchemaEntry *table = schemaTableOfVersion(5, &rows);
    std::vector<SchemaEntry> withoutMac;
    for (uint16_t i = 0; i < rows; ++i) {
        if (table[i].key != KEY_MAC)
            withoutMac.push_back(table[i]);
    }
    ASSERT_EQ(altSettingsSetSchemaTable(withoutMac.data(), uint16_t(withoutMac.size())), 0);
    LogCapture log;
    EXPECT_FALSE(m.progInit->setFixed(QByteArray()));
    altSettingsSetSchemaTable(table, rows);
    EXPECT_TRUE(log.contains(QtCriticalMsg, "Error klcp put fixed"));
    EXPECT_NE(m.progInit->setState, PUT_FIXED);
    spin(2 * ProgrammingEngine::responseTimeoutMs() + 100);
    EXPECT_EQ(unit.countFrames(TP_SETTINGS, PUT_FIXED), 0);
    EXPECT_FALSE(m.eventNames().contains(ProgramFactorySettings));
    EXPECT_EQ(m.active(), "KL_ProgInit");
}

// A road with a unit told how to misbehave, and what the road then shows.
struct MisbehaviourCase
{
    const char *name;
    QStringList unitCommands;
    QString empty;
    bool production;
    std::function<void(ProgMachine &, SimUnitProcess &, LogCapture &)> check;
};

class ProgMisbehaviourTest : public ProgStateTest
{
protected:
    void run(const std::vector<MisbehaviourCase> &cases)
    {
        for (const MisbehaviourCase &c : cases) {
            SCOPED_TRACE(c.name);
            SimUnitProcess unit;
            LoginUnit setup;
            ASSERT_TRUE(startEmpty(unit, setup, 3, c.empty));
            for (const QString &command : c.unitCommands)
                ASSERT_TRUE(unit.command(command)) << command.toStdString();
            ProgMachine m;
            if (c.production)
                setProduction(*m.session);
            ASSERT_TRUE(m.start());
            LogCapture log;
            m.selectEmpty(setup, c.empty == "fixed" ? DBS_STATUS_FIXED_EMPTY : DBS_STATUS_SETTINGS_EMPTY);
            c.check(m, unit, log);
        }
    }
};

TEST_F(ProgMisbehaviourTest, RefusalsOfTheUnit)
{
    run({
        {"FifthNackInARowGivesTheUnitUp",
         {QStringLiteral("late 300 %1 %2").arg(TP_SETTINGS).arg(GET_FIXED)},
         "settings",
         false,
         [](ProgMachine &m, SimUnitProcess &unit, LogCapture &log) {
             // The unit refuses everything once it has answered GET_FIXED.
             ASSERT_TRUE(unit.waitForFrame(TP_SETTINGS, GET_FIXED, 2000));
             ASSERT_TRUE(unit.command("mode nack"));
             ASSERT_TRUE(m.programmedAndBack());
             EXPECT_TRUE(m.eventNames().contains(StartNewDiscover));
             EXPECT_FALSE(m.eventNames().contains(ProgramDone));
             EXPECT_GE(log.count("RESP_NACK"), 5);
             // Not programmed, and nothing sent to end a login: this road claimed none, and
             // a flag the unit holds may be another tool's.
             EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_STOP_CONFIG), 0);
             EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_REBOOT), 0);
         }},
        {"NackOfPutFixedSendsItAgain",
         {QStringLiteral("nackat %1 %2 1").arg(TP_SETTINGS).arg(PUT_FIXED)},
         "fixed",
         true,
         [](ProgMachine &m, SimUnitProcess &unit, LogCapture &log) {
             ASSERT_TRUE(waitFor([&] { return log.contains(QtCriticalMsg, "RESP_NACK"); }));
             // Refused once, the fixed settings go again and their acknowledgement moves on.
             ASSERT_TRUE(waitFor([&] { return m.eventNames().contains(ProgramFactorySettings); }));
             EXPECT_EQ(unit.countFrames(TP_SETTINGS, PUT_FIXED), 2);
         }},
    });
}

TEST_F(ProgMisbehaviourTest, SilenceOfTheUnit)
{
    run({
        {"AUnitBackAfterASilenceIsProgrammedInANewPass",
         {QStringLiteral("silenceat %1 %2").arg(TP_SETTINGS).arg(PUT_SERVER)},
         "settings",
         false,
         [](ProgMachine &m, SimUnitProcess &unit, LogCapture &log) {
             ASSERT_TRUE(unit.waitForFrame(TP_SETTINGS, PUT_SERVER, 3000));
             // Unanswered, the frame voids the pass: nothing behind it goes out.
             ASSERT_TRUE(waitFor([&] { return log.contains("void"); }, 3000));
             EXPECT_EQ(m.active(), "KL_ProgSettings");
             EXPECT_EQ(unit.countFrames(TP_SETTINGS, PUT_GPRS), 0);
             // The unit comes back: the programming starts again from its opening frame.
             ASSERT_TRUE(unit.command("mode normal"));
             ASSERT_TRUE(m.programmedAndBack());
             EXPECT_TRUE(m.eventNames().contains(ProgramDone));
             EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_START_SETTINGS), 2);
             EXPECT_EQ(unit.countFrames(TP_SETTINGS, PUT_SERVER), 2);
             EXPECT_EQ(unit.countFrames(TP_SETTINGS, PUT_GPRS), 1);
         }},
        {"ASilentUnitIsGivenUpWithAWord",
         {QStringLiteral("mode silent")},
         "settings",
         false,
         [](ProgMachine &m, SimUnitProcess &unit, LogCapture &) {
             const auto failed = [&] { return m.progUi.statusLines.filter("Programming failed").size(); };
             // Silent from the first request on: the opening request of each of two passes is
             // asked twice, with a quiet wait between the passes.
             ASSERT_TRUE(waitFor([&] { return failed() > 0; }, 5 * ProgrammingEngine::responseTimeoutMs() + 1000));
             EXPECT_TRUE(m.progUi.statusLines.contains("Programming failed: the dialer did not answer GET_FIXED"))
                 << m.progUi.statusLines.join('\n').toStdString();
             EXPECT_EQ(unit.countFrames(TP_SETTINGS, GET_FIXED), 4);
             spin(ProgrammingEngine::responseTimeoutMs());
             EXPECT_EQ(unit.countFrames(TP_SETTINGS, GET_FIXED), 4);
             EXPECT_EQ(failed(), 1);
             // Back to the unit list, where the unit can be selected again.
             EXPECT_EQ(m.active(), "WaitSelectKLN");
             EXPECT_FALSE(m.eventNames().contains(ProgramFactorySettings));
         }},
    });
}

TEST_F(ProgStateTest, TheCheckForAnEmptyUnitListLeavesAProgrammingAlone)
{
    // Programming empties the unit list; the check that follows every discovery broadcast
    // (10 s later) must not start a new search under it: that search took the machine back
    // to the unit list, and in production mode the unit's next offer programmed it again.
    // The search waits until the programming is over.
    for (const bool production : {false, true}) {
        SCOPED_TRACE(production ? "production" : "settings empty");
        SimUnitProcess unit;
        LoginUnit setup;
        ASSERT_TRUE(startEmpty(unit, setup, 3, production ? "fixed" : "settings"));
        // Answers slow enough for the programming to outlast the check.
        ASSERT_TRUE(unit.command("delay 40"));
        ProgMachine m;
        if (production)
            setProduction(*m.session);
        ASSERT_TRUE(m.start());
        m.selectEmpty(setup, production ? DBS_STATUS_FIXED_EMPTY : DBS_STATUS_SETTINGS_EMPTY);
        ASSERT_TRUE(m.reach("KL_ProgSettings"));
        m.session->startCheckDialersTmr(); // as a discovery broadcast does
        ASSERT_TRUE(unit.waitForFrame(TP_COMMAND, CMD_REBOOT, 8000)) << m.active().toStdString();
        // Past the check and the search it would have started.
        spin(TarnConfig::scaledMs(10000 + 2000) + 200);
        ASSERT_TRUE(waitFor([&] { return production ? m.progUi.quits > 0 : m.eventNames().contains(ProgramDone); }))
            << m.eventNames().join(", ").toStdString();
        const QStringList names = m.eventNames();
        const int search = int(names.indexOf(StartNewDiscover));
        if (production) {
            EXPECT_EQ(search, -1);
        } else {
            EXPECT_TRUE(search == -1 || search > names.indexOf(ProgramDone)) << names.join(", ").toStdString();
        }
        EXPECT_EQ(m.entered.count("KL_ProgSettings"), 1);
        EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_PROG_SETTINGS), 1);
        EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_REBOOT), 1);
        EXPECT_EQ(m.progUi.quits, production ? 1 : 0);
    }
}

TEST_F(ProgStateTest, SecondProgrammingAcknowledgementRestartsNothingMore)
{
    SimUnitProcess unit;
    LoginUnit setup;
    ASSERT_TRUE(startEmpty(unit, setup, 2, "settings"));
    ProgMachine m;
    ASSERT_TRUE(m.start());
    m.selectEmpty(setup, DBS_STATUS_SETTINGS_EMPTY);
    ASSERT_TRUE(unit.waitForFrame(TP_COMMAND, CMD_REBOOT, 5000));
    ASSERT_EQ(m.active(), "KL_ProgSettings");
    // An answer to a copy of CMD_PROG_SETTINGS that came late.
    uint8_t ack[KLCP_RESPONSE_SIZE] = {};
    klcpBuildResponse(ack, RESP_ACK_PROG_SETTINGS);
    m.progSettings->responseFromDeviceRcvd(ack);
    ASSERT_TRUE(m.programmedAndBack());
    spin(TarnConfig::scaledMs(KL_ProgSettings::programDoneMs) + 100);
    EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_REBOOT), 1);
    EXPECT_EQ(m.eventNames().filter(ProgramDone).size(), 1);
}

TEST_F(ProgStateTest, RefusedProductionParametersWriteNothingAndProgramNothing)
{
    SimUnitProcess unit;
    LoginUnit setup;
    ASSERT_TRUE(startEmpty(unit, setup, 2, "fixed"));
    ProgMachine m;
    setProduction(*m.session);
    m.session->prodVlktype = QStringLiteral("70000");
    ASSERT_TRUE(m.start());
    m.selectEmpty(setup, DBS_STATUS_FIXED_EMPTY);
    ASSERT_TRUE(waitFor([&] { return !m.progUi.errors.isEmpty(); }));
    spin(200);
    EXPECT_EQ(unit.countFrames(TP_SETTINGS, PUT_FIXED), 0);
    EXPECT_EQ(m.active(), "KL_ProgInit");
    const QMap<quint16, QString> tool = toolImage(m.session->settingsFile, 2);
    EXPECT_FALSE(tool.contains(KEY_SERIAL) && tool.value(KEY_SERIAL).startsWith("4b4c313534"));
}

} // namespace

} // namespace tarntest
