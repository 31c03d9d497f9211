// The programming stretch of the user's road: Tarn logs in to a simulated unit of settings
// version 2 and one of version 5, changes every settings group in the editing session,
// programs the changes, and once the unit has restarted finds it again, logs in once more and
// reads back exactly the changed values. Through the REST interface alone: while a
// programming runs, a change, an import and a second programming are refused and change
// nothing; a unit that falls silent is given up, and the next programming is taken; an
// acknowledgement that answers nothing does not make a refused programming count. A logout
// or the search for the unit programmed before does not leave a unit with part of the
// changes, nor does a search the user starts or the end of the program while a programming
// runs.
#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "statemachine/states/kleditsettings.h"
#include "store/dbschema.h"
#include "store/dbstore.h"
#include "store/keyaccess.h"
#include "tests/app/approadtest.h"
#include "tests/app/restroad.h"
#include "tests/support/eventwait.h"
#include "tests/support/networkisolation.h"
#include "tests/support/statusline.h"
#include "web/replies.h"
#include "ui_tarnmainwindow.h"
#include "tests/statemachine/groupchanges.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStateMachine>
#include <QStatusBar>
#include <QRegularExpression>
#include <QTest>
#include <QUdpSocket>

#include <cstdio>
#include <string>

namespace {

using approad::activeState;

// The stored value of a key as hex, empty when there is none.
QString storedHex(quint16 key)
{
    const SchemaEntry *table = altSettingsGetSchemaTable();
    for (uint16_t i = 0; i < altSettingsGetSchemaCount(); ++i) {
        if (table[i].key != key)
            continue;
        QByteArray value(table[i].size, '\0');
        return getKeyValue(key, value.data(), table[i].size) >= 0 ? QString::fromLatin1(value.toHex()) : QString();
    }
    return {};
}

// The unit's own pukcode, from its image.
QString unitGsmPukcode(SimUnitProcess &unit)
{
    const int before = unit.unparsedLines().size();
    if (!unit.command("dump"))
        return {};
    const quint16 key = 9006; // pukcode
    for (const QString &line : unit.unparsedLines().mid(before)) {
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.size() == 3 && words.at(1).toUInt() == key) {
            const QByteArray bytes = QByteArray::fromHex(words.at(2).toLatin1());
            return QString::fromLatin1(bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0')));
        }
    }
    return {};
}

class ProgramRoadTest : public AppRoadTest
{
};

TEST_F(ProgramRoadTest, EveryGroupsChangeIsProgrammedAndReadBackAfterTheRestart)
{
    struct Unit
    {
        int version;
        int host;
        QString mac;
    };
    const Unit setups[] = {{2, 96, QStringLiteral("02:AB:00:00:00:60")}, {5, 97, QStringLiteral("02:AB:00:00:00:61")}};
    std::vector<SimUnitProcess *> processes;
    for (const Unit &u : setups) {
        processes.push_back(startUnit(u.host, {"--serial", QStringLiteral("KL00000%1").arg(u.host), "--mac", u.mac,
                                               "--settings-version", QString::number(u.version)}));
        ASSERT_NE(processes.back(), nullptr);
        ASSERT_TRUE(processes.back()->command("reboottime 300"));
    }
    TarnApp app({"Tarn", "-udp_broadcast_nr", QString::number(offset)});
    UnitSession &session = *app.session;
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 20000))
        << "stuck in " << activeState(session).toStdString();
    auto *edit = session.stateMachine->findChild<KL_EditSettings *>("KL_EditSettings");
    ASSERT_NE(edit, nullptr);

    const auto logIn = [&](const QString &unitMac) {
        if (!QTest::qWaitFor([&] { return session.dialerList.contains(unitMac); }, 15000))
            return false;
        QString mac = unitMac;
        session.macAddressSelected(mac);
        return QTest::qWaitFor([&] { return session.editSettingsState == edit && edit->settingsRead(); }, 15000);
    };

    for (size_t i = 0; i < processes.size(); ++i) {
        const Unit &u = setups[i];
        SimUnitProcess &unit = *processes[i];
        SCOPED_TRACE(u.version);
        ASSERT_TRUE(logIn(u.mac)) << "stuck in " << activeState(session).toStdString();

        QMap<quint16, QString> changed;
        for (const tarntest::GroupChange &c : tarntest::everyGroupChange()) {
            const QString before = storedHex(c.key);
            EXPECT_TRUE(c.apply(*edit, c.body)) << c.group;
            changed.insert(c.key, storedHex(c.key));
            EXPECT_NE(changed.value(c.key), before) << c.group;
        }
        ASSERT_TRUE(edit->startProgramSettings());
        if (u.version > 2) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return unit.countFrames(TP_COMMAND, CMD_STOP_SETTINGS) == 1; }, 10000));
            ASSERT_TRUE(QTest::qWaitFor([&] { return edit->programResultFlag() == 1; }, 5000));
            // A unit of these versions restarts by itself; the simulated one is told to.
            ASSERT_TRUE(unit.command("reboot"));
        } else {
            ASSERT_TRUE(unit.waitForFrame(TP_COMMAND, CMD_REBOOT, 10000));
            EXPECT_EQ(unit.countFrames(TP_COMMAND, CMD_PROG_SETTINGS), 1);
        }

        // Back to the unit list (a search that emptied it would race the list's own check);
        // once the unit is back, the next login reads the programmed values.
        ASSERT_TRUE(QTest::qWaitFor([&] { return unit.unparsedLines().contains("rebooted"); }, 5000));
        session.postMachineEvent(StartNewDiscover, true, session.selectedIp);
        ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 5000))
            << "stuck in " << activeState(session).toStdString();
        ASSERT_TRUE(logIn(u.mac)) << "stuck in " << activeState(session).toStdString();
        for (const tarntest::GroupChange &c : tarntest::everyGroupChange())
            EXPECT_EQ(storedHex(c.key).toStdString(), changed.value(c.key).toStdString()) << c.group;

        session.postMachineEvent(StartNewDiscover, true, session.selectedIp);
        ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, 5000));
    }
}

class ProgramRestTest : public RestToolTest
{
protected:
    // Starts a unit of settings version 5 and the program, and selects the unit through the
    // REST interface until its editing session is ready.
    SimUnitProcess *editUnit(int host, const QString &mac, int settingsVersion = 5)
    {
        SimUnitProcess *unit = startUnitAs(host, mac, settingsVersion);
        if (!unit)
            return nullptr;
        app = startTool();
        rest = std::make_unique<restroad::Rest>(httpPort);
        if (!rest->searchUntilListed(mac) || rest->post(restroad::selectTarget(mac)).status != 200
            || !QTest::qWaitFor([&] { return rest->ready(); }, 20000))
            return nullptr;
        return unit;
    }

    bool programResult() { return rest->getObject("/program/result").value("programResult").toBool(); }

    // A unit of version 5 with empty settings or without fixed settings (`empty`), which
    // restarts in 300 ms; null when it did not start.
    SimUnitProcess *emptyUnit(int host, const QString &mac, const QString &empty)
    {
        SimUnitProcess *unit = startUnit(host, {"--empty", empty, "--mac", mac, "--serial",
                                                QStringLiteral("KL%1").arg(host, 7, 10, QLatin1Char('0')),
                                                "--settings-version", "5"});
        return unit && unit->command("reboottime 300") ? unit : nullptr;
    }

    // Starts the program and searches until the unit is listed.
    bool toolListing(const QString &mac)
    {
        app = startTool();
        rest = std::make_unique<restroad::Rest>(httpPort);
        return rest->searchUntilListed(mac);
    }

    // The GSM group's pukcode is changed and programmed, and the result said true.
    bool programPukcode(const QString &pukcode)
    {
        QJsonObject gsm = rest->getObject("/settings/gsm");
        gsm.insert("pukcode", pukcode);
        return rest->put("/settings/gsm", QJsonDocument(gsm).toJson()).status == 200
            && rest->post("/program/settings").status == 200
            && QTest::qWaitFor([&] { return programResult(); }, 5000);
    }

    // A change of the GSM and one of the modem group are staged.
    bool stageGsmAndModem(const QString &pukcode, const QByteArray &connectString)
    {
        QJsonObject gsm = rest->getObject("/settings/gsm");
        gsm.insert("pukcode", pukcode);
        QJsonObject modem = rest->getObject("/settings/modem");
        modem.insert("connectString", QString::fromLatin1(connectString));
        return rest->put("/settings/gsm", QJsonDocument(gsm).toJson()).status == 200
            && rest->put("/settings/modem", QJsonDocument(modem).toJson()).status == 200;
    }
};

TEST_F(ProgramRestTest, WhileAProgrammingRunsNothingIsStagedOrDroppedAndASilentUnitIsGivenUp)
{
    SimUnitProcess *unit = editUnit(98, QStringLiteral("02:AB:00:00:00:62"));
    ASSERT_NE(unit, nullptr);
    restroad::Rest &rest = *this->rest;
    const auto result = [&] { return programResult(); };
    ASSERT_EQ(rest.post("/settings/export", R"({"file":"before.kls"})").status, 200);

    QJsonObject gsm = rest.getObject("/settings/gsm");
    ASSERT_TRUE(gsm.contains("pukcode"));
    gsm.insert("pukcode", "11110001");
    ASSERT_EQ(rest.put("/settings/gsm", QJsonDocument(gsm).toJson()).status, 200);

    // Answers slow enough for the requests below to meet the programming under way.
    ASSERT_TRUE(unit->command("delay 300"));
    unit->clearFrames();
    ASSERT_EQ(rest.post("/program/settings").status, 200);
    gsm.insert("pukcode", "22220002");
    // 503 (as answers without a body carry it on the wire).
    EXPECT_EQ(rest.put("/settings/gsm", QJsonDocument(gsm).toJson()).status, emptyReplyWireStatus(503));
    EXPECT_EQ(rest.post("/settings/import", R"({"file":"before.kls"})").status, 503);
    EXPECT_EQ(rest.post("/program/settings").status, emptyReplyWireStatus(503));
    EXPECT_FALSE(result());
    EXPECT_EQ(rest.getObject("/settings/gsm").value("pukcode").toString(), "11110001") << "the refused change";
    ASSERT_TRUE(QTest::qWaitFor(result, 10000));
    ASSERT_TRUE(unit->command("delay 0"));
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_START_SETTINGS), 1);
    EXPECT_EQ(unit->countFrames(TP_SETTINGS, PUT_GSM), 1);
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_STOP_SETTINGS), 1);

    // A programmed unit restarts with what it stored and takes no more changes in this
    // session (no unit to program); selected again, it does.
    EXPECT_EQ(rest.put("/settings/gsm", QJsonDocument(gsm).toJson()).status, emptyReplyWireStatus(501));
    ASSERT_TRUE(unit->command("reboot"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit->unparsedLines().contains("rebooted"); }, 5000));
    EXPECT_TRUE(result()) << "the result of the programming outlasts its session";
    const QString mac = QStringLiteral("02:AB:00:00:00:62");
    ASSERT_TRUE(rest.searchUntilListed(mac));
    ASSERT_EQ(rest.post(restroad::selectTarget(mac)).status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest.ready(); }, 20000));
    EXPECT_FALSE(result()) << "a new selection starts without a result";

    // The unit stays silent longer than a programming waits for it: the programming fails
    // and the result stays false; the next programming is taken and the unit then holds the
    // change.
    gsm = rest.getObject("/settings/gsm");
    gsm.insert("pukcode", "33330003");
    ASSERT_EQ(rest.put("/settings/gsm", QJsonDocument(gsm).toJson()).status, 200);
    const int giveUpMs = 3 * TarnConfig::scaledMs(responseTimeout());
    ASSERT_TRUE(unit->command(QStringLiteral("silencefor %1 %2 %3").arg(giveUpMs + 500).arg(TP_SETTINGS).arg(PUT_GSM)));
    unit->clearFrames();
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(rest.post("/program/settings").status, 200);
    EXPECT_FALSE(result());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QTest::qWait(100);
            return rest.post("/program/settings").status == 200;
        },
        giveUpMs + 3000));
    EXPECT_GE(clock.elapsed(), giveUpMs - 200);
    EXPECT_TRUE(rest.ready()) << "the session stays with its unit";
    ASSERT_TRUE(QTest::qWaitFor(result, 10000));
    EXPECT_EQ(unitGsmPukcode(*unit), "33330003");
}

TEST_F(ProgramRestTest, AnAcknowledgementOfNothingBeforeTheClosingRefusalIsNotTakenForSuccess)
{
    SimUnitProcess *unit = editUnit(99, QStringLiteral("02:AB:00:00:00:63"));
    ASSERT_NE(unit, nullptr);
    restroad::Rest &rest = *this->rest;
    const auto result = [&] { return programResult(); };

    QJsonObject gsm = rest.getObject("/settings/gsm");
    gsm.insert("pukcode", "44440004");
    ASSERT_EQ(rest.put("/settings/gsm", QJsonDocument(gsm).toJson()).status, 200);
    // A RESP_ACK of nothing goes out before the unit refuses the closing command.
    ASSERT_TRUE(unit->command(QStringLiteral("strayat %1 %2").arg(TP_COMMAND).arg(CMD_STOP_SETTINGS)));
    ASSERT_TRUE(unit->command(QStringLiteral("nackat %1 %2 1").arg(TP_COMMAND).arg(CMD_STOP_SETTINGS)));
    unit->clearFrames();
    ASSERT_EQ(rest.post("/program/settings").status, 200);
    const QString strayReported = QStringLiteral("stray %1 %2").arg(TP_COMMAND).arg(CMD_STOP_SETTINGS);
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit->unparsedLines().contains(strayReported); }, 5000));
    QTest::qWait(300);
    EXPECT_FALSE(result()) << "the refusal came after the acknowledgement of nothing";

    // A new pass, after the unit has been quiet for a response time-out.
    ASSERT_TRUE(QTest::qWaitFor(result, 3 * TarnConfig::scaledMs(responseTimeout())));
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_START_SETTINGS), 2);
    ASSERT_TRUE(unit->command("reboot"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit->unparsedLines().contains("rebooted"); }, 5000));
    EXPECT_EQ(unitGsmPukcode(*unit), "44440004");
}

// The unit restarted (by the "reboot" command or its own) and answers again.
bool rebootedAgain(SimUnitProcess &unit, int before)
{
    return QTest::qWaitFor([&] { return unit.unparsedLines().count("rebooted") > before; }, 5000);
}

// A unit of versions above 2 restarts by itself: the simulated one is told to, once the
// result is true. One of version 1 or 2 is told by the tool, whose result is true only once
// it saw the restart: it restarted since the programming began (restartsBefore), and was
// sent CMD_REBOOT since the frames were cleared.
bool restartedWithTheResult(SimUnitProcess &unit, int version, int restartsBefore)
{
    if (version <= 2)
        return unit.countFrames(TP_COMMAND, CMD_REBOOT) > 0 && rebootedAgain(unit, restartsBefore);
    const int before = unit.unparsedLines().count("rebooted");
    return unit.countFrames(TP_COMMAND, CMD_REBOOT) == 0 && unit.command("reboot") && rebootedAgain(unit, before);
}

// The unit's image holds the modem's connect string (key 10023, 13 bytes).
bool unitHoldsConnectString(SimUnitProcess &unit, const QByteArray &connectString)
{
    const int before = unit.unparsedLines().size();
    if (!unit.command("dump"))
        return false;
    const QString line =
        QStringLiteral("setting 10023 %1").arg(QString::fromLatin1(connectString.toHex()).leftJustified(26, '0'));
    return unit.unparsedLines().mid(before).contains(line);
}

TEST_F(ProgramRestTest, ALogoutWhileAProgrammingRunsIsRefusedAndTheProgrammingEnds)
{
    SimUnitProcess *unit = editUnit(101, QStringLiteral("02:AB:00:00:00:65"));
    ASSERT_NE(unit, nullptr);
    restroad::Rest &rest = *this->rest;
    const QString pukcode = QStringLiteral("66660006");
    const QByteArray connectString = "ATDT0666";
    ASSERT_TRUE(stageGsmAndModem(pukcode, connectString));
    // Slow answers: the unit has taken PUT_GSM when the user leaves, PUT_MODEM is still to go.
    ASSERT_TRUE(unit->command("delay 200"));
    unit->clearFrames();
    ASSERT_EQ(rest.post("/program/settings").status, 200);
    ASSERT_TRUE(unit->waitForFrame(TP_SETTINGS, PUT_GSM, 5000));
    // Leaving now would end the unit's settings session with part of the frames taken.
    EXPECT_EQ(rest.post("/login/logoutUser").status, emptyReplyWireStatus(503));
    ASSERT_TRUE(QTest::qWaitFor([&] { return programResult(); }, 10000));
    ASSERT_TRUE(unit->command("delay 0"));
    const int before = unit->unparsedLines().count("rebooted");
    ASSERT_TRUE(unit->command("reboot"));
    ASSERT_TRUE(rebootedAgain(*unit, before));
    EXPECT_EQ(unitGsmPukcode(*unit), pukcode);
    EXPECT_TRUE(unitHoldsConnectString(*unit, connectString));
}

TEST_F(ProgramRestTest, ASearchForTheUnitProgrammedBeforeDoesNotEndTheProgrammingOfTheNext)
{
    const QString macs[] = {QStringLiteral("02:AB:00:00:00:67"), QStringLiteral("02:AB:00:00:00:68")};
    SimUnitProcess *first = editUnit(103, macs[0]);
    ASSERT_NE(first, nullptr);
    SimUnitProcess *second = startUnitAs(104, macs[1], 5);
    ASSERT_NE(second, nullptr);
    restroad::Rest &rest = *this->rest;
    // The first unit is programmed and restarts, for longer than this test runs.
    QJsonObject gsm = rest.getObject("/settings/gsm");
    gsm.insert("pukcode", "77770007");
    ASSERT_EQ(rest.put("/settings/gsm", QJsonDocument(gsm).toJson()).status, 200);
    ASSERT_EQ(rest.post("/program/settings").status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return programResult(); }, 5000));
    ASSERT_TRUE(first->command("reboottime 60000"));
    ASSERT_TRUE(first->command("reboot"));

    // The user goes on with the second unit at once: the search for the first is still on.
    ASSERT_TRUE(rest.searchUntilListed(macs[1]));
    ASSERT_EQ(rest.post(restroad::selectTarget(macs[1])).status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest.ready(); }, 20000));
    gsm = rest.getObject("/settings/gsm");
    gsm.insert("pukcode", "88880008");
    ASSERT_EQ(rest.put("/settings/gsm", QJsonDocument(gsm).toJson()).status, 200);
    ASSERT_TRUE(second->command("delay 200"));
    second->clearFrames();
    ASSERT_EQ(rest.post("/program/settings").status, 200);
    // The programming ends with its closing command, not with a new search.
    EXPECT_TRUE(second->waitForFrame(TP_COMMAND, CMD_STOP_SETTINGS, 5000))
        << "the programming was left after " << second->countFrames(TP_SETTINGS, PUT_GSM) << " PUT_GSM and "
        << second->countFrames(TP_COMMAND, CMD_STOP_CONFIG) << " CMD_STOP_CONFIG";
    ASSERT_TRUE(QTest::qWaitFor([&] { return programResult(); }, 5000));
    EXPECT_EQ(unitGsmPukcode(*second), "88880008");
}

// A request of a careless user while a programming is slowed down by one lost frame (the
// last group goes unanswered for a response time-out, so the pass is voided and run again),
// a while after the search that found the unit: a search for units (the web page's search
// button) or the end of the program. The request must neither cut the programming short
// nor hide its outcome: it is refused, or waits; the unit, restarted, holds both changes,
// and the result said true.
enum class Meanwhile {
    Search, // POST /searchLocations
    Exit,   // POST /exitTarn
};

struct MeanwhileRow
{
    int version;
    Meanwhile request;
};

std::string meanwhileName(const ::testing::TestParamInfo<MeanwhileRow> &info)
{
    static const char *const requests[] = {"Search", "Exit"};
    return "V" + std::to_string(info.param.version) + "_" + requests[int(info.param.request)];
}

class ProgramRestSearchTest : public ProgramRestTest, public ::testing::WithParamInterface<MeanwhileRow>
{
};

TEST_P(ProgramRestSearchTest, ARequestDuringAProgrammingNeitherCutsItShortNorHidesItsResult)
{
    const int version = GetParam().version;
    const int host = 120 + version + 10 * int(GetParam().request);
    const QString mac = QStringLiteral("02:AB:00:00:01:%1").arg(host, 2, 16, QLatin1Char('0'));
    SimUnitProcess *unit = editUnit(host, mac, version);
    ASSERT_NE(unit, nullptr);
    restroad::Rest &rest = *this->rest;
    ASSERT_TRUE(unit->command("reboottime 200"));
    const QString pukcode = QStringLiteral("5%1").arg(host, 7, 10, QLatin1Char('0'));
    const QByteArray connectString = "ATDT" + QByteArray::number(host);
    ASSERT_TRUE(stageGsmAndModem(pukcode, connectString));

    // The search that found the unit is over for some time, as when the user took a while.
    tarntest::runEventsFor(TarnConfig::scaledMs(10000) + 300);
    const int timeoutMs = TarnConfig::scaledMs(responseTimeout());
    // One lost frame: the unit hears nothing for half a response time-out from the last
    // group on.
    ASSERT_TRUE(
        unit->command(QStringLiteral("silencefor %1 %2 %3").arg(timeoutMs / 2).arg(TP_SETTINGS).arg(PUT_MODEM)));
    unit->clearFrames();
    const int restartsBefore = unit->unparsedLines().count("rebooted");
    ASSERT_EQ(rest.post("/program/settings").status, 200);
    ASSERT_TRUE(unit->waitForFrame(TP_SETTINGS, PUT_MODEM, 5000));
    rest.post(GetParam().request == Meanwhile::Search ? "/searchLocations" : "/exitTarn");
    const int closing = version > 2 ? CMD_STOP_SETTINGS : CMD_PROG_SETTINGS;
    const bool sawTrue = QTest::qWaitFor([&] { return programResult(); }, 6 * timeoutMs + 2000);
    EXPECT_TRUE(sawTrue) << "the result never said true; closing commands: " << unit->countFrames(TP_COMMAND, closing)
                         << ", CMD_STOP_CONFIG: " << unit->countFrames(TP_COMMAND, CMD_STOP_CONFIG);
    ASSERT_TRUE(restartedWithTheResult(*unit, version, restartsBefore));
    EXPECT_EQ(unitGsmPukcode(*unit), pukcode);
    EXPECT_TRUE(unitHoldsConnectString(*unit, connectString)) << "the unit holds part of the changes";
}

INSTANTIATE_TEST_SUITE_P(SearchAndExit, ProgramRestSearchTest,
                         ::testing::Values(MeanwhileRow{2, Meanwhile::Search}, MeanwhileRow{5, Meanwhile::Search},
                                           MeanwhileRow{2, Meanwhile::Exit}, MeanwhileRow{5, Meanwhile::Exit}),
                         meanwhileName);

// A change made right after a programming said true, while the unit restarts with what it
// stored (a unit of version 5 restarts by itself, one of version 2 is told to): taken with
// 200, it must not vanish without a word when the session ends with the restart. It is
// refused, or kept and programmed: once the unit is back and selected again, it holds it.
class ProgramRestAfterTest : public ProgramRestTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ProgramRestAfterTest, AChangeRightAfterAProgrammingIsRefusedOrKept)
{
    const int version = GetParam();
    const int host = 140 + version;
    const QString mac = QStringLiteral("02:AB:00:00:01:%1").arg(host, 2, 16, QLatin1Char('0'));
    SimUnitProcess *unit = editUnit(host, mac, version);
    ASSERT_NE(unit, nullptr);
    restroad::Rest &rest = *this->rest;
    ASSERT_TRUE(unit->command("reboottime 300"));
    if (version > 2) {
        ASSERT_TRUE(unit->command("stoprestarts on"));
    }
    const QString pukcode = QStringLiteral("6%1").arg(host, 7, 10, QLatin1Char('0'));
    QJsonObject gsm = rest.getObject("/settings/gsm");
    gsm.insert("pukcode", pukcode);
    ASSERT_EQ(rest.put("/settings/gsm", QJsonDocument(gsm).toJson()).status, 200);
    ASSERT_EQ(rest.post("/program/settings").status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return programResult(); }, 5000));

    const QByteArray connectString = "ATDT" + QByteArray::number(host);
    QJsonObject modem = rest.getObject("/settings/modem");
    modem.insert("connectString", QString::fromLatin1(connectString));
    const int status = rest.put("/settings/modem", QJsonDocument(modem).toJson()).status;
    if (status != 200)
        return;
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit->unparsedLines().contains("rebooted"); }, 5000));
    // The unit is back: the change is programmed, or the session that held it is over.
    const auto editing = [&] { return approad::activeState(*app->session) == "KL_EditSettings"; };
    const bool settled =
        QTest::qWaitFor([&] { return !editing() || unitHoldsConnectString(*unit, connectString); }, 10000);
    EXPECT_TRUE(settled) << "the change is neither programmed nor has the session ended";
    EXPECT_EQ(unitGsmPukcode(*unit), pukcode);
    EXPECT_TRUE(unitHoldsConnectString(*unit, connectString))
        << "the change answered 200 is gone with the session (" << approad::activeState(*app->session).toStdString()
        << "), without a word: the result says " << programResult();
}

INSTANTIATE_TEST_SUITE_P(Versions, ProgramRestAfterTest, ::testing::Values(2, 5));

// A unit of versions 3 to 5 restarts once it took CMD_STOP_SETTINGS, and is read back once
// it is up again: the result comes as soon as the unit is back, not a response time-out
// after a read-back lost while it restarted. The time from the POST to the result is
// printed for comparison.
class ProgramRestRestartTimeTest : public ProgramRestTest, public ::testing::WithParamInterface<int>
{
protected:
    ProgramRestRestartTimeTest() { timerScale = 0.5; }
};

TEST_P(ProgramRestRestartTimeTest, TheResultComesAsSoonAsTheRestartedUnitIsBack)
{
    const int version = GetParam();
    const int host = 194 + version;
    const QString mac = QStringLiteral("02:AB:00:00:06:%1").arg(host, 2, 16, QLatin1Char('0'));
    SimUnitProcess *unit = editUnit(host, mac, version);
    ASSERT_NE(unit, nullptr);
    restroad::Rest &rest = *this->rest;
    const int timeoutMs = TarnConfig::scaledMs(responseTimeout());
    const int rebootMs = TarnConfig::scaledMs(1000);
    ASSERT_TRUE(unit->command("stoprestarts on"));
    ASSERT_TRUE(unit->command(QStringLiteral("reboottime %1").arg(rebootMs)));
    const QString pukcode = QStringLiteral("5%1").arg(host, 7, 10, QLatin1Char('0'));
    QJsonObject gsm = rest.getObject("/settings/gsm");
    gsm.insert("pukcode", pukcode);
    ASSERT_EQ(rest.put("/settings/gsm", QJsonDocument(gsm).toJson()).status, 200);

    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(rest.post("/program/settings").status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return programResult(); }, 4 * timeoutMs));
    const qint64 tookMs = clock.elapsed();
    std::printf("[ TIMING   ] version %d, restart %d ms: POST /program/settings to true in %lld ms "
                "(response time-out %d ms)\n",
                version, rebootMs, static_cast<long long>(tookMs), timeoutMs);
    EXPECT_TRUE(unit->unparsedLines().contains("rebooted")) << "the unit was not read back after its restart";
    // Every read-back went out after the POST: one lost while the unit restarted and asked
    // again only at its response time-out would make this at least that time-out (a timer
    // may fire up to 5 % early).
    EXPECT_LT(tookMs, timeoutMs * 9 / 10) << "the result waited for a response time-out after the unit was back";
    EXPECT_EQ(unitGsmPukcode(*unit), pukcode);
}

INSTANTIATE_TEST_SUITE_P(Versions, ProgramRestRestartTimeTest, ::testing::Values(3, 5));

// Another unit's offer, sent unasked (as a unit that restarts may announce itself), puts it
// in the unit list while a programming runs. The user chooses it (and then logs out), or the
// offer says that the unit's settings are corrupt, which selects it at once without the user.
// Neither may hide the programming under way: a logout is still refused, the result is seen
// to become true, and the unit, restarted, holds both changes.
enum class Offer {
    Chosen,  // a plain offer, then POST /selectLocation of that unit and POST /login/logoutUser
    Corrupt, // an offer with corrupt settings, nothing else
};

struct OfferRow
{
    int version;
    Offer offer;
};

std::string offerName(const ::testing::TestParamInfo<OfferRow> &info)
{
    return "V" + std::to_string(info.param.version) + (info.param.offer == Offer::Chosen ? "_Chosen" : "_Corrupt");
}

class ProgramRestOfferTest : public ProgramRestTest, public ::testing::WithParamInterface<OfferRow>
{
protected:
    // The other unit's offer as it would go to the tool now: the search it heard before is
    // asked again from elsewhere, and the unit told to send its unasked packets to the tool
    // again.
    QString offerNow(SimUnitProcess &other, int otherHost)
    {
        QStringList search;
        for (const QString &line : other.unparsedLines()) {
            if (line.startsWith("dgram "))
                search = line.split(' ');
        }
        const QRegularExpression sent("^tx ");
        const int sentBefore = other.unparsedLines().filter(sent).size();
        QUdpSocket asker;
        if (search.size() != 6 || !asker.bind(QHostAddress(loopbackAddress(otherHost + 1)), 0))
            return {};
        asker.writeDatagram(QByteArray::fromHex(search.at(4).toLatin1()), QHostAddress(loopbackAddress(otherHost)),
                            quint16(KLCP_SEND_PORT + offset));
        if (!QTest::qWaitFor([&] { return other.unparsedLines().filter(sent).size() > sentBefore; }, 3000)
            || !other.command("tool " + search.at(2)))
            return {};
        return other.unparsedLines().filter(sent).last().section(' ', 3, 3);
    }
};

TEST_P(ProgramRestOfferTest, AnOfferWhileAProgrammingRunsNeitherCutsItShortNorHidesItsResult)
{
    const OfferRow row = GetParam();
    const int version = row.version;
    const int host = 160 + version + 10 * int(row.offer);
    const QString mac = QStringLiteral("02:AB:00:00:01:%1").arg(host, 2, 16, QLatin1Char('0'));
    const QString otherMac = QStringLiteral("02:AB:00:00:02:%1").arg(host, 2, 16, QLatin1Char('0'));
    SimUnitProcess *other = startUnitAs(host + 40, otherMac, version);
    ASSERT_NE(other, nullptr);
    SimUnitProcess *unit = editUnit(host, mac, version);
    ASSERT_NE(unit, nullptr);
    restroad::Rest &rest = *this->rest;
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest.listed(otherMac); }, 5000));
    if (row.offer == Offer::Corrupt) {
        ASSERT_TRUE(other->command(QStringLiteral("offer dbstatus %1").arg(DBS_STATUS_FLASH_CORRUPT)));
    }
    const QString offer = offerNow(*other, host + 40);
    ASSERT_FALSE(offer.isEmpty());
    const QString pukcode = QStringLiteral("7%1").arg(host, 7, 10, QLatin1Char('0'));
    const QByteArray connectString = "ATDT" + QByteArray::number(host);
    ASSERT_TRUE(stageGsmAndModem(pukcode, connectString));
    // Slow answers: the unit has taken PUT_GSM when the offer comes, PUT_MODEM is still to go.
    ASSERT_TRUE(unit->command("delay 200"));
    unit->clearFrames();
    const int restartsBefore = unit->unparsedLines().count("rebooted");
    ASSERT_EQ(rest.post("/program/settings").status, 200);
    ASSERT_TRUE(unit->waitForFrame(TP_SETTINGS, PUT_GSM, 5000));
    ASSERT_TRUE(other->command("send " + offer));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest.listed(otherMac); }, 2000));
    if (row.offer == Offer::Chosen) {
        rest.post(restroad::selectTarget(otherMac));
        EXPECT_EQ(rest.post("/login/logoutUser").status, emptyReplyWireStatus(503))
            << "the programming is no longer seen";
    }
    const bool sawTrue = QTest::qWaitFor([&] { return programResult(); }, 5000);
    EXPECT_TRUE(sawTrue) << "closing commands: "
                         << unit->countFrames(TP_COMMAND, version > 2 ? CMD_STOP_SETTINGS : CMD_PROG_SETTINGS);
    ASSERT_TRUE(unit->command("delay 0"));
    ASSERT_TRUE(restartedWithTheResult(*unit, version, restartsBefore)) << "the unit did not restart";
    EXPECT_EQ(unitGsmPukcode(*unit), pukcode);
    EXPECT_TRUE(unitHoldsConnectString(*unit, connectString)) << "the unit holds part of the changes";
    EXPECT_EQ(other->countFrames(TP_SETTINGS, PUT_MODEM), 0) << "a frame of the programming went to the other unit";
}

INSTANTIATE_TEST_SUITE_P(ChosenAndCorrupt, ProgramRestOfferTest,
                         ::testing::Values(OfferRow{2, Offer::Chosen}, OfferRow{5, Offer::Chosen},
                                           OfferRow{2, Offer::Corrupt}, OfferRow{5, Offer::Corrupt}),
                         offerName);

// A unit without fixed settings, selected outside a production run, waits for the user to
// write them (PUT /settings/fixed). The user may not want to: the search (the web page's
// and the window's button) and the choice of another unit must not wait for ever for a
// programming that the user never started.
TEST_F(ProgramRestTest, AUnitWaitingForItsFixedSettingsHoldsNeitherTheSearchNorAnotherSelection)
{
    BoxRecorder boxes;
    const QString emptyMac = QStringLiteral("02:AB:00:00:03:01");
    const QString otherMac = QStringLiteral("02:AB:00:00:03:02");
    SimUnitProcess *empty = emptyUnit(180, emptyMac, "fixed");
    ASSERT_NE(empty, nullptr);
    SimUnitProcess *other = startUnitAs(181, otherMac, 5);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(toolListing(emptyMac));
    ASSERT_TRUE(rest->listed(otherMac));
    ASSERT_EQ(rest->post(restroad::selectTarget(emptyMac)).status, 200);
    // The unit's fixed settings were read; the tool waits for the user's.
    ASSERT_TRUE(empty->waitForFrame(TP_SETTINGS, GET_FIXED, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.requests.isEmpty(); }, 10000))
        << "in " << activeState(*app->session).toStdString();
    ASSERT_EQ(activeState(*app->session), "KL_ProgInit");

    // The user searches instead, by the web page and by the window's button.
    other->clearFrames();
    EXPECT_EQ(rest->post("/searchLocations").status, 200);
    app->session->startUserSearch();
    const bool searched = QTest::qWaitFor([&] { return other->countFrames(TP_DISCOVER) > 0; }, 5000);
    EXPECT_TRUE(searched) << "no search went out; still in " << activeState(*app->session).toStdString();
    EXPECT_EQ(rest->post(restroad::selectTarget(otherMac)).status, 200) << "the other unit cannot be chosen";
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, 10000))
        << "still in " << activeState(*app->session).toStdString();
}

// A second POST /program/settings (a double click) once the unit took the programming and
// restarts by itself, for longer than a programming waits for it. The unit holds every
// change, yet cannot show it while it is down: the result is true, or not true with the
// failure said and the changes still staged. The second programming must not turn a true
// into a failure, nor leave a session that refuses every change while its failure text
// offers to program them again: either way a change is taken again, and a programming once
// the unit is back ends true with the unit holding every change.
TEST_F(ProgramRestTest, ASecondProgrammingOnceTheUnitTookTheFirstDoesNotTurnItIntoAFailure)
{
    const QString mac = QStringLiteral("02:AB:00:00:03:03");
    SimUnitProcess *unit = editUnit(182, mac);
    ASSERT_NE(unit, nullptr);
    restroad::Rest &rest = *this->rest;
    auto *edit = app->session->stateMachine->findChild<KL_EditSettings *>("KL_EditSettings");
    ASSERT_NE(edit, nullptr);
    const int timeoutMs = TarnConfig::scaledMs(responseTimeout());
    // The longest a programming waits for a silent unit, with a pass made anew.
    const int triesMs = 6 * timeoutMs + 5000;
    // Restarts on the closing command, and stays down longer than a programming tries it.
    ASSERT_TRUE(unit->command("stoprestarts on"));
    ASSERT_TRUE(unit->command(QStringLiteral("reboottime %1").arg(3 * timeoutMs + 3000)));
    const QString pukcode = QStringLiteral("90900182");
    QJsonObject gsm = rest.getObject("/settings/gsm");
    gsm.insert("pukcode", pukcode);
    ASSERT_EQ(rest.put("/settings/gsm", QJsonDocument(gsm).toJson()).status, 200);
    ASSERT_EQ(rest.post("/program/settings").status, 200);
    ASSERT_TRUE(unit->waitForFrame(TP_COMMAND, CMD_STOP_SETTINGS, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->programmingUnderWay(); }, triesMs));
    const bool firstTrue = programResult();
    if (!firstTrue) {
        // The failure stays the status line's message (the session's polls show nothing over it).
        EXPECT_TRUE(tarntest::statusMessageText(app->window->ui->statusBar).contains(QStringLiteral("Programming failed")))
            << "the failure is not said: " << tarntest::statusMessageText(app->window->ui->statusBar).toStdString();
        EXPECT_EQ(edit->stagedSettingsLst.size(), 1) << "the change is no longer staged";
    }

    const int second = rest.post("/program/settings").status;
    if (second == 200) {
        // Longer than a programming tries a silent unit.
        QTest::qWait(3 * timeoutMs + 1500);
    }
    if (firstTrue) {
        EXPECT_TRUE(programResult()) << "the unit took every change; the second POST was answered " << second
                                     << ", the tool is in " << activeState(*app->session).toStdString();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->programmingUnderWay(); }, triesMs));
    // From now on the unit is back soon after each restart.
    ASSERT_TRUE(unit->command("reboottime 300"));
    const auto restarting = [&] {
        const QStringList lines = unit->unparsedLines();
        return lines.filter(QRegularExpression("^reboot \\d+$")).size() > lines.count("rebooted");
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !restarting(); }, triesMs));
    EXPECT_EQ(unitGsmPukcode(*unit), pukcode);

    // The unit restarted (it took the changes, whatever the first programming said): its
    // login ended with the restart, which the session's next poll sees, and the session ends
    // after a failure as after a success. The unit takes a change again once selected again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->session->holdsLoginOf(mac); }, 10000))
        << "the session goes on with a unit that restarted";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rest.ready(); }, 10000));
    ASSERT_TRUE(rest.logIn(mac)) << "in " << activeState(*app->session).toStdString();
    const QByteArray connectString = "ATDT0182";
    QJsonObject modem = rest.getObject("/settings/modem");
    modem.insert("connectString", QString::fromLatin1(connectString));
    EXPECT_EQ(rest.put("/settings/modem", QJsonDocument(modem).toJson()).status, 200)
        << "the session kept for another try refuses every change";
    ASSERT_EQ(rest.post("/program/settings").status, 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return programResult(); }, triesMs))
        << "the unit is back, yet the programming is not true; the first was " << firstTrue;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !restarting(); }, 10000));
    EXPECT_EQ(unitGsmPukcode(*unit), pukcode);
    EXPECT_TRUE(unitHoldsConnectString(*unit, connectString));
}

// A search asked for by the web page while a unit with empty settings is programmed from the
// unit list waits for the programming's end, and then goes out.
TEST_F(ProgramRestTest, ASearchDuringTheFactoryProgrammingGoesOutAfterIt)
{
    const QString emptyMac = QStringLiteral("02:AB:00:00:03:05");
    const QString otherMac = QStringLiteral("02:AB:00:00:03:06");
    SimUnitProcess *empty = emptyUnit(184, emptyMac, "settings");
    ASSERT_NE(empty, nullptr);
    SimUnitProcess *other = startUnitAs(185, otherMac, 5);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(toolListing(emptyMac));
    // Slow answers: the programming lasts a few seconds.
    ASSERT_TRUE(empty->command("delay 150"));
    ASSERT_EQ(rest->post(restroad::selectTarget(emptyMac)).status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(*app->session) == "KL_ProgSettings"; }, 10000))
        << "in " << activeState(*app->session).toStdString();
    tarntest::runEventsFor(TarnConfig::scaledMs(10000) + 100); // past the pause between two searches
    other->clearFrames();
    EXPECT_EQ(rest->post("/searchLocations").status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(*app->session) == "WaitSelectKLN"; }, 20000))
        << "in " << activeState(*app->session).toStdString();
    EXPECT_EQ(empty->countFrames(TP_COMMAND, CMD_REBOOT), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return other->countFrames(TP_DISCOVER) > 0; }, 5000))
        << "the search asked for during the programming never went out";
}

// Once a unit took its programming (here one that stays up), another unit's offer puts that
// one in the list and the user chooses it: the result of the programming belongs to the
// unit programmed, and must not be shown as the chosen unit's.
class ProgramRestOtherResultTest : public ProgramRestOfferTest
{
};

TEST_F(ProgramRestOtherResultTest, TheResultIsNotShownForAnotherUnitChosenAfterTheProgramming)
{
    const int host = 186;
    const QString mac = QStringLiteral("02:AB:00:00:03:07");
    const QString otherMac = QStringLiteral("02:AB:00:00:03:08");
    SimUnitProcess *other = startUnitAs(host + 40, otherMac, 5);
    ASSERT_NE(other, nullptr);
    SimUnitProcess *unit = editUnit(host, mac);
    ASSERT_NE(unit, nullptr);
    restroad::Rest &rest = *this->rest;
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest.listed(otherMac); }, 5000));
    const QString offer = offerNow(*other, host + 40);
    ASSERT_FALSE(offer.isEmpty());
    ASSERT_TRUE(programPukcode("94940186"));

    ASSERT_TRUE(other->command("send " + offer));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest.listed(otherMac); }, 2000));
    const int selection = rest.post(restroad::selectTarget(otherMac)).status;
    const QString selected = app->session->selectedMac;
    const bool result = programResult();
    EXPECT_FALSE(selected == otherMac && result)
        << "the selection was answered " << selection << ", the other unit is selected, in "
        << activeState(*app->session).toStdString() << ", and the result says true";
}

// A logout asked for while a unit with empty settings is programmed from the unit list (the
// factory programming): refused like during any other programming, not answered 200 for a
// logout that does not happen; the programming ends with the unit told to restart.
TEST_F(ProgramRestTest, ALogoutDuringTheFactoryProgrammingIsRefused)
{
    const int host = 189;
    const QString emptyMac = QStringLiteral("02:AB:00:00:03:%1").arg(host, 2, 16, QLatin1Char('0'));
    SimUnitProcess *empty = emptyUnit(host, emptyMac, "settings");
    ASSERT_NE(empty, nullptr);
    ASSERT_TRUE(toolListing(emptyMac));
    // Slow answers: the programming lasts a few seconds.
    ASSERT_TRUE(empty->command("delay 100"));
    ASSERT_EQ(rest->post(restroad::selectTarget(emptyMac)).status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(*app->session) == "KL_ProgSettings"; }, 10000))
        << "in " << activeState(*app->session).toStdString();
    ASSERT_TRUE(empty->waitForFrame(TP_SETTINGS, PUT_GSM, 10000));
    EXPECT_EQ(rest->post("/login/logoutUser").status, emptyReplyWireStatus(503));
    EXPECT_TRUE(empty->waitForFrame(TP_COMMAND, CMD_REBOOT, 10000))
        << "the factory programming was left; in " << activeState(*app->session).toStdString() << ", "
        << empty->countFrames(TP_COMMAND, CMD_PROG_SETTINGS) << " CMD_PROG_SETTINGS";
}

// The closing check after a programming goes unanswered (lost, not late): the unit took every
// frame, so the programming is true once the unit has said nothing more for a response
// time-out, and then the restart must still reach the unit: a frame held back behind the
// lost answer would be thrown away by the unit list's new sockets or by the end of the
// program, leaving a unit that stored everything, never restarts and still holds the login.
struct LostCheckRow
{
    const char *name;
    bool factory; // the programming of a unit with empty settings, from the unit list
    int version;
    int host;
    // The closing check's place among the requests for the system settings: a programming
    // that writes them reads them back before it.
    int checkNth = 1;
};

class ProgramRestLostCheckTest : public ProgramRestTest, public ::testing::WithParamInterface<LostCheckRow>
{
};

TEST_P(ProgramRestLostCheckTest, TheUnitGetsItsRestartWhenTheClosingCheckIsLost)
{
    const LostCheckRow row = GetParam();
    const QString mac = QStringLiteral("02:AB:00:00:05:%1").arg(row.host, 2, 16, QLatin1Char('0'));
    // Only the check's answer is lost.
    const QString getSystem = QStringLiteral("%1 %2").arg(TP_SETTINGS).arg(GET_SYSTEM);
    const QString loseTheCheck = QStringLiteral("loseat %1 %2").arg(getSystem).arg(row.checkNth);
    SimUnitProcess *unit = nullptr;
    int askedBefore = 0; // requests for the system settings before the loss was armed
    if (row.factory) {
        unit = emptyUnit(row.host, mac, "settings");
        ASSERT_NE(unit, nullptr);
        ASSERT_TRUE(unit->command(loseTheCheck));
        ASSERT_TRUE(toolListing(mac));
        ASSERT_EQ(rest->post(restroad::selectTarget(mac)).status, 200);
    } else {
        unit = editUnit(row.host, mac, row.version);
        ASSERT_NE(unit, nullptr);
        ASSERT_TRUE(unit->command("reboottime 300"));
        QJsonObject gsm = rest->getObject("/settings/gsm");
        gsm.insert("pukcode", QStringLiteral("7777%1").arg(row.host, 4, 10, QLatin1Char('0')));
        ASSERT_EQ(rest->put("/settings/gsm", QJsonDocument(gsm).toJson()).status, 200);
        askedBefore = unit->countFrames(TP_SETTINGS, GET_SYSTEM);
        ASSERT_TRUE(unit->command(loseTheCheck));
        ASSERT_EQ(rest->post("/program/settings").status, 200);
    }
    const int timeout = TarnConfig::scaledMs(responseTimeout());
    ASSERT_TRUE(unit->waitForFrame(TP_SETTINGS, GET_SYSTEM, 4 * timeout + 5000)) << "no closing check";
    // "Done" a response time-out after the lost check, the restart right after it.
    EXPECT_TRUE(unit->waitForFrame(TP_COMMAND, CMD_REBOOT, 3 * timeout + 3000))
        << "the unit never got its restart; in " << activeState(*app->session).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit->unparsedLines().contains("rebooted"); }, 5000));
    // The one lost was the closing check: the last request for the system settings.
    EXPECT_TRUE(unit->unparsedLines().contains(QStringLiteral("lost ") + getSystem)) << "nothing was lost";
    // A unit programmed from the unit list holds no login of this Tarn: its login flag is read
    // once more, right before the restart.
    EXPECT_EQ(unit->countFrames(TP_SETTINGS, GET_SYSTEM), askedBefore + row.checkNth + (row.factory ? 1 : 0))
        << "the lost one was not the closing check";
    if (row.factory)
        return;
    // True once the unit's counters show the restart: a reading after it, some moments on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return programResult(); }, 3 * timeout + 3000));
    EXPECT_EQ(unitGsmPukcode(*unit), QStringLiteral("7777%1").arg(row.host, 4, 10, QLatin1Char('0')));
    // Restarted, the unit let go of the login: it is chosen again at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(*app->session) == "WaitSelectKLN"; }, 5000))
        << "in " << activeState(*app->session).toStdString();
    ASSERT_TRUE(rest->searchUntilListed(mac));
    ASSERT_EQ(rest->post(restroad::selectTarget(mac)).status, 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, 20000))
        << "in " << activeState(*app->session).toStdString();
    EXPECT_FALSE(app->session->otherUserLoggedIn);
}

INSTANTIATE_TEST_SUITE_P(EditingAndFactory, ProgramRestLostCheckTest,
                         ::testing::Values(LostCheckRow{"EditingV1", false, 1, 190},
                                           LostCheckRow{"EditingV2", false, 2, 191},
                                           // Its pass opens with a read of the login flag,
                                           // then reads back before the check.
                                           LostCheckRow{"FactoryV5", true, 5, 192, 3}),
                         [](const ::testing::TestParamInfo<LostCheckRow> &info) { return info.param.name; });

// Once the unit took its programming it restarts and its session ends. A web application
// then meets the answers of "no unit to program", the same from the moment the unit took
// the programming to long after the session ended, and the result stays true until a unit
// is selected again.
TEST_F(ProgramRestTest, AfterAProgrammingTheAnswersOfNoUnitToProgramHoldAndTheResultStaysTrue)
{
    const int host = 193;
    const QString mac = QStringLiteral("02:AB:00:00:05:%1").arg(host, 2, 16, QLatin1Char('0'));
    SimUnitProcess *unit = editUnit(host, mac, 2);
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(unit->command("reboottime 300"));
    restroad::Rest &rest = *this->rest;
    ASSERT_EQ(rest.post("/settings/export", R"({"file":"mine.kls"})").status, 200);
    // A user who takes a while: the unit list's check after the selection is long past.
    tarntest::runEventsFor(TarnConfig::scaledMs(10000) + 300);
    ASSERT_TRUE(programPukcode("95950193"));

    QJsonObject gsm = rest.getObject("/settings/gsm");
    const auto expectNoUnitToProgram = [&](const char *when) {
        SCOPED_TRACE(when);
        gsm.insert("pukcode", "96960193");
        EXPECT_EQ(rest.put("/settings/gsm", QJsonDocument(gsm).toJson()).status, emptyReplyWireStatus(501));
        EXPECT_EQ(rest.post("/settings/import", R"({"file":"mine.kls"})").status, emptyReplyWireStatus(424));
        EXPECT_EQ(rest.post("/program/settings").status, emptyReplyWireStatus(424));
        EXPECT_TRUE(programResult());
    };
    expectNoUnitToProgram("the unit took the programming");
    // The session ends by the unit list's check and the search after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(*app->session) == "WaitSelectKLN"; },
                                restroad::sessionEndAfterProgrammingMs()))
        << "in " << activeState(*app->session).toStdString();
    expectNoUnitToProgram("the session ended");
    EXPECT_EQ(unitGsmPukcode(*unit), "95950193");

    // A search of the program's own may empty the list right after it named the unit: the
    // selection is then asked again, as "try again" (412) says.
    ASSERT_TRUE(rest.logIn(mac));
    EXPECT_FALSE(programResult()) << "the unit selected again has programmed nothing yet";
}

} // namespace
