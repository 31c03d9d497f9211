// The editing session against simulated units: the settings read of every settings version
// into the tool's image, the status poll of both firmware kinds, a unit that falls silent or
// refuses, late answers, and answers about another channel or call list.
#include "tests/statemachine/editmachine.h"
#include "tests/statemachine/statuspollbound.h"

#include "frame/tarnconstants.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"
#include "schemas/tables/schematables.h"
#include "settings/channelconversions.h"
#include "settings/typedsettings.h"
#include "statemachine/editing/statuspoll.h"
#include "statemachine/states/kleditsettings.h"
#include "store/dbschema.h"
#include "tests/support/logcapture.h"
#include "tests/support/simunit/simunitstatusvalues.h"

#include <cstring>
#include <functional>

Q_DECLARE_METATYPE(IoChannelStatus *)

using namespace tarntest;

namespace {

const QStringList fullRead = [] {
    QStringList requests{"GET_SYSTEM", "GET_ETHERNET", "GET_SERVER", "GET_GPRS", "GET_GSM"};
    for (int c = 0; c < 8; ++c)
        requests << QStringLiteral("GET_IO_CHANNEL %1").arg(c);
    for (int list = 0; list < 3; ++list)
        requests << QStringLiteral("GET_CALLLISTS %1 0-3").arg(list) << QStringLiteral("GET_CALLLISTS %1 4-7").arg(list);
    return requests << "GET_SYS_INPUTS"
                    << "GET_MODEM";
}();

// The full read with one request asked twice (its first answer was not taken).
QStringList fullReadWithRepeat(const QString &request)
{
    QStringList requests = fullRead;
    requests.insert(requests.indexOf(request), request);
    return requests;
}

// The settings requests the unit received, once it has reported as many as expected (its
// reports trail its answers), as one text.
std::string requestsSeen(SimUnitProcess &unit, const QStringList &expected)
{
    waitFor([&] { return settingsRequests(unit).size() >= expected.size(); }, 3000);
    return settingsRequests(unit).join(", ").toStdString();
}

std::string text(const QStringList &list)
{
    return list.join(", ").toStdString();
}

int rowsOfVersion(int version)
{
    uint16_t rows = 0;
    schemaTableOfVersion(version, &rows);
    return rows;
}

int lastOf(const QList<int> &numbers)
{
    return numbers.isEmpty() ? -1 : numbers.last();
}

// Stands in for the I/O status window, which the session only holds.
int ioStatusWindow = 0;
SimIoStatus *fakeIoStatusWindow()
{
    return reinterpret_cast<SimIoStatus *>(&ioStatusWindow);
}

class EditSessionTest : public EditStateTest
{
protected:
    void SetUp() override
    {
        EditStateTest::SetUp();
        qRegisterMetaType<IoChannelStatus *>();
    }

    // Waits until pred holds, for as long as the program lets that many poll cycles (of
    // that many requests) take; false at once when the session gave the unit up meanwhile.
    static bool waitWhilePolling(EditMachine &m, const std::function<bool()> &pred, int cycles, int requests = 1)
    {
        return waitFor([&] { return pred() || m.disconnected->count() > 0; }, cycles * pollBoundMs(requests))
               && pred();
    }

    // A unit logged in to and read; false (with the reason) when the read did not complete.
    bool startSession(SimUnitProcess &unit, EditMachine &m, const LoginUnit &setup,
                      const QStringList &unitCommands = {})
    {
        if (!startUnit(unit, setup))
            return false;
        for (const QString &command : unitCommands)
            EXPECT_TRUE(unit.command(command)) << command.toStdString();
        if (!m.start())
            return false;
        m.select(setup);
        const bool read = m.readComplete();
        EXPECT_TRUE(read) << "stuck in " << m.active().toStdString();
        return read;
    }

    // A unit logged in to whose settings read meets silence from its GSM request on.
    bool startReadIntoSilence(SimUnitProcess &unit, EditMachine &m, int host)
    {
        LoginUnit setup;
        setup.host = host;
        if (!startUnit(unit, setup) || !unit.command(QStringLiteral("silenceat %1 %2").arg(TP_SETTINGS).arg(GET_GSM))
            || !m.start())
            return false;
        m.select(setup);
        return m.reach("KL_EditSettings");
    }

    // Stops the poll and waits until every request made has its answer.
    static void settle(EditMachine &m)
    {
        m.edit->stopGetStatus();
        EXPECT_TRUE(m.queueIdle());
        spin(100); // the unit's reports of its last answers
    }

    static QStringList pollMarkers(const EditMachine &m)
    {
        QStringList markers;
        for (const QString &line : m.ui.statusLines) {
            if (line == QLatin1String("-") || line == QLatin1String("*"))
                markers << line;
        }
        return markers;
    }
};

TEST_F(EditSessionTest, TheReadOfEveryVersionLeavesTheImageEqualToTheUnitsKeyByKey)
{
    struct Case
    {
        int version;
        bool scrambled;
    };
    const Case cases[] = {{1, false}, {2, false}, {3, false}, {4, false}, {5, false}, {5, true}, {2, true}};
    int host = 40;
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("version %1%2").arg(c.version).arg(c.scrambled ? " scrambled" : "").toStdString());
        LoginUnit setup;
        setup.settingsVersion = c.version;
        setup.host = host++;
        if (c.scrambled)
            setup.moreArguments << "--encrypt";
        klcpSetEncrypt(c.scrambled ? 1 : 0);
        SimUnitProcess unit;
        EditMachine m;
        QSignalSpy ethernetForwarded(m.session.get(), &UnitSession::ethernetSettingsRead);
        ASSERT_TRUE(startSession(unit, m, setup));

        EXPECT_EQ(m.eventNames(), QStringList({KlSelected, LoginOk, NoSwUpdate}));
        EXPECT_EQ(ethernetForwarded.count(), 1);
        EXPECT_EQ(m.session->editSettingsState, m.edit);
        EXPECT_EQ(m.edit->unitIp(), loopbackAddress(setup.host));
        EXPECT_EQ(requestsSeen(unit, fullRead), text(fullRead));
        SimUnitProcess::Frame gprs;
        ASSERT_TRUE(unit.waitForFrame(TP_SETTINGS, GET_GPRS, 0, &gprs));
        EXPECT_EQ(gprs.bytes.size(), c.version > 4 ? 177 : 159);
        EXPECT_EQ(altSettingsGetSchemaCount(), rowsOfVersion(c.version));

        const QMap<quint16, QString> tool = imageSettings();
        const QStringList differences = settingsDifferences(tool, unitSettings(unit));
        EXPECT_TRUE(differences.isEmpty()) << differences.join('\n').toStdString();
        // The unit names every channel and call-list entry, so nothing landed elsewhere.
        EXPECT_EQ(getQStringSettingValue(5306).toStdString(), "Sim channel 3");
        EXPECT_EQ(getQStringSettingValue(4201 + 3 * 6).toStdString(), "List 2 entry 6");
        EXPECT_GT(tool.size(), 300);

        for (const char *text : {"Get system settings ...", "Get ethernet settings ...", "Get SERVER settings ...",
                                 "Get GPRS settings ...", "Get GSM settings ...", "Get input/output nr: 7 ...",
                                 "Get calllist: 2 ids: 4-7 ...", "Get settings system inputs ...",
                                 "Get Modem settings ..."})
            EXPECT_TRUE(m.ui.statusLines.contains(text)) << text;

        // Leaving ends the unit's configuration session and puts the version-1 table back.
        const int putSystems = unit.countFrames(TP_SETTINGS, PUT_SYSTEM);
        ASSERT_TRUE(m.post(StartNewDiscover));
        ASSERT_TRUE(m.reach("WaitSelectKLN"));
        if (c.version > 2) {
            EXPECT_TRUE(unit.waitForFrame(TP_COMMAND, CMD_STOP_CONFIG, 3000));
        } else {
            EXPECT_TRUE(waitFor([&] { return unit.countFrames(TP_SETTINGS, PUT_SYSTEM) == putSystems + 1; }, 3000));
        }
        EXPECT_TRUE(waitFor([&] { return unitSettings(unit).value(1008) == "00"; }, 3000));
        EXPECT_EQ(m.session->editSettingsState, nullptr);
        EXPECT_EQ(altSettingsGetSchemaCount(), rowsOfVersion(1));
    }
}

TEST_F(EditSessionTest, TheStatusOfBothFirmwareKindsLandsWhereTheWebInterfaceReadsIt)
{
    struct Case
    {
        int klSwVersion;
        bool keyValue; // the four key/value requests, else ALLSTAT_GET
    };
    // 1.1.99, 1.2.0, the session's start value and 2.0.0 as version integers.
    const Case cases[] = {{10199, false}, {klSwVersionLimit, true}, {0, false}, {20000, true}};
    int host = 50;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.klSwVersion);
        LoginUnit setup;
        setup.host = host++;
        SimUnitProcess unit;
        EditMachine m;
        m.session->klSwVersion = c.klSwVersion;
        m.session->simIoStatus = fakeIoStatusWindow();
        QSignalSpy windowUpdates(m.edit, &KL_EditSettings::sigUpdateIoStatus);
        ASSERT_TRUE(startSession(unit, m, setup));
        for (int c2 = 0; c2 < 8; ++c2)
            ASSERT_NE(getUint8SettingValue(ioChannelKey(c2, IOCH_IO_TYPE)), IOTYPE_PT100_THIRD_WIRE) << c2;

        const int polled = c.keyValue ? ALLSTAT_COUNTERS_GET : ALLSTAT_GET;
        // Three cycles; the login's read of the counters before its claim comes on top.
        const int cycles = c.keyValue ? 4 : 3;
        ASSERT_TRUE(
            waitWhilePolling(m, [&] { return statusAnswers(unit, polled).size() >= cycles; }, 3, c.keyValue ? 4 : 1));
        settle(m);

        const QList<int> kinds = {ALLSTAT_GET, ALLSTAT_IOCHANNEL_GET, ALLSTAT_SYSERRORS_GET, ALLSTAT_GSMINFO_GET,
                                  ALLSTAT_COUNTERS_GET};
        for (const int kind : kinds) {
            const bool asked = c.keyValue ? kind != ALLSTAT_GET : kind == ALLSTAT_GET;
            // The login reads the unit's counters once before its claim (the simulated unit's
            // firmware gives them, whatever the session was told).
            const int atLogin = kind == ALLSTAT_COUNTERS_GET ? 1 : 0;
            EXPECT_EQ(unit.countFrames(TP_ALL_STATUS, kind) > atLogin, asked) << kind;
        }
        ASSERT_GE(windowUpdates.count(), 3);
        for (const QList<QVariant> &update : windowUpdates) {
            auto *records = update.at(0).value<IoChannelStatus *>();
            EXPECT_EQ(records, c.keyValue ? nullptr : m.edit->_ioStatus);
        }

        if (!c.keyValue) {
            // The snapshot holds the unit's last answer (the packet carries no pulse counts).
            const int n = lastOf(statusAnswers(unit, ALLSTAT_GET));
            for (int ch = 0; ch < 8; ++ch) {
                const IoChannelStatus expected = simstatus::channel(n, ch);
                const IoChannelStatus &got = m.edit->_ioStatus[ch];
                EXPECT_EQ(got.chNr, expected.chNr);
                EXPECT_EQ(got.mode, expected.mode);
                EXPECT_EQ(got.status, expected.status);
                EXPECT_EQ(got.value, expected.value) << ch;
                EXPECT_EQ(got.nrPulse, 0u);
                EXPECT_EQ(got.upperStatus, expected.upperStatus);
                EXPECT_EQ(got.lowerStatus, expected.lowerStatus);
            }
            const SysErrorStatus errors = simstatus::errors(n);
            EXPECT_EQ(memcmp(m.edit->_sysErrors.error, errors.error, sizeof errors.error), 0);
            const GsmInfoStatus gsm = simstatus::gsm(n);
            EXPECT_STREQ(m.edit->_gsmInfo.imei, gsm.imei);
            EXPECT_STREQ(m.edit->_gsmInfo.cimi, gsm.cimi);
            EXPECT_STREQ(m.edit->_gsmInfo.swversion, gsm.swversion);
            EXPECT_EQ(m.edit->_gsmInfo.antennaLevel, gsm.antennaLevel);
        } else {
            // The status area holds the last answer of each kind, read through the store.
            const int nIo = lastOf(statusAnswers(unit, ALLSTAT_IOCHANNEL_GET));
            for (int ch = 0; ch < 8; ++ch) {
                SCOPED_TRACE(ch);
                const IoChannelStatus expected = simstatus::channel(nIo, ch);
                EXPECT_EQ(rtsetGetUint8SettingValue(ioStatusKey(ch, IOSTAT_CH_NR)), expected.chNr);
                EXPECT_EQ(rtsetGetUint8SettingValue(ioStatusKey(ch, IOSTAT_MODE)), expected.mode);
                EXPECT_EQ(rtsetGetUint8SettingValue(ioStatusKey(ch, IOSTAT_STATUS)), expected.status);
                EXPECT_EQ(rtsetGetUint16SettingValue(ioStatusKey(ch, IOSTAT_VALUE)), expected.value);
                EXPECT_EQ(rtsetGetUint32SettingValue(ioStatusKey(ch, IOSTAT_NR_PULSE)), expected.nrPulse);
                EXPECT_EQ(rtsetGetUint8SettingValue(ioStatusKey(ch, IOSTAT_UPPER_STATUS)), expected.upperStatus);
                EXPECT_EQ(rtsetGetUint8SettingValue(ioStatusKey(ch, IOSTAT_LOWER_STATUS)), expected.lowerStatus);
            }
            const SysErrorStatus errors = simstatus::errors(lastOf(statusAnswers(unit, ALLSTAT_SYSERRORS_GET)));
            for (const uint8_t error : errors.error) {
                const int id = error & SYS_ERROR_ID_MASK;
                EXPECT_EQ(rtsetGetUint8SettingValue(quint16(id * 2 + 3001)), id);
                EXPECT_EQ(rtsetGetUint8SettingValue(quint16(id * 2 + 3002)), (error & SYS_ERROR_ACTIVE) ? 1 : 0) << id;
            }
            const GsmInfoStatus gsm = simstatus::gsm(lastOf(statusAnswers(unit, ALLSTAT_GSMINFO_GET)));
            EXPECT_EQ(rtsetGetQStringSettingValue(6001).toStdString(), gsm.imei);
            EXPECT_EQ(rtsetGetQStringSettingValue(6002).toStdString(), gsm.cimi);
            EXPECT_EQ(rtsetGetQStringSettingValue(6003).toStdString(), gsm.swversion);
            EXPECT_EQ(rtsetGetQStringSettingValue(6004).toStdString(), gsm.provider);
            EXPECT_EQ(rtsetGetUint8SettingValue(6005), gsm.antennaLevel);
            EXPECT_EQ(rtsetGetUint32SettingValue(6006), gsm.ipAddress);
            EXPECT_EQ(rtsetGetUint8SettingValue(6007), gsm.network);
            // The unit has not restarted: its counters are those of its first run, and it has
            // run for less than the test's minutes.
            ASSERT_FALSE(statusAnswers(unit, ALLSTAT_COUNTERS_GET).isEmpty());
            for (int i = 0; i < simstatus::counterCount; ++i) {
                const simstatus::Counter &counter = simstatus::counters[i];
                const quint32 value = counter.size == 1 ? rtsetGetUint8SettingValue(counter.key)
                                                        : rtsetGetUint32SettingValue(counter.key);
                if (counter.key == 7001)
                    EXPECT_LE(value, 5u);
                else
                    EXPECT_EQ(value, simstatus::counter(simstatus::RunCounters{}, i)) << counter.key;
            }
        }

        // One marker per cycle, alternating.
        const QStringList markers = pollMarkers(m);
        ASSERT_GE(markers.size(), 3);
        for (int i = 1; i < markers.size(); ++i)
            EXPECT_NE(markers.at(i), markers.at(i - 1));
        EXPECT_EQ(m.edit->gets, 0); // back to 0 when the poll stopped
    }
}

TEST_F(EditSessionTest, WithoutIoStatusPollingOneCycleFollowsTheRead)
{
    LoginUnit setup;
    SimUnitProcess unit;
    EditMachine m;
    m.session->ioStatusPolling = false;
    QSignalSpy windowUpdates(m.edit, &KL_EditSettings::sigUpdateIoStatus);
    ASSERT_TRUE(startSession(unit, m, setup));
    // Several poll periods.
    spin(int(KL_EditSettings::statusPollMs * scale * 5));
    // The cycle after the read, besides the login's read of the counters before its claim.
    EXPECT_EQ(unit.countFrames(TP_ALL_STATUS) - unit.countFrames(TP_ALL_STATUS, ALLSTAT_COUNTERS_GET), 1);
    EXPECT_EQ(unit.countFrames(TP_ALL_STATUS, ALLSTAT_COUNTERS_GET), 1);
    EXPECT_EQ(pollMarkers(m).size(), 1);
    // Without an I/O status window nothing is handed on.
    EXPECT_EQ(windowUpdates.count(), 0);
    EXPECT_EQ(m.active().toStdString(), "KL_EditSettings");
}

TEST_F(EditSessionTest, AUnitThatFallsSilentEndsTheSession)
{
    struct Case
    {
        const char *what;
        QString silenceAt; // "<type> <subtype>" of the first request left unanswered; empty:
                           // midSession after three status answers
        QString midSession;
        bool polling;
        bool registered;   // the read was complete
        bool disconnected; // sigKlDisconnected ends the session
        int type, subtype; // the request asked again and again
    };
    const Case cases[] = {
        // The poll's timer first starts when the queue runs dry, which it never does here.
        {"from the first status request", "7 1", {}, true, true, true, TP_ALL_STATUS, ALLSTAT_GET},
        {"from the first status request, without polling", "7 1", {}, false, true, true, TP_ALL_STATUS, ALLSTAT_GET},
        // The poll piles nothing up behind the request without an answer: that request,
        // asked again until it has gone unanswered four more times, gives the unit up.
        {"while polling", {}, "mode silent", true, true, true, TP_ALL_STATUS, ALLSTAT_GET},
        // Answers from another address count as none.
        {"answering from another address", {}, "mode foreign", true, true, true, TP_ALL_STATUS, ALLSTAT_GET},
    };
    int host = 60;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LoginUnit setup;
        setup.host = host++;
        setup.moreArguments << "--foreign-address" << loopbackAddress(setup.host + 100);
        SimUnitProcess unit;
        ASSERT_TRUE(startUnit(unit, setup));
        if (!c.silenceAt.isEmpty()) {
            ASSERT_TRUE(unit.command(QStringLiteral("silenceat %1").arg(c.silenceAt)));
        }
        EditMachine m;
        m.session->ioStatusPolling = c.polling;
        m.session->simIoStatus = fakeIoStatusWindow();
        QSignalSpy taken(m.edit, &KL_EditSettings::sigUpdateIoStatus);
        ASSERT_TRUE(m.start());
        m.select(setup);
        ASSERT_TRUE(m.reach("KL_EditSettings"));
        int sentBefore = 0;
        int takenBefore = 0;
        if (c.silenceAt.isEmpty()) {
            ASSERT_TRUE(waitWhilePolling(m, [&] { return statusAnswers(unit, ALLSTAT_GET).size() >= 3; }, 3));
            ASSERT_TRUE(unit.command(c.midSession));
            sentBefore = unit.countFrames(c.type, c.subtype);
            takenBefore = taken.count();
        }

        ASSERT_TRUE(waitFor([&] { return m.eventNames().contains(StartNewDiscover); }, 15000));
        ASSERT_TRUE(m.reach("WaitSelectKLN"));
        EXPECT_EQ(m.disconnected->count(), c.disconnected ? 1 : 0);
        EXPECT_EQ(m.session->editSettingsState, nullptr);
        if (c.disconnected) {
            // Asked once and again after each of four time-outs (mid-session, a request
            // answered just before the change may be counted as well).
            EXPECT_TRUE(waitFor([&] { return unit.countFrames(c.type, c.subtype) - sentBefore >= 5; }, 3000))
                << unit.countFrames(c.type, c.subtype) - sentBefore;
            EXPECT_LE(unit.countFrames(c.type, c.subtype) - sentBefore, c.silenceAt.isEmpty() ? 6 : 5);
            EXPECT_LE(taken.count() - takenBefore, 1);
        } else {
            // Requests piled up behind the one without an answer; it was asked once more at
            // most, and nothing the unit sent from then on was taken (an answer on its way
            // when the unit changed may still have been).
            EXPECT_LE(unit.countFrames(c.type, c.subtype) - sentBefore, 2);
            EXPECT_LE(taken.count() - takenBefore, 1);
            EXPECT_EQ(m.events.last().ipAddr, loopbackAddress(setup.host));
        }
        // The session takes the signal of the registered state: a new search, an empty list.
        EXPECT_EQ(m.session->dialerList.count(), c.disconnected && c.registered ? 0 : 1);
    }
}

TEST_F(EditSessionTest, ARequestOfTheReadIsAskedAgainUntilTheUnitAnswers)
{
    SimUnitProcess unit;
    EditMachine m;
    ASSERT_TRUE(startReadIntoSilence(unit, m, 66));
    // Silent for all but the last of the sends a request is given: the read goes on.
    const int sends = KL_EditSettings::maxResends;
    ASSERT_TRUE(waitFor([&] { return unit.countFrames(TP_SETTINGS, GET_GSM) >= sends; }, resendsBoundMs(sends)));
    ASSERT_TRUE(unit.command("mode normal"));
    ASSERT_TRUE(m.readComplete());
    EXPECT_FALSE(m.eventNames().contains(StartNewDiscover));
    EXPECT_EQ(m.disconnected->count(), 0);
    const QStringList differences = settingsDifferences(imageSettings(), unitSettings(unit));
    EXPECT_TRUE(differences.isEmpty()) << differences.join('\n').toStdString();
}

TEST_F(EditSessionTest, TheAnswerToARequestsLastSendKeepsTheSession)
{
    // Silent through every send of a request but the last, which it answers at once: the
    // last send is waited for as each one before it, in the read as for a status request
    // of the ready session.
    const int lastSend = KL_EditSettings::maxResends + 2;
    struct Case
    {
        const char *what;
        int type, subtype;
        bool inTheRead;
        int host;
    };
    const Case cases[] = {{"a request of the read", TP_SETTINGS, GET_GSM, true, 68},
                          {"a status request", TP_ALL_STATUS, ALLSTAT_GET, false, 69}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LoginUnit setup;
        setup.host = c.host;
        SimUnitProcess unit;
        EditMachine m;
        m.session->simIoStatus = fakeIoStatusWindow();
        QSignalSpy taken(m.edit, &KL_EditSettings::sigUpdateIoStatus);
        const QString silence = QStringLiteral("silenceat %1 %2").arg(c.type).arg(c.subtype);
        if (c.inTheRead) {
            ASSERT_TRUE(startUnit(unit, setup) && unit.command(silence) && m.start());
            m.select(setup);
            ASSERT_TRUE(m.reach("KL_EditSettings"));
        } else {
            ASSERT_TRUE(startSession(unit, m, setup));
            ASSERT_TRUE(waitWhilePolling(m, [&] { return !statusAnswers(unit, c.subtype).isEmpty(); }, 2));
            ASSERT_TRUE(unit.command(silence));
        }
        // Sends the unit took without answering them.
        const auto unanswered = [&] {
            return unit.countFrames(c.type, c.subtype) - (c.inTheRead ? 0 : int(statusAnswers(unit, c.subtype).size()));
        };
        ASSERT_TRUE(waitFor([&] { return unanswered() >= lastSend - 1 || m.disconnected->count() > 0; },
                            resendsBoundMs(lastSend)));
        ASSERT_EQ(m.disconnected->count(), 0);
        ASSERT_TRUE(unit.command("mode normal"));
        const int takenBefore = taken.count();
        const auto lastAnswered = [&] { return c.inTheRead ? m.edit->settingsRead() : taken.count() > takenBefore; };
        EXPECT_TRUE(waitFor([&] { return lastAnswered() || m.disconnected->count() > 0; }, resendsBoundMs(2)))
            << unit.countFrames(c.type, c.subtype) << " sends";
        EXPECT_EQ(m.disconnected->count(), 0) << "given up in the moment of the last send";
        EXPECT_TRUE(lastAnswered());
        EXPECT_FALSE(m.eventNames().contains(StartNewDiscover));
    }
}

TEST_F(EditSessionTest, AUnitSilentInTheReadIsGivenUpAsOneSilentLater)
{
    SimUnitProcess unit;
    EditMachine m;
    ASSERT_TRUE(startReadIntoSilence(unit, m, 67));
    // The first send and maxResends + 1 more: the last of them unanswered too ends it.
    const int sends = KL_EditSettings::maxResends + 2;
    ASSERT_TRUE(waitFor([&] { return m.disconnected->count() == 1; }, resendsBoundMs(sends)))
        << "still asking after " << unit.countFrames(TP_SETTINGS, GET_GSM) << " sends";
    EXPECT_EQ(unit.countFrames(TP_SETTINGS, GET_GSM), sends);
    EXPECT_EQ(unit.countFrames(TP_SETTINGS, GET_IO_CHANNEL), 0);
    EXPECT_TRUE(waitFor([&] { return m.eventNames().contains(StartNewDiscover); }, 3000));
}

TEST_F(EditSessionTest, LeavingDuringTheReadEndsTheSessionWithThisUnitOnly)
{
    // Settings version 2: the end of the session is a PUT_SYSTEM with the unit's system
    // settings, which must not reach the unit selected next.
    LoginUnit first;
    first.settingsVersion = 2;
    first.host = 95;
    first.moreArguments << "--location" << "First unit";
    LoginUnit second = first;
    second.host = 96;
    second.mac = QStringLiteral("02:00:00:00:00:02");
    second.serial = QStringLiteral("KL0000002");
    second.moreArguments = QStringList{"--location", "Second unit"};
    SimUnitProcess firstUnit, secondUnit;
    ASSERT_TRUE(startUnit(firstUnit, first));
    ASSERT_TRUE(startUnit(secondUnit, second));
    EditMachine m;
    ASSERT_TRUE(m.start());
    m.select(first);
    ASSERT_TRUE(m.reach("KL_EditSettings"));
    // A request of the read is in flight: the unit answers slowly now.
    ASSERT_TRUE(firstUnit.command("delay 300"));
    ASSERT_TRUE(waitFor([&] { return m.edit->waitingForReply(); }));
    ASSERT_TRUE(m.post(StartNewDiscover));
    ASSERT_TRUE(m.reach("WaitSelectKLN"));
    m.select(second);
    ASSERT_TRUE(m.reach("CheckSwUpdate") || m.reach("KL_EditSettings"));
    ASSERT_TRUE(m.readComplete());

    // The first unit got its claim and the end of its session; the second only its claim.
    EXPECT_TRUE(waitFor([&] { return firstUnit.countFrames(TP_SETTINGS, PUT_SYSTEM) == 2; }, 3000));
    spin(200);
    EXPECT_EQ(secondUnit.countFrames(TP_SETTINGS, PUT_SYSTEM), 1);
    EXPECT_EQ(unitSettings(secondUnit).value(1001).left(22).toStdString(), QByteArray("Second unit").toHex().toStdString());
    EXPECT_EQ(unitSettings(firstUnit).value(1008).toStdString(), "00");
}

TEST_F(EditSessionTest, FiveRefusalsInARowEndTheSession)
{
    LoginUnit setup;
    SimUnitProcess unit;
    EditMachine m;
    ASSERT_TRUE(startSession(unit, m, setup));
    const int before = unit.countFrames(TP_ALL_STATUS, ALLSTAT_GET);
    ASSERT_TRUE(unit.command("mode nack"));
    ASSERT_TRUE(waitFor([&] { return m.eventNames().contains(StartNewDiscover); }, resendsBoundMs(5)));
    ASSERT_TRUE(m.reach("WaitSelectKLN"));
    // Each refusal asks again.
    EXPECT_GE(unit.countFrames(TP_ALL_STATUS, ALLSTAT_GET) - before, 5);
    EXPECT_EQ(m.disconnected->count(), 0);
}

TEST_F(EditSessionTest, ALateAnswerDoesNotShiftTheQueue)
{
    // The unit holds one answer until the tool, after its time-out, asks again; then it
    // answers both copies in order, the late answer first.
    {
        SCOPED_TRACE("the status poll");
        LoginUnit setup;
        setup.host = 70;
        SimUnitProcess unit;
        EditMachine m;
        m.session->simIoStatus = fakeIoStatusWindow();
        QList<int> taken; // the answer number behind each status the tool took
        QObject::connect(m.edit, &KL_EditSettings::sigUpdateIoStatus,
                         [&](IoChannelStatus *records) { taken << records[0].value / 100; });
        LogCapture log;
        ASSERT_TRUE(startSession(unit, m, setup));
        // Once the poll runs, its requests pile up behind the late one.
        ASSERT_TRUE(waitWhilePolling(m, [&] { return taken.size() >= 2; }, 2));
        ASSERT_TRUE(unit.command("late again 7 1"));
        ASSERT_TRUE(waitWhilePolling(m, [&] { return unitReported(unit, "late 7 1 again"); }, 1));
        // The answer held back is the one the unit reported last before "late"; the next
        // request it received was the resend. Taking the answer to the resend would give the
        // requests after it the answers of their predecessors.
        const QStringList lines = unit.unparsedLines();
        const int lateLine = lines.indexOf(QStringLiteral("late 7 1 again"));
        ASSERT_GT(lateLine, 0);
        const int lateAnswer = lines.at(lateLine - 1).section(QLatin1Char(' '), 2).toInt();
        // The held request and the one after it.
        ASSERT_TRUE(waitWhilePolling(m, [&] { return !taken.isEmpty() && taken.last() > lateAnswer + 1; }, 2))
            << text(lines);
        settle(m);
        EXPECT_TRUE(taken.contains(lateAnswer));
        EXPECT_FALSE(taken.contains(lateAnswer + 1));
        for (int i = 1; i < taken.size(); ++i)
            EXPECT_LT(taken.at(i - 1), taken.at(i)) << i;
        EXPECT_EQ(taken.last(), lastOf(statusAnswers(unit, ALLSTAT_GET)));
        EXPECT_TRUE(log.contains(QStringLiteral("late answer dropped")));
        EXPECT_EQ(m.edit->owedLateReplies(), 0);
    }
    {
        SCOPED_TRACE("the settings read");
        LoginUnit setup;
        setup.host = 71;
        SimUnitProcess unit;
        EditMachine m;
        LogCapture log;
        ASSERT_TRUE(startSession(unit, m, setup, {"late again 5 5"}));
        EXPECT_EQ(requestsSeen(unit, fullReadWithRepeat("GET_IO_CHANNEL 0")), text(fullReadWithRepeat("GET_IO_CHANNEL 0")));
        const QStringList differences = settingsDifferences(imageSettings(), unitSettings(unit));
        EXPECT_TRUE(differences.isEmpty()) << differences.join('\n').toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("late answer dropped")));
    }
}

TEST_F(EditSessionTest, AnAnswerAboutAnotherChannelOrListIsRefused)
{
    struct Case
    {
        QString command;
        QString repeated; // the request asked again after the refused answer
    };
    const Case cases[] = {
        {"wrongchannel 9", "GET_IO_CHANNEL 0"},
        {"wrongchannel 255", "GET_IO_CHANNEL 0"},
        {"wrongchannel 3", "GET_IO_CHANNEL 0"},
        {"wronglist 1", "GET_CALLLISTS 0 0-3"},
        {"wronglist 7", "GET_CALLLISTS 0 0-3"},
    };
    int host = 80;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        LoginUnit setup;
        setup.host = host++;
        SimUnitProcess unit;
        EditMachine m;
        LogCapture log;
        ASSERT_TRUE(startSession(unit, m, setup, {c.command}));
        EXPECT_EQ(requestsSeen(unit, fullReadWithRepeat(c.repeated)), text(fullReadWithRepeat(c.repeated)));
        const QStringList differences = settingsDifferences(imageSettings(), unitSettings(unit));
        EXPECT_TRUE(differences.isEmpty()) << differences.join('\n').toStdString();
        EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("not the answer awaited")));
    }
}

} // namespace
