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
#include "tests/statemachine/editmachine.h"
#include "tests/support/logcapture.h"

#include <QCoreApplication>
#include <QDir>
#include <vector>

namespace tarntest {

namespace {

class ProgUi : public LoginUi
{
public:
    int quits = 0;
    int warnings = 0;
    QStringList errors;
    void productionQuit() override { ++quits; }
    void showWarning(const QString &, const QString &) override { ++warnings; }
    void statusMessage(const QString &text, bool error, bool log) override
    {
        if (error)
            errors << text;
        LoginUi::statusMessage(text, error, log);
    }
};


// DiscoverKLNs (schema library, endpoint on the loopback adapter) with WaitSelectKLN and the
// two programming states, wired as the real tree wires them.
class ProgMachine
{
public:
    ProgMachine()
        : session(std::make_unique<UnitSession>(CommandLineOptions()))
    {
        adapter.ip = loopbackAddress(1);
        adapter.broadcast = TarnConfig::broadcastAddress();
        session->setAdapter(&adapter);
        session->setUi(&progUi);
        machine = std::make_unique<EventRecordingMachine>(session.get(), &progUi, events);
        session->stateMachine = machine.get();
        TarnStateMachine *poster = machine.get();
        session->setEventPoster([poster](const QString &name, bool trace, const QString &ipAddr) {
            return poster->postTarnEvent(name, trace, ipAddr);
        });
        discover = new DiscoverKLNs(machine.get());
        machine->setInitialState(discover);
        waitSelect = new WaitSelectKLN(discover);
        discover->setInitialState(waitSelect);
        progInit = new KL_ProgInit(discover);
        progSettings = new KL_ProgSettings(discover);
        addTrans(waitSelect, progInit, FixedSettingsEmpty);
        addTrans(waitSelect, progInit, SettingsEmpty);
        addTrans(progInit, progSettings, ProgramFactorySettings);
        addTrans(progSettings, waitSelect, StartNewDiscover);
        addTrans(progSettings, waitSelect, ProgramDone);
        for (QAbstractState *state : machine->findChildren<QAbstractState *>())
            QObject::connect(state, &QAbstractState::entered, [this, state] { entered << state->objectName(); });
    }

    ~ProgMachine()
    {
        session->setEventPoster(nullptr);
        session->stateMachine = nullptr;
        machine->stop();
        QCoreApplication::processEvents();
        machine.reset();
    }

    bool start()
    {
        machine->start();
        return reach(QStringLiteral("WaitSelectKLN"));
    }
    bool reach(const QString &stateName, int timeoutMs = 5000)
    {
        return waitFor([&] { return active() == stateName; }, timeoutMs);
    }
    QString active() const { return session->activeState ? session->activeState->objectName() : QString(); }
    QStringList eventNames() const { return eventNamesOf(events); }

    // Lists the unit with its DbStatus and selects it.
    void selectEmpty(const LoginUnit &unit, quint8 dbStatus)
    {
        QString loc = QStringLiteral("Unit %1").arg(unit.host), type = QStringLiteral("KLQ8"), serial = unit.serial,
                ip = loopbackAddress(unit.host), mac = unit.mac, port = QStringLiteral("80");
        session->dialerDiscovered(loc, type, serial, ip, mac, port, false, dbStatus);
        session->macAddressSelected(mac);
    }

    // Back in WaitSelectKLN after having been through KL_ProgSettings.
    bool programmedAndBack(int timeoutMs = 8000)
    {
        return waitFor([this] { return entered.contains("KL_ProgSettings") && active() == "WaitSelectKLN"; },
                       timeoutMs);
    }

    ProgUi progUi;
    FakeAdapter adapter;
    std::unique_ptr<UnitSession> session;
    QList<MachineEvent> events;
    std::unique_ptr<TarnStateMachine> machine;
    QStringList entered;
    DiscoverKLNs *discover = nullptr;
    WaitSelectKLN *waitSelect = nullptr;
    KL_ProgInit *progInit = nullptr;
    KL_ProgSettings *progSettings = nullptr;
};

const QString prodMac = QStringLiteral("00:1A:2B:3C:4D:5E");

void setProduction(UnitSession &session)
{
    session.productionMode = true;
    session.prodMacAddress = prodMac;
    session.prodSerial = QStringLiteral("KL1540002");
    session.prodHwtype = QStringLiteral("KLR7500Q");
    session.prodVlktype = QStringLiteral("4200");
    session.prodHwrevision = QStringLiteral("3");
    session.prodHwmodification = QStringLiteral("1");
    session.prodSpecial = QStringLiteral("ab");
}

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

// Text fields compare up to their NUL: the bytes behind it carry no meaning.
QString significant(quint16 key, const QString &hex)
{
    if (key != KEY_SERIAL && key != KEY_FIXED_HWTYPE && key != KEY_SWSPECIAL && key != KEY_SWVERSION)
        return hex;
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    return QString::fromLatin1(bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0')).toHex());
}

// The tool's image of the unit under the table of `version`, as the unit dumps its own. The
// unit list closes the image; it is opened again for reading.
QMap<quint16, QString> toolImage(const QString &file, int version)
{
    EXPECT_TRUE(Board_Flash_Open(file.toLocal8Bit().constData(), 0)) << file.toStdString();
    DbStoreInit(1);
    uint16_t rows = 0;
    const SchemaEntry *table = schemaTableOfVersion(version, &rows);
    EXPECT_NE(table, nullptr);
    altSettingsSetSchemaTable(table, rows);
    return imageSettings();
}

int settingsFramesOf(const SimUnitProcess &unit)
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
        const QMap<quint16, QString> tool = toolImage(session.settingsFile, version);
        const QMap<quint16, QString> held = unitSettings(unit);
        ASSERT_FALSE(held.isEmpty());
        QMap<quint16, QString> mine, theirs;
        for (auto it = tool.begin(); it != tool.end(); ++it)
            mine.insert(it.key(), significant(it.key(), it.value()));
        // PUT_FIXED carries the write-allow flag of the session, not the stored key.
        mine.remove(KEY_ALLOW_EDIT_FIXED);
        for (auto it = held.begin(); it != held.end(); ++it) {
            if (it.key() != KEY_ALLOW_EDIT_FIXED)
                theirs.insert(it.key(), significant(it.key(), it.value()));
            // A key the tool holds no value for travels as zeros, and the unit keeps those.
            if (!tool.contains(it.key()) && it.value().count('0') == it.value().size())
                mine.insert(it.key(), it.value());
        }
        EXPECT_TRUE(settingsDifferences(mine, theirs).isEmpty())
            << settingsDifferences(mine, theirs).join('\n').toStdString();
        // The factory defaults are there: a unit fresh from programming has a location name
        // and every call list, channel and modem key of its version.
        EXPECT_GT(held.size(), 100);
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

        // The event names no unit; the state learned the unit's version from its fixed settings.
        EXPECT_EQ(unit.countFrames(TP_SETTINGS, GET_FIXED), 1);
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
        EXPECT_TRUE(m.progUi.statusLines.contains("The dialer is restarting ..."));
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
    spin(TarnConfig::scaledMs(responseTimeout()) + TarnConfig::scaledMs(KL_ProgInit::resendDelayMs) + 100);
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
             // Not programmed: the unit's configuration session is ended instead.
             EXPECT_TRUE(unit.waitForFrame(TP_COMMAND, CMD_STOP_CONFIG, 2000));
             EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_REBOOT), 0);
         }},
        {"NackOfPutFixedKeepsWaitingForTheAcknowledgement",
         {QStringLiteral("nackat %1 %2 1").arg(TP_SETTINGS).arg(PUT_FIXED)},
         "fixed",
         true,
         [](ProgMachine &m, SimUnitProcess &, LogCapture &log) {
             ASSERT_TRUE(waitFor([&] { return log.contains(QtCriticalMsg, "RESP_NACK"); }));
             spin(TarnConfig::scaledMs(responseTimeout()) * 2);
             EXPECT_EQ(m.active(), "KL_ProgInit");
             EXPECT_EQ(m.progInit->setState, PUT_FIXED);
             EXPECT_FALSE(m.eventNames().contains(ProgramFactorySettings));
         }},
    });
}

TEST_F(ProgMisbehaviourTest, SilenceOfTheUnit)
{
    run({
        {"SilentUnitIsAskedAgainUntilItAnswers",
         {QStringLiteral("silenceat %1 %2").arg(TP_SETTINGS).arg(PUT_SERVER)},
         "settings",
         false,
         [](ProgMachine &m, SimUnitProcess &unit, LogCapture &log) {
             ASSERT_TRUE(unit.waitForFrame(TP_SETTINGS, PUT_SERVER, 3000));
             // Each time-out sends the next frame and queues the unanswered one again.
             const int before = unit.frames().size();
             ASSERT_TRUE(waitFor([&] { return unit.frames().size() >= before + 3; }, 6000));
             EXPECT_EQ(m.active(), "KL_ProgSettings");
             EXPECT_TRUE(log.contains("klResponseTimeout"));
             EXPECT_TRUE(log.contains("resendAfterInitPclSocket"));
             // The unit comes back: the programming completes.
             ASSERT_TRUE(unit.command("mode normal"));
             ASSERT_TRUE(m.programmedAndBack());
             EXPECT_TRUE(m.eventNames().contains(ProgramDone));
         }},
        {"SilentUnitIsAskedForItsFixedSettingsAgain",
         {QStringLiteral("mode silent")},
         "settings",
         false,
         [](ProgMachine &m, SimUnitProcess &unit, LogCapture &) {
             ASSERT_TRUE(waitFor([&] { return unit.countFrames(TP_SETTINGS, GET_FIXED) >= 3; }, 6000));
             EXPECT_EQ(m.active(), "KL_ProgInit");
             EXPECT_TRUE(m.progUi.statusLines.contains("Get fixed settings ..."));
         }},
    });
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
