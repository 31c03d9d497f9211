// Settings changes of the editing session programmed into simulated units: every group's
// applier, the frames on the wire for settings versions 1-2 and 3-5, the read-back after the
// unit's reboot, refusals that must leave everything as it was, and the fixed settings.
#include "tests/statemachine/editmachine.h"
#include "tests/statemachine/groupchanges.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"
#include "protocol/settingsmessages.h"
#include "settings/typedsettings.h"
#include "statemachine/programming/programmingengine.h"
#include "statemachine/editing/unitidentity.h"
#include "statemachine/requests/unitframes.h"
#include "statemachine/states/discoverklns.h"
#include "statemachine/states/kleditsettings.h"
#include "store/dbschema.h"
#include "tests/support/logcapture.h"

using namespace tarntest;

namespace {

// The unit's frames of programming, in order of arrival: settings PUT frames and commands.
QStringList programmingFrames(SimUnitProcess &unit)
{
    QStringList kinds;
    for (const SimUnitProcess::Frame &frame : unit.frames()) {
        if ((frame.type == TP_SETTINGS && frame.subtype >= PUT_FIXED) || frame.type == TP_COMMAND)
            kinds << frame.kind.section(QLatin1Char('/'), 1);
    }
    return kinds;
}

QStringList stagedKinds(const KL_EditSettings &edit)
{
    QStringList kinds;
    for (const QByteArray &frame : edit.stagedSettingsLst) {
        QByteArray plain = frame;
        klcpUnscrambleIfEnabled(reinterpret_cast<uint8_t *>(plain.data()), size_t(plain.size()));
        kinds << QString::fromLatin1(klcpSettingsKindName(klcpGetSubtype(reinterpret_cast<const uint8_t *>(plain.constData()))));
    }
    return kinds;
}

// The frames programming sends for the staged ones, by settings version.
QStringList expectedWire(int version, const QStringList &staged)
{
    if (version > 2)
        return QStringList{"CMD_START_SETTINGS"} + staged + QStringList{"CMD_STOP_SETTINGS"};
    return staged + QStringList{"CMD_PROG_SETTINGS", "CMD_REBOOT"};
}

std::string text(const QStringList &list)
{
    return list.join(", ").toStdString();
}

// The tool's image without the login flag, which every login sets again.
QMap<quint16, QString> comparable(QMap<quint16, QString> values)
{
    values.remove(1008);
    values.remove(KEY_SETTINGS_CHANGED);
    return values;
}

class EditProgramTest : public EditStateTest
{
protected:
    // Programs what is staged; waits until the unit has it and, for versions 1-2, was told
    // to restart and came back restarted (the result is true once that is seen).
    static void program(SimUnitProcess &unit, EditMachine &m, int version)
    {
        ASSERT_TRUE(m.edit->startProgramSettings());
        if (version > 2) {
            ASSERT_TRUE(waitFor([&] { return m.edit->programResultFlag() == 1; }, 8000));
            ASSERT_TRUE(waitFor([&] { return unit.countFrames(TP_COMMAND, CMD_STOP_SETTINGS) == 1; }, 3000));
        } else {
            ASSERT_TRUE(unit.waitForFrame(TP_COMMAND, CMD_REBOOT, 8000));
            EXPECT_TRUE(waitFor([&] { return m.edit->programResultFlag() == 1; }, 8000));
        }
        EXPECT_TRUE(m.edit->_programmed);
    }

    // Leaves the session, waits for the unit to come back from its restart and reads it again.
    static void readAgainAfterReboot(SimUnitProcess &unit, EditMachine &m, const LoginUnit &setup)
    {
        ASSERT_TRUE(m.post(StartNewDiscover));
        ASSERT_TRUE(m.reach("WaitSelectKLN"));
        ASSERT_TRUE(waitFor([&] { return unitReported(unit, "rebooted"); }, 5000));
        m.select(setup);
        ASSERT_TRUE(m.readComplete()) << "stuck in " << m.active().toStdString();
    }
};

TEST_F(EditProgramTest, AChangeOfEveryGroupIsProgrammedAndReadBackAfterTheReboot)
{
    int host = 140;
    for (const int version : {2, 5}) {
        SCOPED_TRACE(version);
        LoginUnit setup;
        setup.settingsVersion = version;
        setup.host = host++;
        SimUnitProcess unit;
        EditMachine m;
        ASSERT_TRUE(startEditing(unit, m, setup, {"reboottime 200"}));

        const QMap<quint16, QString> before = imageSettings();
        unit.clearFrames(); // versions 1 and 2 log in with PUT_SYSTEM
        int staged = 0;
        for (const GroupChange &c : everyGroupChange()) {
            SCOPED_TRACE(c.group);
            EXPECT_TRUE(c.apply(*m.edit, c.body));
            staged += c.putFrames;
            EXPECT_EQ(m.edit->stagedSettingsLst.size(), staged);
            EXPECT_NE(imageSettings().value(c.key), before.value(c.key)) << "the change changed nothing";
        }
        const QMap<quint16, QString> changed = imageSettings();
        EXPECT_EQ(getUint8SettingValue(KEY_SETTINGS_CHANGED), 1);
        for (const char *status : {"Apply system settings ...", "Apply ethernet settings ...", "Apply GPRS settings ...",
                                   "Apply Call list settings ...", "Apply input/output nr: 2 ...",
                                   "Apply input/output nr: 3 ...", "Apply Modem settings ..."})
            EXPECT_TRUE(m.ui.statusLines.contains(status)) << status;
        // Nothing reaches the unit before programming.
        spin(200);
        EXPECT_TRUE(programmingFrames(unit).filter("PUT_").isEmpty()) << text(programmingFrames(unit));

        const QStringList wire = expectedWire(version, stagedKinds(*m.edit));
        unit.clearFrames();
        program(unit, m, version);
        if (version > 2) {
            ASSERT_TRUE(unit.command("reboot"));
        }
        EXPECT_EQ(text(programmingFrames(unit)), text(wire));

        readAgainAfterReboot(unit, m, setup);
        const QMap<quint16, QString> readBack = imageSettings();
        const QStringList differences = settingsDifferences(comparable(changed), comparable(readBack));
        EXPECT_TRUE(differences.isEmpty()) << differences.join('\n').toStdString();
        for (const GroupChange &c : everyGroupChange())
            EXPECT_EQ(readBack.value(c.key).toStdString(), changed.value(c.key).toStdString()) << c.group;
    }
}

TEST_F(EditProgramTest, TheWireCarriesTheStagedFramesInOrderFramedByTheVersionsCommands)
{
    struct Case
    {
        int version;
        int gsmChanges; // PUT "/settings/gsm" this many times before programming
    };
    const Case cases[] = {{1, 2}, {2, 0}, {3, 2}, {4, 0}, {5, 2}};
    int host = 145;
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("version %1, %2 changes").arg(c.version).arg(c.gsmChanges).toStdString());
        LoginUnit setup;
        setup.settingsVersion = c.version;
        setup.host = host++;
        SimUnitProcess unit;
        EditMachine m;
        ASSERT_TRUE(startEditing(unit, m, setup));
        QStringList staged;
        for (int i = 0; i < c.gsmChanges; ++i) {
            ASSERT_TRUE(m.edit->setGsm(QStringLiteral(R"({"pukcode": "1111222%1"})").arg(i).toUtf8()));
            staged << "PUT_GSM";
        }
        unit.clearFrames();
        program(unit, m, c.version);
        spin(200);
        EXPECT_EQ(text(programmingFrames(unit)), text(expectedWire(c.version, staged)));
        // What the unit took is no longer staged: a later programming does not send it again.
        EXPECT_TRUE(m.edit->stagedSettingsLst.isEmpty());
    }
}

TEST_F(EditProgramTest, TheEndOfProgrammingRunsOncePerProgramming)
{
    LoginUnit setup;
    setup.settingsVersion = 2;
    setup.host = 151;
    SimUnitProcess unit;
    EditMachine m;
    // A unit that acknowledges the reboot lets the queue run dry again and again.
    ASSERT_TRUE(startEditing(unit, m, setup, {"reboottime 100", "rebootack on"}));
    ASSERT_TRUE(m.edit->setModem(R"({"connectString": "ATDT999"})"));
    // The unit list's check would end the programmed unit's session 10 s (scaled) after
    // the programming; held off, the session stays for the polls below.
    m.session->checkDialersTmrArmed = true;
    unit.clearFrames();
    program(unit, m, 2);
    ASSERT_TRUE(waitFor([&] { return unitReported(unit, "rebooted"); }, 3000));
    // The poll goes on after the restart, each time emptying the queue.
    const int polls = unit.countFrames(TP_ALL_STATUS);
    // Each of them within a poll's pause and, on a busy machine, a response time-out.
    const int pollBoundMs = TarnConfig::scaledMs(KL_EditSettings::statusPollMs) + ProgrammingEngine::responseTimeoutMs();
    ASSERT_TRUE(waitFor([&] { return unit.countFrames(TP_ALL_STATUS) >= polls + 8; }, 8 * pollBoundMs + 2000));
    EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_PROG_SETTINGS), 1);
    EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_REBOOT), 1);

    // The unit took the programming and restarts: a second one (a double click) is refused,
    // and the result stays true.
    EXPECT_FALSE(m.edit->startProgramSettings());
    spin(300);
    EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_PROG_SETTINGS), 1);
    EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_REBOOT), 1);
    EXPECT_EQ(m.edit->programResultFlag(), 1);
}

TEST_F(EditProgramTest, CommandsGoOutAtOnceAndAreNeverStaged)
{
    LoginUnit setup;
    setup.host = 152;
    SimUnitProcess unit;
    EditMachine m;
    ASSERT_TRUE(startEditing(unit, m, setup));
    EXPECT_TRUE(m.edit->sendCliCommand(QStringLiteral("status")));
    EXPECT_TRUE(m.edit->setOutput(3, 1));
    EXPECT_TRUE(m.edit->resetPulseCounters());
    EXPECT_TRUE(m.ui.statusLines.contains("Set output ..."));
    EXPECT_TRUE(m.edit->stagedSettingsLst.isEmpty());
    SimUnitProcess::Frame cli;
    ASSERT_TRUE(unit.waitForFrame(TP_COMMAND, CMD_CLI_COMMAND, 3000, &cli));
    EXPECT_EQ(cli.bytes.mid(8, 7), QByteArray("status\0", 7));
    SimUnitProcess::Frame output;
    ASSERT_TRUE(unit.waitForFrame(TP_COMMAND, CMD_SET_OUTPUT, 3000, &output));
    EXPECT_EQ(output.bytes.mid(8, 2), QByteArray("\x03\x01", 2));
    EXPECT_TRUE(unit.waitForFrame(TP_COMMAND, CMD_RESET_PULSE_COUNTERS, 3000));
    EXPECT_TRUE(m.queueIdle());
    EXPECT_FALSE(m.edit->busy());
}

TEST_F(EditProgramTest, ARefusedChangeStagesNothingAndChangesNothing)
{
    LoginUnit setup;
    setup.host = 153;
    SimUnitProcess unit;
    EditMachine m;
    ASSERT_TRUE(startEditing(unit, m, setup));
    struct Refusal
    {
        const char *what;
        Applier apply;
        QByteArray body;
        const char *logged; // a part of the critical line
    };
    const Refusal refusals[] = {
        {"channel without chNr", &KL_EditSettings::setIoChannel, R"({"ioName": "x"})", "No chNr in json"},
        {"channel 8", &KL_EditSettings::setIoChannel, R"({"chNr": 8, "ioName": "x"})", "chNr out of range"},
        {"channel -1", &KL_EditSettings::setIoChannel, R"({"chNr": -1, "ioName": "x"})", "chNr out of range"},
        {"channel 300", &KL_EditSettings::setIoChannel, R"({"chNr": 300, "ioName": "x"})", "chNr out of range"},
        {"channel text", &KL_EditSettings::setIoChannel, R"({"chNr": "two", "ioName": "x"})", "chNr out of range"},
        {"deltaT channel 9", &KL_EditSettings::setIoChannelDeltaT, R"({"chNr": 9, "deltaT": "1"})", "chNr out of range"},
        {"deltaT without chNr", &KL_EditSettings::setIoChannelDeltaT, R"({"deltaT": "1"})", "No chNr in json"},
        {"call list 3", &KL_EditSettings::setCallList, R"({"listNr": 3, "items": [{"name": "x"}]})", "listNr out of range"},
        {"call list -1", &KL_EditSettings::setCallList, R"({"listNr": -1, "items": []})", "listNr out of range"},
        {"call list 1.5", &KL_EditSettings::setCallList, R"({"listNr": 1.5, "items": []})", "listNr out of range"},
        {"ethernet address", &KL_EditSettings::setEthernet, R"({"ipaddr": "junk"})", ""},
        {"system not an object", [](KL_EditSettings &e, const QByteArray &b) { return e.setSystem(b, false); }, "[1]", ""},
        {"modem garbage", &KL_EditSettings::setModem, "{", ""},
    };
    m.edit->stopGetStatus();
    ASSERT_TRUE(m.queueIdle());
    // The unit's reports of the frames it took come through its output, which may lag
    // behind its answers: a round trip there brings them all in.
    ASSERT_TRUE(unit.command("ping"));
    const QMap<quint16, QString> before = imageSettings();
    const int framesBefore = unit.frames().size();
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.what);
        LogCapture log;
        EXPECT_FALSE(r.apply(*m.edit, r.body));
        EXPECT_TRUE(m.edit->stagedSettingsLst.isEmpty());
        EXPECT_EQ(m.edit->queuedFrames(), 0);
        const QStringList differences = settingsDifferences(before, imageSettings());
        EXPECT_TRUE(differences.isEmpty()) << differences.join('\n').toStdString();
        EXPECT_TRUE(log.contains(QtCriticalMsg, QLatin1String(r.logged))) << log.lines().join('\n').toStdString();
    }
    spin(100);
    EXPECT_EQ(unit.frames().size(), framesBefore);
}

TEST_F(EditProgramTest, AGroupWhoseFrameCannotBeBuiltIsPutBackAndNotStaged)
{
    LoginUnit setup;
    setup.host = 154;
    SimUnitProcess unit;
    EditMachine m;
    ASSERT_TRUE(startEditing(unit, m, setup));
    m.edit->stopGetStatus();
    const QMap<quint16, QString> before = imageSettings();

    // A table without the last Ethernet key: the reader takes the body, the builder finds
    // nothing that fits.
    const SchemaEntry *table = altSettingsGetSchemaTable();
    const uint16_t rows = altSettingsGetSchemaCount();
    std::vector<SchemaEntry> trimmed;
    for (uint16_t i = 0; i < rows; ++i) {
        if (table[i].key != 2015)
            trimmed.push_back(table[i]);
    }
    ASSERT_EQ(altSettingsSetSchemaTable(trimmed.data(), uint16_t(trimmed.size())), 0);
    LogCapture log;
    const bool applied = m.edit->setEthernet(R"({"serverPort": 8282})");
    altSettingsSetSchemaTable(table, rows);

    EXPECT_FALSE(applied);
    EXPECT_TRUE(log.contains(QtCriticalMsg, QLatin1String("nothing to send"))) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(m.edit->stagedSettingsLst.isEmpty());
    const QStringList differences = settingsDifferences(before, imageSettings());
    EXPECT_TRUE(differences.isEmpty()) << differences.join('\n').toStdString();
}

// Fixed settings go to the factory programming that follows, which sends them once it knows
// that the unit answering is the one read; the session's queue keeps its own answers.
TEST_F(EditProgramTest, FixedSettingsAreHandedToTheFactoryProgrammingAndTheQueueKeepsItsAnswers)
{
    LoginUnit setup;
    setup.host = 155;
    SimUnitProcess unit;
    EditMachine m;
    m.session->allowEditFixedSettings = true;
    // The answer to the command in flight comes late.
    ASSERT_TRUE(startEditing(unit, m, setup));
    m.edit->stopGetStatus();
    ASSERT_TRUE(m.queueIdle());
    ASSERT_TRUE(unit.command(QStringLiteral("late 300 %1 %2").arg(TP_COMMAND).arg(CMD_RESET_PULSE_COUNTERS)));
    LogCapture log;
    ASSERT_TRUE(m.edit->resetPulseCounters());
    ASSERT_TRUE(m.edit->sendCliCommand(QStringLiteral("next")));
    EXPECT_TRUE(m.edit->setFixed(R"({"serial": "KL0000155"})"));
    EXPECT_TRUE(m.ui.statusLines.contains("Apply fixed settings ..."));
    EXPECT_TRUE(m.ui.statusLines.contains("Reset to factory settings ..."));
    EXPECT_TRUE(m.edit->_factoryReset);
    EXPECT_TRUE(waitFor([&] { return m.eventNames().contains(ProgramFactorySettings); }, 1000));

    auto *discover = qobject_cast<DiscoverKLNs *>(m.edit->parentState());
    ASSERT_NE(discover, nullptr);
    const QByteArray plain = unitframes::plainOf(discover->_fixedToWrite);
    const auto *bytes = reinterpret_cast<const uint8_t *>(plain.constData());
    ASSERT_GE(plain.size(), int(KLCP_MIN_PACKET_SIZE));
    EXPECT_EQ(klcpGetSettingsKind(bytes), PUT_FIXED);
    EXPECT_EQ(unitidentity::values(bytes).value(KEY_SERIAL).value.toStdString(), "KL0000155");
    ASSERT_TRUE(unit.waitForFrame(TP_COMMAND, CMD_CLI_COMMAND, 3000));
    EXPECT_EQ(unit.countFrames(TP_SETTINGS, PUT_FIXED), 0) << "sent before the unit was compared";
    EXPECT_TRUE(m.queueIdle());
    spin(100);
    EXPECT_FALSE(log.contains(QLatin1String("not the answer awaited"))) << log.lines().join('\n').toStdString();
    EXPECT_EQ(m.edit->owedLateReplies(), 0);
    EXPECT_EQ(getQStringSettingValue(KEY_SERIAL).toStdString(), "KL0000155");
}

} // namespace

namespace {

// The frames the endpoint holds back for an answer that are not search broadcasts (those
// carry no unit address).
int heldFramesToTheUnit(const KlnBp &endpoint)
{
    const QByteArray &held = endpoint.delayedMsg;
    const auto *at = reinterpret_cast<const uint8_t *>(held.constData());
    const auto *end = at + held.size();
    int frames = 0;
    while (end - at >= int(KLCP_MIN_PACKET_SIZE)) {
        const uint8_t *next = klcpPacketEnd(at);
        if (!next || next > end)
            break;
        if (klcpGetDestIp(at) != 0)
            ++frames;
        at = next;
    }
    return frames;
}

TEST_F(EditProgramTest, TheFrameThatEndsTheSessionLeavesAtOnceWhileARequestIsInFlight)
{
    for (const int version : {2, 5}) {
        SCOPED_TRACE(version);
        LoginUnit setup;
        setup.settingsVersion = version;
        setup.host = 157 + version;
        SimUnitProcess unit;
        EditMachine m;
        ASSERT_TRUE(startEditing(unit, m, setup));
        m.edit->stopGetStatus();
        ASSERT_TRUE(m.queueIdle());
        ASSERT_TRUE(unit.command("delay 2000"));
        ASSERT_TRUE(m.edit->resetPulseCounters());
        ASSERT_TRUE(m.edit->waitingForReply());
        const int putSystems = unit.countFrames(TP_SETTINGS, PUT_SYSTEM);
        // The search's own timer may fire as soon as the selection is back: its broadcast
        // waits behind the closing frame, which was sent before it.
        LogCapture log;
        log.whenLogged(QStringLiteral("WaitSelectKLN::onEntry"), [&] {
            QMetaObject::invokeMethod(
                m.session.get(), [&] { emit m.session->startDiscoveryBroadcast(); }, Qt::QueuedConnection);
        });
        ASSERT_TRUE(m.post(StartNewDiscover));
        ASSERT_TRUE(m.reach("WaitSelectKLN"));
        ASSERT_TRUE(waitFor([&] { return log.contains(QStringLiteral("DiscoverKLNs::startDiscovery")); }));
        // Nothing for the unit is held back behind the unanswered command: the release goes
        // once the unit, answering as late as ever, is compared.
        EXPECT_EQ(heldFramesToTheUnit(*m.session->klnBp), 0);
        if (version > 2) {
            EXPECT_TRUE(unit.waitForFrame(TP_COMMAND, CMD_STOP_CONFIG, 6000));
        } else {
            EXPECT_TRUE(waitFor([&] { return unit.countFrames(TP_SETTINGS, PUT_SYSTEM) == putSystems + 1; }, 6000));
        }
    }
}

} // namespace

namespace {

TEST_F(EditProgramTest, AProgrammingWaitsForTheRequestInFlightAndItsAnswerIsNeverTakenForAFrame)
{
    // The command in flight when the programming is asked for: answered, the programming
    // follows; lost, the command is asked again, and the programming follows its answer.
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "lost" : "answered");
        LoginUnit setup;
        setup.host = lost ? 163 : 164;
        SimUnitProcess unit;
        EditMachine m;
        ASSERT_TRUE(startEditing(unit, m, setup));
        m.edit->stopGetStatus();
        ASSERT_TRUE(m.queueIdle());
        ASSERT_TRUE(m.edit->setGsm(R"({"pukcode": "44440004"})"));
        const QString fault = lost ? QStringLiteral("silencefor 200 %1 %2") : QStringLiteral("late 200 %1 %2");
        ASSERT_TRUE(unit.command(fault.arg(TP_COMMAND).arg(CMD_CLI_COMMAND)));
        unit.clearFrames();
        ASSERT_TRUE(m.edit->sendCliCommand(QStringLiteral("ping\r\n")));
        ASSERT_TRUE(m.edit->waitingForReply());
        ASSERT_TRUE(m.edit->startProgramSettings());
        ASSERT_TRUE(waitFor([&] { return !m.edit->programmingUnderWay(); }, 10000));
        EXPECT_EQ(m.edit->programResultFlag(), 1) << m.ui.statusLines.join('\n').toStdString();
        ASSERT_TRUE(m.queueIdle());
        EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_START_SETTINGS), 1);
        EXPECT_EQ(unit.countFrames(TP_SETTINGS, PUT_GSM), 1);
        EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_CLI_COMMAND), lost ? 2 : 1);
        // Nothing of the programming went out before the command was done with.
        const QList<SimUnitProcess::Frame> frames = unit.frames();
        int cli = -1;
        int start = -1;
        for (int i = 0; i < frames.size(); ++i) {
            if (frames[i].type == TP_COMMAND && frames[i].subtype == CMD_CLI_COMMAND && cli < 0)
                cli = i;
            if (frames[i].type == TP_COMMAND && frames[i].subtype == CMD_START_SETTINGS)
                start = i;
        }
        EXPECT_LT(cli, start);
    }
}

TEST_F(EditProgramTest, AProgrammingBegunJustAfterTheCheckForAnEmptyUnitListIsNotLeft)
{
    // The check finds the list empty and starts a new search 2 s later; a programming asked
    // for in those 2 s must keep its session: the search would end it halfway.
    LoginUnit setup;
    setup.settingsVersion = 5;
    setup.host = 240;
    SimUnitProcess unit;
    EditMachine m;
    ASSERT_TRUE(startEditing(unit, m, setup));
    ASSERT_TRUE(m.edit->setGsm(R"({"pukcode": "11110001"})"));
    // Answers slow enough for the programming to outlast the 2 s.
    ASSERT_TRUE(unit.command("delay " + QString::number(TarnConfig::scaledMs(2000))));
    m.session->clearDialers();
    m.session->startCheckDialersTmr(); // as a discovery broadcast does
    spin(TarnConfig::scaledMs(10000) + 50);
    ASSERT_TRUE(m.edit->startProgramSettings());
    ASSERT_TRUE(waitFor([&] { return !m.edit->programmingUnderWay(); }, 10000));
    EXPECT_EQ(m.edit->programResultFlag(), 1);
    EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_STOP_SETTINGS), 1);
    const QStringList names = m.eventNames();
    EXPECT_FALSE(names.contains(StartNewDiscover)) << names.join(", ").toStdString();
    EXPECT_EQ(m.active(), "KL_EditSettings");
}

TEST_F(EditProgramTest, ASessionWithAUnitFoundAgainWhileTheCheckForAnEmptyUnitListWaitsIsNotLeft)
{
    // The check finds the list empty and starts a new search 2 s later; a unit that another
    // search found meanwhile may be selected and edited, and the search would end that.
    LoginUnit setup;
    setup.settingsVersion = 5;
    setup.host = 241;
    SimUnitProcess unit;
    EditMachine m;
    ASSERT_TRUE(startEditing(unit, m, setup));
    DialerInfo listed = *m.session->dialerList.items().first();
    m.session->clearDialers();
    m.session->startCheckDialersTmr(); // as a discovery broadcast does
    spin(TarnConfig::scaledMs(10000) + 50);
    m.session->dialerDiscovered(listed.locName, listed.type, listed.serial, listed.ip, listed.mac, listed.port,
                                listed.passwdNeeded, listed.dbStatus);
    spin(TarnConfig::scaledMs(2000) + 100);
    const QStringList names = m.eventNames();
    EXPECT_FALSE(names.contains(StartNewDiscover)) << names.join(", ").toStdString();
    EXPECT_EQ(m.active(), "KL_EditSettings");
}

} // namespace
