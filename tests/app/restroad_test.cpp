// The whole road through the REST interface alone, as the web application drives it:
// simulated units are found, chosen and logged in to (without a password, with one, and
// with the temporary code the unit received), every settings group is read and changed,
// the changes are programmed, the unit reboots, and the values are read back from the unit;
// a settings file is exported and imported. The assertions look at the simulated unit's
// image and at the frames it received, not at the tool's own records.
#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "frame/tarnconfig.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "tests/app/restroad.h"
#include "tests/platform/http/httptestclient.h"
#include "tests/support/simunitprocess.h"
#include "web/settingsfiles.h"
#include "web/tarnhttpsrv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

using restroad::passwordBody;
using restroad::Rest;
using restroad::selectTarget;

const QString password = QStringLiteral("Pw-4711");

QByteArray withMember(const QJsonObject &document, const QString &name, const QJsonValue &value)
{
    QJsonObject changed = document;
    changed.insert(name, value);
    return QJsonDocument(changed).toJson(QJsonDocument::Compact);
}

// The text of a settings key in the unit's own image (its "dump").
QString unitText(SimUnitProcess &unit, int key)
{
    if (!unit.command("dump"))
        return QStringLiteral("<no dump>");
    const QString prefix = QStringLiteral("setting %1 ").arg(key);
    QString text = QStringLiteral("<key %1 missing>").arg(key);
    for (const QString &line : unit.unparsedLines()) {
        if (line.startsWith(prefix)) {
            const QByteArray bytes = QByteArray::fromHex(line.mid(prefix.size()).toLatin1());
            text = QString::fromUtf8(bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0')));
        }
    }
    return text;
}

class RestRoadTest : public RestAppTest
{
protected:
    RestRoadTest() { timerScale = 0.25; }

    // Every settings group: read, then written back, the system group with a new location
    // name.
    void changeEveryGroup(Rest &rest, const QString &locationName)
    {
        const QJsonObject system = rest.getObject("/settings/system");
        ASSERT_TRUE(system.contains("locationName")) << QJsonDocument(system).toJson().toStdString();
        EXPECT_EQ(rest.put("/settings/system", withMember(system, "locationName", locationName)).status, 200);
        const struct
        {
            const char *read;
            const char *write;
        } groups[] = {
            {"/settings/systemInputs", "/settings/systemInputs"},
            {"/settings/ethernet", "/settings/ethernet"},
            {"/settings/server", "/settings/server"},
            {"/settings/gprs", "/settings/gprs"},
            {"/settings/gsm", "/settings/gsm"},
            {"/settings/modem", "/settings/modem"},
            {"/settings/channel?k=2", "/settings/channel"},
            {"/settings/callList?n=1", "/settings/callList"},
        };
        for (const auto &group : groups) {
            SCOPED_TRACE(group.read);
            const tarntest::HttpAnswer read = rest.get(group.read);
            ASSERT_EQ(read.status, 200);
            ASSERT_TRUE(QJsonDocument::fromJson(read.body).isObject()) << read.body.toStdString();
            EXPECT_EQ(rest.put(group.write, read.body).status, 200) << read.body.toStdString();
        }
    }
};

TEST_F(RestRoadTest, AUnitIsFoundChosenEditedProgrammedAndReadBackThroughRestAlone)
{
    const QString mac = QStringLiteral("02:AB:00:00:00:5B");
    SimUnitProcess *unit = startUnitAs(91, mac, 5);
    ASSERT_NE(unit, nullptr);
    const std::unique_ptr<TarnApp> app = startTool();
    Rest rest(httpPort);

    // Found and chosen.
    ASSERT_TRUE(rest.searchUntilListed(mac));
    EXPECT_EQ(rest.post(selectTarget(mac)).status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest.ready(); }, 20000));

    // Every group and status document reads.
    for (const char *target : {"/settings/fixed", "/settings/systemInputs", "/settings/system", "/settings/ethernet",
                               "/settings/server", "/settings/gprs", "/settings/gsm", "/settings/channels/names",
                               "/settings/channel?k=0", "/settings/channel?k=7", "/settings/tempUnits",
                               "/settings/callList", "/settings/modem", "/status/systemInputs", "/status/ioChannels",
                               "/status/gsm", "/status/counters", "/program/result"}) {
        SCOPED_TRACE(target);
        const tarntest::HttpAnswer answer = rest.get(target);
        EXPECT_EQ(answer.status, 200);
        EXPECT_TRUE(QJsonDocument::fromJson(answer.body).isObject());
    }
    EXPECT_EQ(rest.getObject("/settings/fixed").value("serial").toString(), "KL0000091");

    // An export of the unit's image as read, and its import: every group staged again.
    EXPECT_EQ(rest.post("/settings/export", R"({"file":"road.kls"})").status, 200);
    const QString exported = SettingsFiles::folder(app->session->applDataDir) + "/road.kls";
    EXPECT_EQ(QFile(exported).size(), SettingsFiles::maxFileBytes);
    EXPECT_EQ(rest.post("/settings/export", R"({"file":"road.kls"})").status, 354) << "never replaced";
    EXPECT_EQ(rest.post("/settings/export", R"({"file":"../road.kls"})").status, 354);
    unit->clearFrames();
    const tarntest::HttpAnswer imported = rest.post("/settings/import", R"({"file":"road.kls"})");
    EXPECT_EQ(imported.status, 200) << imported.body.toStdString();

    // Changed on top, staged: nothing reaches the unit before programming.
    changeEveryGroup(rest, QStringLiteral("REST road"));
    QTest::qWait(300);
    EXPECT_EQ(unit->countFrames(TP_SETTINGS), 0);

    // Programmed: the staged frames between the start and the end of a settings session.
    EXPECT_EQ(rest.post("/program/settings").status, 200);
    ASSERT_TRUE(unit->waitForFrame(TP_COMMAND, CMD_STOP_SETTINGS, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest.getObject("/program/result").value("programResult").toBool(); }, 2000));
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_START_SETTINGS), 1);
    for (int kind : {PUT_SYSTEM, PUT_SYS_INPUTS, PUT_ETHERNET, PUT_SERVER, PUT_GPRS, PUT_GSM, PUT_MODEM}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(unit->countFrames(TP_SETTINGS, kind), 2) << "imported, then changed";
    }
    EXPECT_EQ(unit->countFrames(TP_SETTINGS, PUT_CALLLISTS), 6 + 2) << "three lists, then one, in halves";
    EXPECT_EQ(unit->countFrames(TP_SETTINGS, PUT_IO_CHANNEL), 8 + 1);
    EXPECT_EQ(unitText(*unit, 1001), "REST road");

    // The tool looks for the unit again; chosen again, the settings are read from the unit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rest.ready(); }, restroad::sessionEndAfterProgrammingMs()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest.listed(mac) || (rest.post("/searchLocations"), false); }, 30000));
    EXPECT_EQ(rest.post(selectTarget(mac)).status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest.ready(); }, 20000));
    EXPECT_EQ(rest.getObject("/settings/system").value("locationName").toString(), "REST road");

    // Logged out through the web's logout: the unit's configuration session ends.
    unit->clearFrames();
    EXPECT_EQ(rest.post("/login/logoutUser").status, 200);
    EXPECT_TRUE(unit->waitForFrame(TP_COMMAND, CMD_STOP_CONFIG, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rest.ready(); }, 5000));
}

TEST_F(RestRoadTest, AUnitWithAPasswordIsLoggedInToWithItAndAfterItsRebootWithATemporaryCode)
{
    const QString mac = QStringLiteral("02:AB:00:00:00:5C");
    SimUnitProcess *unit = startUnitAs(92, mac, 2, password);
    ASSERT_NE(unit, nullptr);
    const std::unique_ptr<TarnApp> app = startTool();
    Rest rest(httpPort);
    ASSERT_TRUE(rest.searchUntilListed(mac));

    // From the unit list the unit is chosen and its login waits for the password (412: no
    // login state was active when the request came); the next request's password is
    // verified. A wrong one is refused.
    EXPECT_EQ(rest.post(selectTarget(mac), passwordBody(password)).status, 362);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest.post(selectTarget(mac), passwordBody("pw-4711")).status == 351; },
                                5000))
        << "a wrong password";
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest.post(selectTarget(mac), passwordBody(password)).status == 200; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest.ready(); }, 20000));

    // Changed and programmed: settings version 2 stores with CMD_PROG_SETTINGS and reboots.
    unit->clearFrames();
    changeEveryGroup(rest, QStringLiteral("After reboot"));
    EXPECT_EQ(rest.post("/program/settings").status, 200);
    ASSERT_TRUE(unit->waitForFrame(TP_COMMAND, CMD_REBOOT, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest.getObject("/program/result").value("programResult").toBool(); }, 2000));
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_PROG_SETTINGS), 1);
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_START_SETTINGS), 0);
    EXPECT_GE(unit->countFrames(TP_SETTINGS, PUT_GSM), 1);
    EXPECT_EQ(unitText(*unit, 1001), "After reboot");

    // After the reboot: logged out, found again, logged in with the code the unit received.
    // The forgotten password is asked for before the unit's system settings have come (the
    // unit answers late): the answer waits for them and shows the recovery contacts.
    EXPECT_EQ(rest.post("/login/logoutUser").status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rest.ready(); }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest.listed(mac) || (rest.post("/searchLocations"), false); }, 30000));
    ASSERT_TRUE(unit->command(QStringLiteral("late 600 %1 %2").arg(int(TP_SETTINGS)).arg(int(GET_SYSTEM))));
    EXPECT_EQ(rest.post(selectTarget(mac), "{}").status, 362);
    tarntest::HttpAnswer forgot;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        forgot = rest.post("/login/forgotpasswd");
        return forgot.status == 200;
    }, 5000));
    const QJsonObject system = QJsonDocument::fromJson(forgot.body).object();
    ASSERT_TRUE(system.contains("pwdLogin")) << forgot.body.toStdString();
    EXPECT_EQ(system.value("pwdLogin").toString(), QString()) << "the stored password is never shown";
    EXPECT_TRUE(system.contains("pwdRecSMSnr"));
    EXPECT_TRUE(system.contains("pwdRecEmail"));
    EXPECT_EQ(system.value("locationName").toString(), "After reboot");
    QString code;
    ASSERT_TRUE(unit->waitForTempCode(5000, &code));
    EXPECT_EQ(rest.post("/login/tempPasswd", passwordBody("00000000")).status, 351);
    EXPECT_EQ(rest.post("/login/tempPasswd", passwordBody(code)).status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest.ready(); }, 20000));
    EXPECT_EQ(rest.getObject("/settings/system").value("locationName").toString(), "After reboot");
}

} // namespace
