// The programming stretch of the user's road: Tarn logs in to a simulated unit of settings
// version 2 and one of version 5, changes every settings group in the editing session,
// programs the changes, and once the unit has restarted finds it again, logs in once more and
// reads back exactly the changed values. Through the REST interface alone: while a
// programming runs, a change, an import and a second programming are refused and change
// nothing; a unit that falls silent is given up, and the next programming is taken; an
// acknowledgement that answers nothing does not make a refused programming count. A logout
// or the search for the unit programmed before does not leave a unit with part of the
// changes.
#include "app/tarnapp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "statemachine/states/kleditsettings.h"
#include "store/dbschema.h"
#include "store/keyaccess.h"
#include "tests/app/approadtest.h"
#include "tests/app/restroad.h"
#include "web/replies.h"
#include "tests/statemachine/groupchanges.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStateMachine>
#include <QTest>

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

class ProgramRestTest : public RestAppTest
{
protected:
    // Starts a unit of settings version 5 and the program, and selects the unit through the
    // REST interface until its editing session is ready.
    SimUnitProcess *editUnit(int host, const QString &mac)
    {
        SimUnitProcess *unit = startUnitAs(host, mac, 5);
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

    // The program goes before its units and the test's folders.
    void TearDown() override
    {
        rest.reset();
        app.reset();
        RestAppTest::TearDown();
    }

    std::unique_ptr<TarnApp> app;
    std::unique_ptr<restroad::Rest> rest;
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

    // The unit stays silent longer than a programming waits for it: the programming fails
    // and the result stays false; the next programming is taken and the unit then holds the
    // change.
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
    QJsonObject gsm = rest.getObject("/settings/gsm");
    gsm.insert("pukcode", pukcode);
    ASSERT_EQ(rest.put("/settings/gsm", QJsonDocument(gsm).toJson()).status, 200);
    QJsonObject modem = rest.getObject("/settings/modem");
    modem.insert("connectString", QString::fromLatin1(connectString));
    ASSERT_EQ(rest.put("/settings/modem", QJsonDocument(modem).toJson()).status, 200);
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

} // namespace
