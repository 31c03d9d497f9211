// Every PUT and POST route in every state the routes tell apart, on a real socket: the
// status on the wire (an empty reply of 400 or more goes out 50 lower) and what reached the
// editing session. Then the cases where a body decides: bodies that are no JSON object,
// values out of range, a state that goes while the body is on its way, the unit selection
// and login, the unit search, and the settings files' names and folders.
#include "frame/tarnconfig.h"
#include "json/settingstofromjson.h"
#include "json/tofromjson.h"
#include "session/dialerinfo.h"
#include "settings/factorydefaults.h"
#include "statemachine/states/checklogin.h"
#include "statemachine/states/kleditsettings.h"
#include "statemachine/states/klproginit.h"
#include "statemachine/states/klprogsettings.h"
#include "statemachine/states/loginotheruser.h"
#include "statemachine/states/logintemppwd.h"
#include "store/boardflash.h"
#include "tests/support/logcapture.h"
#include "tests/support/storeimage.h"
#include "tests/web/webtestsupport.h"
#include "web/postroutes.h"
#include "web/settingsfiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStateMachine>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace webtest {
namespace {

// The states as the routes tell them apart, in the columns of the table below.
enum Column { NoState, Waiting, Login, OtherUser, TempPwd, ProgInit, ProgSettings, EditState, Editing, Columns };

const char *const columnNames[Columns] = {"no state",       "WaitSelectKLN",  "CheckLogin",
                                          "LoginOtherUser", "LoginTempPwd",   "KL_ProgInit",
                                          "KL_ProgSettings", "KL_EditSettings before the read", "editing"};

const QString passwordUnitMac = QStringLiteral("02:00:00:00:00:02");

class BodyRoutesTest : public WebServerTest
{
protected:
    void SetUp() override
    {
        WebServerTest::SetUp();
        // The unit's image where the routes find it.
        imagePath = work.filePath(QStringLiteral("KL0012345.kls"));
        openUnitImage(imagePath);
        session->settingsFile = QStringLiteral("KL0012345.kls");
        editing.image = imagePath;
        session->applDataDir = top.filePath(QStringLiteral("appdata"));
        exportFolder = SettingsFiles::folder(session->applDataDir);
        session->dialerList.append(new DialerInfo("Loc A", "KLT", "KL0000001", "127.0.0.11", "02:00:00:00:00:01",
                                                  "57985", false, 8));
        session->dialerList.append(new DialerInfo("Loc B", "KLT", "KL0012345", "127.0.0.12", passwordUnitMac,
                                                  "57985", true, 8));
    }

    void TearDown() override
    {
        session->activeState = nullptr;
        state.reset();
        WebServerTest::TearDown();
    }

    static void openUnitImage(const QString &path)
    {
        ASSERT_EQ(Board_Flash_Open(path.toLocal8Bit().constData(), 1), 1);
        DbStoreInit(0);
        putU8Key(65002, 5);
        const uint8_t mac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x02};
        ASSERT_GE(setKeyValue(65003, const_cast<uint8_t *>(mac), 6), 0);
        putTextKey(65004, "KL0012345");
        putTextKey(65005, "KLT4-4220");
        putTextKey(65010, "std");
        DbStoreInit(0);
        ASSERT_TRUE(setFactorySettings(5, QString(), 0));
    }

    // Makes the column's state the active one: the states' own classes, so that the routes
    // recognise them, never entered.
    void enterColumn(Column column)
    {
        session->activeState = nullptr;
        state.reset();
        switch (column) {
        case NoState:
            break;
        case Waiting:
            state = std::make_unique<QState>();
            state->setObjectName("WaitSelectKLN");
            break;
        case Login:
            state = std::make_unique<CheckLogin>(nullptr);
            break;
        case OtherUser:
            state = std::make_unique<LoginOtherUser>(nullptr);
            break;
        case TempPwd:
            state = std::make_unique<LoginTempPwd>(nullptr);
            break;
        case ProgInit:
            state = std::make_unique<KL_ProgInit>(nullptr);
            break;
        case ProgSettings:
            state = std::make_unique<KL_ProgSettings>(nullptr);
            break;
        case EditState:
        case Editing:
            state = std::make_unique<KL_EditSettings>(nullptr);
            break;
        case Columns:
            break;
        }
        session->activeState = state.get();
        editingPresent = column == Editing;
    }

    // Sends the head and the first part of a body; the rest follows with finishBody.
    void startBody(const char *method, const QByteArray &target, const QByteArray &body, int firstPart)
    {
        answersBefore = client->reader.answers.size();
        // The server takes the head and decides on the route before this is told of it.
        int heads = 0;
        const QMetaObject::Connection headTaken = QObject::connect(
            server->findChild<qhttp::server::QHttpServer *>(), &qhttp::server::QHttpServer::newRequest,
            [&heads] { ++heads; });
        client->send(QByteArray(method) + ' ' + target + " HTTP/1.1\r\nHost: " + ownHost()
                     + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body.left(firstPart));
        pendingRest = body.mid(firstPart);
        EXPECT_TRUE(QTest::qWaitFor([&heads] { return heads > 0; }, 5000)) << "the head was not taken";
        QObject::disconnect(headTaken);
    }
    HttpAnswer finishBody()
    {
        client->send(pendingRest);
        return client->waitAnswers(answersBefore + 1) ? client->answer(answersBefore) : HttpAnswer();
    }

    QString exportedPath(const QString &name) const { return QDir(exportFolder).filePath(name); }

    QString imagePath;
    QString exportFolder;
    std::unique_ptr<QState> state;
    int answersBefore = 0;
    QByteArray pendingRest;
};

struct Row
{
    const char *method;
    const char *target;
    QByteArray body;
    int wire[Columns]; // the status on the wire in each column
};

TEST_F(BodyRoutesTest, EveryRouteAnswersInEveryStateAsTheStatusRuleSays)
{
    const QByteArray group = "{}";
    // 374: no state (424); 451: no PUT route now (501); 351: refused (401); 453: the state
    // cannot serve it (503); 362: no login state (412); 359: no temporary login (409).
    const Row rows[] = {
        //                                                         none Wait Login Other Temp Init Prog Edit editing
        {"PUT", "/settings/fixed", group, {374, 451, 451, 451, 451, 351, 451, 351, 351}},
        {"PUT", "/settings/systemInputs", group, {374, 451, 451, 451, 451, 451, 451, 451, 200}},
        {"PUT", "/settings/system", group, {374, 451, 451, 451, 451, 451, 451, 451, 200}},
        {"PUT", "/settings/ethernet", group, {374, 451, 451, 451, 451, 451, 451, 451, 200}},
        {"PUT", "/settings/server", group, {374, 451, 451, 451, 451, 451, 451, 451, 200}},
        {"PUT", "/settings/gprs", group, {374, 451, 451, 451, 451, 451, 451, 451, 200}},
        {"PUT", "/settings/gsm", group, {374, 451, 451, 451, 451, 451, 451, 451, 200}},
        {"PUT", "/settings/channel/deltaT", group, {374, 451, 451, 451, 451, 451, 451, 451, 200}},
        {"PUT", "/settings/channel", group, {374, 451, 451, 451, 451, 451, 451, 451, 200}},
        {"PUT", "/settings/callList", group, {374, 451, 451, 451, 451, 451, 451, 451, 200}},
        {"PUT", "/settings/modem", group, {374, 451, 451, 451, 451, 451, 451, 451, 200}},
        {"PUT", "/settings/unknown", group, {374, 451, 451, 451, 451, 451, 451, 451, 451}},
        {"POST", "/selectLocation", "{}", {200, 200, 200, 200, 200, 200, 200, 200, 200}},
        {"POST", "/searchLocations", "{}", {200, 200, 200, 200, 200, 200, 200, 200, 200}},
        {"POST", "/setLanguage", "{}", {200, 200, 200, 200, 200, 200, 200, 200, 200}},
        // CheckLogin has not read the unit's password here: "try again", never "wrong".
        {"POST", "/login/passwd", R"({"loginPasswd":"guess"})", {374, 362, 362, 353, 362, 362, 362, 362, 362}},
        {"POST", "/login/tempPasswd", R"({"loginPasswd":"ABCDEFGH"})", {374, 359, 359, 359, 351, 359, 359, 359, 359}},
        // A CheckLogin that has not got the unit's system settings keeps the answer back,
        // then refuses: it has no recovery contacts to show, and sends no code.
        {"POST", "/login/forgotpasswd", "{}", {374, 453, 453, 453, 453, 453, 453, 453, 453}},
        // Refused while a programming runs: the unit would keep part of it.
        {"POST", "/login/logoutUser", "{}", {374, 200, 200, 200, 200, 200, 453, 200, 200}},
        {"POST", "/program/settings", "{}", {374, 374, 374, 374, 374, 374, 200, 374, 200}},
        {"POST", "/resetToFactory", "{}", {374, 374, 374, 374, 374, 374, 374, 374, 200}},
        {"POST", "/debug/cliCommand", R"({"cliCommand":"status"})", {374, 374, 374, 374, 374, 374, 374, 374, 200}},
        {"POST", "/debug/level", R"({"debugLevel":3})", {374, 374, 374, 374, 374, 374, 374, 374, 200}},
        {"POST", "/debug/openLogFile", "{}", {374, 374, 374, 374, 374, 374, 374, 374, 453}},
        {"POST", "/settings/export", R"({"file":"table.kls"})", {374, 374, 374, 374, 374, 374, 374, 374, 200}},
        {"POST", "/settings/import", R"({"file":"absent.kls"})", {374, 374, 374, 374, 374, 374, 374, 374, 354}},
        {"POST", "/setOutput", R"({"chNr":7,"set":1})", {374, 374, 374, 374, 374, 374, 374, 374, 200}},
        {"POST", "/resetPulseCounters", "{}", {374, 374, 374, 374, 374, 374, 374, 374, 200}},
        {"POST", "/exitTarn", "{}", {374, 374, 374, 374, 374, 374, 374, 374, 200}},
        {"POST", "/unknown", "{}", {374, 374, 374, 374, 374, 374, 374, 374, 453}},
    };
    for (const Row &row : rows) {
        for (int column = 0; column < Columns; ++column) {
            SCOPED_TRACE(QStringLiteral("%1 %2 in %3").arg(row.method, row.target, columnNames[column]).toStdString());
            enterColumn(Column(column));
            QFile::remove(exportedPath(QStringLiteral("table.kls")));
            editing.calls.clear();
            const HttpAnswer answer = request(row.method, row.target, row.body);
            EXPECT_EQ(answer.status, row.wire[column]);
            if (column != Editing) {
                EXPECT_TRUE(editing.calls.isEmpty()) << editing.calls.value(0).toStdString();
            }
        }
    }
    EXPECT_EQ(ui.quitRequests, 1) << "only /exitTarn with an editing session ends the program";
}

TEST_F(BodyRoutesTest, EachGroupReachesItsOwnApplierWithTheBody)
{
    enterColumn(Editing);
    const struct
    {
        const char *target;
        const char *call;
    } cases[] = {
        {"/settings/systemInputs", "setSysInputs"},   {"/settings/system", "setSystem"},
        {"/settings/ethernet", "setEthernet"},        {"/settings/server", "setServer"},
        {"/settings/gprs", "setGprs"},                {"/settings/gsm", "setGsm"},
        {"/settings/channel/deltaT", "setIoChannelDeltaT"}, {"/settings/channels", "setIoChannel"},
        {"/settings/channel?k=1", "setIoChannel"},    {"/settings/callList", "setCallList"},
        {"/settings/modem", "setModem"},
    };
    const QByteArray body = R"({"chNr": 1})";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        editing.calls.clear();
        EXPECT_EQ(put(c.target, body).status, 200);
        EXPECT_EQ(editing.calls, QList<QByteArray>{QByteArray(c.call) + ' ' + body});
    }
    // The applier's refusal is the answer.
    editing.result = false;
    EXPECT_EQ(put("/settings/gsm", body).status, 350);
}

TEST_F(BodyRoutesTest, ABodyThatIsNoJsonObjectIsRefusedAndReachesNothing)
{
    enterColumn(Editing);
    for (const QByteArray &body : {QByteArray(), QByteArray("[1,2]"), QByteArray("\"text\""), QByteArray("12"),
                                  QByteArray("{\"a\":"), QByteArray("null"), QByteArray("{}{}")}) {
        SCOPED_TRACE(body.toStdString());
        editing.calls.clear();
        EXPECT_EQ(put("/settings/ethernet", body).status, 350);
        EXPECT_EQ(post("/debug/level", body).status, 350);
        EXPECT_EQ(post("/debug/cliCommand", body).status, 350);
        EXPECT_EQ(post("/setOutput", body).status, 350);
        EXPECT_TRUE(editing.calls.isEmpty()) << editing.calls.value(0).toStdString();
    }
    // The fixed settings: only an empty body stands for the values in the store.
    session->allowEditFixedSettings = true;
    enterColumn(EditState);
    EXPECT_EQ(put("/settings/fixed", "[]").status, 350);
}

TEST_F(BodyRoutesTest, ADebugLevelThatIsNoLevelWordIsRefusedAndReachesNothing)
{
    enterColumn(Editing);
    // The unit's levels would be switched off by any other word.
    for (const char *body : {R"({"bcplLvl":"DEBUG"})", R"({"httpLvl":"on"})", R"({"gsmLvl":""})",
                             R"({"bcplLvl":"debug","mqttLvl":"Info"})"}) {
        SCOPED_TRACE(body);
        editing.calls.clear();
        EXPECT_EQ(post("/debug/level", body).status, 350);
        EXPECT_TRUE(editing.calls.isEmpty()) << editing.calls.value(0).toStdString();
    }
    for (const char *word : {"off", "info", "debug", "details", "verbose"}) {
        SCOPED_TRACE(word);
        editing.calls.clear();
        EXPECT_EQ(post("/debug/level", QStringLiteral(R"({"bcplLvl":"%1"})").arg(QLatin1String(word)).toUtf8()).status,
                  200);
        EXPECT_EQ(editing.calls.size(), 1);
    }
}

TEST_F(BodyRoutesTest, OutOfRangeValuesAreRefusedWith400)
{
    enterColumn(Editing);
    for (const QByteArray &body : {QByteArray(R"({"chNr":8,"set":1})"), QByteArray(R"({"chNr":-1,"set":1})"),
                                  QByteArray(R"({"chNr":255,"set":0})"), QByteArray(R"({"chNr":1,"set":2})"),
                                  QByteArray(R"({"chNr":1})"), QByteArray(R"({"set":1})"),
                                  QByteArray(R"({"chNr":"1","set":1})"), QByteArray(R"({"chNr":1.5,"set":1})")}) {
        SCOPED_TRACE(body.toStdString());
        EXPECT_EQ(post("/setOutput", body).status, 350);
    }
    EXPECT_EQ(post("/setOutput", R"({"chNr":0,"set":0})").status, 200);
    EXPECT_EQ(editing.calls, QList<QByteArray>{"setOutput 0 0"});

    // A command line the unit would cut, or one with a line break inside, never goes out.
    editing.calls.clear();
    const QByteArray longest(38, 'x');
    for (const QByteArray &command : {longest + 'x', QByteArray(200, 'y'), QByteArray("a\\r\\nb")}) {
        SCOPED_TRACE(command.toStdString());
        EXPECT_EQ(post("/debug/cliCommand", "{\"cliCommand\":\"" + command + "\"}").status, 350);
    }
    EXPECT_TRUE(editing.calls.isEmpty());
    EXPECT_EQ(post("/debug/cliCommand", "{\"cliCommand\":\"" + longest + "\"}").status, 200);
    EXPECT_EQ(editing.calls, QList<QByteArray>{"sendCliCommand " + longest + "\r\n"});
}

TEST_F(BodyRoutesTest, EachAnswerSaysWhatHappened)
{
    enterColumn(Editing);
    editing.result = false;
    EXPECT_EQ(post("/debug/level", R"({"debugLevel":3})").status, 350) << "a refused level is no success";
    EXPECT_EQ(post("/program/settings").status, 453);
    EXPECT_EQ(post("/resetToFactory").status, 453);
    EXPECT_EQ(post("/resetPulseCounters").status, 453);
    editing.result = true;

    // With the log file opener of the debug relay.
    bool opens = false;
    server->setLogFileOpener([&opens] { return opens; });
    EXPECT_EQ(post("/debug/openLogFile").status, 354);
    opens = true;
    EXPECT_EQ(post("/debug/openLogFile").status, 200);

    // Programming needs the editing session: never 200 without one, but while the factory
    // settings are programmed (KL_ProgSettings), when it is answered 200 and does nothing.
    enterColumn(ProgSettings);
    editing.calls.clear();
    EXPECT_EQ(post("/program/settings").status, 200);
    EXPECT_TRUE(editing.calls.isEmpty());
    enterColumn(Waiting);
    EXPECT_EQ(post("/program/settings").status, 374);
    enterColumn(Editing);
    EXPECT_EQ(post("/program/settings").status, 200);
    EXPECT_EQ(session->rediscoverMac, "02:00:00:00:00:02");
    EXPECT_EQ(session->dialerList.count(), 0) << "the unit list is emptied for the unit's return";
}

TEST_F(BodyRoutesTest, ABodyThatArrivesAfterItsStateHasGoneChangesNothing)
{
    const QByteArray body = R"({"ipAddress":"127.0.0.5"})";
    // The editing session ends while the body is on its way.
    for (const char *target : {"/settings/ethernet", "/settings/systemInputs"}) {
        SCOPED_TRACE(target);
        enterColumn(Editing);
        editing.calls.clear();
        startBody("PUT", target, body, 5);
        editingPresent = false;
        EXPECT_EQ(finishBody().status, 350);
        EXPECT_TRUE(editing.calls.isEmpty());
    }
    // POST: the session's operations are not called; nothing is sent to the unit.
    const struct
    {
        const char *target;
        QByteArray body;
    } posts[] = {{"/debug/cliCommand", R"({"cliCommand":"status"})"},
                 {"/debug/level", R"({"debugLevel":1})"},
                 {"/setOutput", R"({"chNr":1,"set":1})"},
                 {"/resetToFactory", "{}"},
                 {"/resetPulseCounters", "{}"},
                 {"/program/settings", "{}"},
                 {"/settings/export", R"({"file":"late.kls"})"}};
    for (const auto &p : posts) {
        SCOPED_TRACE(p.target);
        enterColumn(Editing);
        editing.calls.clear();
        startBody("POST", p.target, p.body, 1);
        editingPresent = false;
        EXPECT_EQ(finishBody().status, 453);
        EXPECT_TRUE(editing.calls.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(exportedPath("late.kls")));

    // The state that took a fixed-settings PUT is deleted before its body ends.
    session->allowEditFixedSettings = true;
    enterColumn(EditState);
    startBody("PUT", "/settings/fixed", "{}", 1);
    session->activeState = nullptr;
    state.reset();
    EXPECT_EQ(finishBody().status, 350);
    // Left for another state: the same.
    enterColumn(EditState);
    startBody("PUT", "/settings/fixed", "{}", 1);
    std::unique_ptr<QState> before = std::move(state);
    enterColumn(Waiting);
    EXPECT_EQ(finishBody().status, 350);
    // A login whose CheckLogin has gone is answered as one without a login state.
    enterColumn(Login);
    startBody("POST", "/login/passwd", R"({"loginPasswd":"guess"})", 1);
    enterColumn(Waiting);
    EXPECT_EQ(finishBody().status, 362);
}

TEST_F(BodyRoutesTest, AUnitWithAPasswordIsChosenFromTheUnitListAndThenLoggedInTo)
{
    QStringList selected;
    QObject::connect(server.get(), &TarnHttpSrv::macAddressSelected, [&selected](QString &mac) { selected << mac; });
    const QByteArray target = "/selectLocation?mac=02_00_00_00_00_02";
    const QByteArray body = R"({"loginPasswd":"secret"})";

    // From the unit list: the unit is selected, its login starts; answered as the Part says.
    enterColumn(Waiting);
    session->locationValid = false;
    session->otherUserLoggedIn = true;
    session->rediscoverMac = "02:00:00:00:00:02";
    EXPECT_EQ(post(target, body).status, 362);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0), passwordUnitMac);
    EXPECT_TRUE(session->locationValid);
    EXPECT_FALSE(session->otherUserLoggedIn);
    EXPECT_TRUE(session->rediscoverMac.isEmpty());

    // CheckLogin of that unit verifies the password; the unit is not selected again.
    session->selectedIp = "127.0.0.12";
    enterColumn(Login);
    EXPECT_EQ(post(target, body).status, 362) << "the unit's password is not known yet: try again";
    EXPECT_EQ(post(target, "[]").status, 350);
    EXPECT_EQ(selected.count(), 1);
    // Another unit without password is handed over (no state machine runs here to be busy).
    EXPECT_EQ(post("/selectLocation?mac=02_00_00_00_00_01", body).status, 200) << "no password needed";
    EXPECT_EQ(selected.count(), 2);
    // A unit that is not listed cannot be selected.
    EXPECT_EQ(post("/selectLocation?mac=02_00_00_00_00_09", body).status, 362);
    EXPECT_EQ(selected.count(), 2);
    session->dialerList.append(new DialerInfo("Loc C", "KLT", "KL0000003", "127.0.0.13", "02:00:00:00:00:03",
                                              "57985", true, 8));
    EXPECT_EQ(post("/selectLocation?mac=02_00_00_00_00_03", body).status, 362);
    EXPECT_EQ(selected.count(), 2);

    // Another user holds the login; and in any other state nothing is selected.
    enterColumn(OtherUser);
    EXPECT_EQ(post(target, body).status, 353);
    enterColumn(Editing);
    EXPECT_EQ(post(target, body).status, 362);
    EXPECT_EQ(selected.count(), 2);

    // A unit without a password is handed over at once; a query without "=" names none.
    EXPECT_EQ(post("/selectLocation?mac=02_00_00_00_00_01").status, 200);
    EXPECT_EQ(selected.count(), 3);
    EXPECT_EQ(post("/selectLocation?mac").status, 350);
    EXPECT_EQ(post("/selectLocation").status, 200);
    EXPECT_EQ(selected.count(), 3);
}

TEST_F(BodyRoutesTest, ASelectionThatWouldBeDroppedIsRefused)
{
    QStringList selected;
    // The machine takes the unit on: its answer waits for that.
    QState takenOn;
    takenOn.setObjectName("KL_EditSettings");
    QObject::connect(server.get(), &TarnHttpSrv::macAddressSelected, [&](QString &mac) {
        selected << mac;
        session->activeState = &takenOn;
    });
    KL_EditSettings registered(nullptr);
    // The logout ends the editing session a moment later, as the machine does.
    QSignalSpy logout(server.get(), &TarnHttpSrv::sigLogoutUser);
    QObject::connect(server.get(), &TarnHttpSrv::sigLogoutUser, [this] {
        QTimer::singleShot(0, [this] { session->setEditSettingsState(nullptr); });
    });
    const struct
    {
        const char *mac;
        const char *type;
        const char *serial;
        const char *ip;
        const char *port;
        const char *edited; // the unit being edited, if any
        int wire;
        int selections;
    } cases[] = {
        {"02:00:00:00:00:21", "XYZ", "S1", "N O IP", "80", nullptr, 362, 0},          // foreign, no address
        {"02:00:00:00:00:22", "XYZ", "S2", "127.0.0.22", "0", nullptr, 362, 0},       // foreign, no port
        {"02:00:00:00:00:23", "XYZ", "S3", "127.0.0.23", "8080", nullptr, 200, 1},    // its own page is shown
        {"02:00:00:00:00:24", "KLT", "../KL1", "127.0.0.24", "80", nullptr, 362, 0},  // no safe image name
        {"02:00:00:00:00:25", "KLT", ".hidden", "127.0.0.25", "80", nullptr, 362, 0}, // no safe image name
        // While a unit is edited: another unit is selected once that session has ended (a
        // logout); the unit being edited keeps its session and is not selected anew.
        {"02:00:00:00:00:26", "KLT", "KL0000026", "127.0.0.26", "80", "02:00:00:00:00:01", 200, 1},
        {"02:00:00:00:00:29", "KLT", "KL0000029", "127.0.0.29", "80", "02:00:00:00:00:29", 200, 0},
        {"02:00:00:00:00:27", "KLT", "KL0000027", "127.0.0.27", "80", nullptr, 200, 1},
        {"02:00:00:00:00:28", nullptr, nullptr, nullptr, nullptr, nullptr, 362, 0},   // not listed
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mac);
        enterColumn(Waiting);
        if (c.type)
            session->dialerList.append(new DialerInfo("Loc", c.type, c.serial, c.ip, c.mac, c.port, false, 8));
        if (c.edited) {
            session->setEditSettingsState(&registered);
            session->selectedMac = c.edited;
        }
        selected.clear();
        logout.clear();
        EXPECT_EQ(post("/selectLocation?mac=" + QByteArray(c.mac).replace(':', '_')).status, c.wire);
        EXPECT_EQ(selected.count(), c.selections);
        EXPECT_EQ(logout.count(), c.edited && QLatin1String(c.edited) != QLatin1String(c.mac) ? 1 : 0);
        session->setEditSettingsState(nullptr);
    }
}

TEST_F(BodyRoutesTest, ASelectionWaitsUntilTheMachineCanTakeIt)
{
    QStringList selected;
    // The machine takes a unit without a password on: its answer waits for that.
    QState takenOn;
    takenOn.setObjectName("KL_EditSettings");
    QObject::connect(server.get(), &TarnHttpSrv::macAddressSelected, [&](QString &mac) {
        selected << mac;
        session->activeState = &takenOn;
    });
    // A running machine, whose active state the test names.
    QStateMachine machine;
    auto *only = new QState(&machine);
    machine.setInitialState(only);
    machine.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return machine.isRunning(); }));
    session->stateMachine = &machine;
    QState starting;
    starting.setObjectName("CheckStaticInterface");
    const auto sendSelection = [&](const QString &mac, const QByteArray &body) {
        answersBefore = client->reader.answers.size();
        client->send("POST /selectLocation?mac=" + QString(mac).replace(':', '_').toLatin1() + " HTTP/1.1\r\nHost: "
                     + ownHost() + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    };
    const auto answer = [&] {
        return client->waitAnswers(answersBefore + 1) ? client->answer(answersBefore) : HttpAnswer();
    };

    // Chosen while the machine is still on its way: answered once it waits for a choice.
    TarnConfig::setTimerScale(0.2);
    const QString withoutPassword = QStringLiteral("02:00:00:00:00:01");
    for (const QString &mac : {withoutPassword, passwordUnitMac}) {
        SCOPED_TRACE(mac.toStdString());
        selected.clear();
        session->activeState = &starting;
        sendSelection(mac, R"({"loginPasswd":"secret"})");
        QTest::qWait(150);
        EXPECT_EQ(client->reader.answers.size(), answersBefore) << "no answer while the machine is busy";
        EXPECT_TRUE(selected.isEmpty());
        enterColumn(Waiting);
        EXPECT_EQ(answer().status, mac == passwordUnitMac ? 362 : 200);
        EXPECT_EQ(selected, QStringList{mac});
    }

    // Busy throughout: refused after the wait, and nothing selected.
    TarnConfig::setTimerScale(0.02);
    for (const QString &mac : {withoutPassword, passwordUnitMac}) {
        SCOPED_TRACE(mac.toStdString());
        selected.clear();
        session->activeState = &starting;
        sendSelection(mac, R"({"loginPasswd":"secret"})");
        EXPECT_EQ(answer().status, 362);
        EXPECT_TRUE(selected.isEmpty());
    }
    session->activeState = nullptr;
    session->stateMachine = nullptr;
}

TEST_F(BodyRoutesTest, TheLoginRoutesReachTheirStates)
{
    QSignalSpy logout(server.get(), &TarnHttpSrv::sigLogoutUser);
    enterColumn(Editing);
    EXPECT_EQ(post("/login/logoutUser").status, 200);
    EXPECT_EQ(logout.count(), 1);

    // The forgotten password, before the unit's system settings have come: nothing to show,
    // and no move to the temporary code. (The answer with them: the REST road test.)
    enterColumn(Login);
    QElapsedTimer clock;
    clock.start();
    const HttpAnswer answer = post("/login/forgotpasswd");
    EXPECT_EQ(answer.status, 453);
    EXPECT_TRUE(answer.body.isEmpty());
    EXPECT_GE(clock.elapsed(), TarnConfig::scaledMs(30000) - 20) << "held while CheckLogin waits for them";
    // The state left meanwhile: refused at once.
    enterColumn(Login);
    startBody("POST", "/login/forgotpasswd", "{}", 2);
    enterColumn(Waiting);
    EXPECT_EQ(finishBody().status, 453);
    enterColumn(TempPwd);
    EXPECT_EQ(post("/login/tempPasswd", "{}").status, 350) << "no code in the body";
}

// A logout whose release outlasts its bound is answered 504 with what Tarn knows of the
// unit's login: a restart is advised only where the unit may keep it.
TEST_F(BodyRoutesTest, AnOverdueReleaseAdvisesARestartOnlyWhereTheUnitMayKeepTheLogin)
{
    enum class Login { Gone, Releasing, MayRemain, ReleaseOwed };
    struct Case
    {
        const char *name;
        Login login;
        bool restartAdvised;
    };
    const QString restartAdvice = QStringLiteral("restart it");
    for (const Case &c : {Case{"gone", Login::Gone, false}, Case{"still releasing", Login::Releasing, false},
                          Case{"may remain", Login::MayRemain, true}, Case{"release owed", Login::ReleaseOwed, true}}) {
        SCOPED_TRACE(c.name);
        const QString mac = QStringLiteral("02:AB:00:00:0E:%1").arg(int(c.login));
        if (c.login != Login::Gone)
            session->holdLogin(mac);
        if (c.login == Login::ReleaseOwed) {
            const UnitCounters counters;
            session->loginAcknowledged(mac, 5, &counters);
        }
        if (c.login == Login::Releasing) {
            ASSERT_TRUE(session->releaseLogin(mac));
        }
        if (c.login == Login::MayRemain || c.login == Login::ReleaseOwed)
            session->ownLoginMayRemain(mac, QStringLiteral("it was not let go"));
        ASSERT_EQ(session->logins().releaseOwed(mac), c.login == Login::ReleaseOwed);
        const QString text = session->releaseOverdueText(mac);
        // Scripts read its start as they always did.
        EXPECT_TRUE(text.startsWith(QStringLiteral("The dialer did not confirm its release in time"))) << text.toStdString();
        EXPECT_EQ(text.contains(restartAdvice), c.restartAdvised) << text.toStdString();
    }
}

TEST_F(BodyRoutesTest, ASearchWaitsUntilTheMachineCanTakeIt)
{
    QSignalSpy search(server.get(), &TarnHttpSrv::sigStartSearchLocations);
    enterColumn(Waiting);
    EXPECT_EQ(post("/searchLocations").status, 200);
    EXPECT_EQ(search.count(), 1);
    EXPECT_EQ(session->dialerList.count(), 0);

    // A login that holds nothing of the unit yet (its password awaited, no claim out) is no
    // reason to wait: the search ends it at once.
    enterColumn(Login);
    EXPECT_EQ(post("/searchLocations").status, 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return search.count() == 2; }, 2000));

    // In the temporary code's login the search waits for WaitSelectKLN, at most six ticks.
    enterColumn(TempPwd);
    EXPECT_EQ(post("/searchLocations").status, 200);
    QTest::qWait(30);
    EXPECT_EQ(search.count(), 2);
    enterColumn(Waiting);
    EXPECT_TRUE(QTest::qWaitFor([&] { return search.count() == 3; }, 2000));

    // Asked for while programming, the wait ends after its ticks without a search.
    enterColumn(ProgSettings);
    EXPECT_EQ(post("/searchLocations").status, 200);
    const std::unique_ptr<QState> programming = std::move(state); // left, not deleted
    enterColumn(Waiting);
    QTest::qWait(400);
    EXPECT_EQ(search.count(), 3);
}

// A search asked while the machine was busy, then a unit chosen before the search could
// start: the choice came later, and the search would end the session it begins.
TEST_F(BodyRoutesTest, ASearchStillWaitingWhenAUnitIsChosenEndsWithoutASearch)
{
    QSignalSpy search(server.get(), &TarnHttpSrv::sigStartSearchLocations);
    tarntest::LogCapture log;
    const auto waitEnded = [&] { return log.contains("the wait ends: a unit was chosen since the search was asked"); };
    // (A login that holds nothing yet does not make a search wait.)
    enterColumn(TempPwd);
    EXPECT_EQ(post("/searchLocations").status, 200);
    EXPECT_EQ(search.count(), 0);
    QString mac = QStringLiteral("02:00:00:00:00:07");
    session->macAddressSelected(mac);
    enterColumn(Waiting);
    ASSERT_TRUE(QTest::qWaitFor([&] { return waitEnded() || search.count() > 0; },
                                TarnConfig::scaledMs((PostRoutes::searchTicks + 1) * PostRoutes::searchTickMs)));
    EXPECT_TRUE(waitEnded());
    EXPECT_EQ(search.count(), 0);
}

TEST_F(BodyRoutesTest, AnExportGoesIntoTheExportFolderAsANewFile)
{
    enterColumn(Editing);
    ASSERT_TRUE(QDir().mkpath(exportFolder));
    QFile image(imagePath);
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    const QByteArray imageBytes = image.readAll();

    EXPECT_EQ(post("/settings/export", R"({"file":"unit-a.kls"})").status, 200);
    QFile exported(exportedPath("unit-a.kls"));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_EQ(exported.readAll(), imageBytes);
    // An existing file is not replaced.
    EXPECT_EQ(post("/settings/export", R"({"file":"unit-a.kls"})").status, 354);

    // Names that are no plain ".kls" name, or that lead out of the folder, write nothing.
    const QString outside = top.filePath("outside.kls");
    ASSERT_TRUE(QFile::link(outside, exportedPath("link.kls")));
    const QByteArray refused[] = {
        R"({"file":"../escape.kls"})", "{\"file\":\"" + outside.toUtf8() + "\"}", R"({"file":"sub/x.kls"})",
        R"({"file":"unit.txt"})",      R"({"file":".kls"})",  R"({"file":""})",
        R"({"file":"link.kls"})",      R"({"file":5})",       R"({"name":"x.kls"})",
        R"(["x.kls"])",
        // Names that hide what they are or break into lines.
        R"({"file":"unit\u202Eslk.kls"})", R"({"file":"unit\u0085.kls"})", R"({"file":"\ufeffunit.kls"})",
        R"({"file":"unit\u2028.kls"})",
    };
    for (const QByteArray &body : refused) {
        SCOPED_TRACE(body.toStdString());
        EXPECT_EQ(post("/settings/export", body).status, 354);
    }
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(top.filePath("escape.kls")));
    EXPECT_EQ(QDir(exportFolder).entryList(QDir::Files | QDir::System | QDir::Hidden),
              QStringList({"link.kls", "unit-a.kls"}));
}

TEST_F(BodyRoutesTest, AnImportIsReadFromARegularSettingsFileOfTheExportFolderAndNeverChanged)
{
    enterColumn(Editing);
    ASSERT_TRUE(QDir().mkpath(exportFolder));
    ASSERT_TRUE(QFile::copy(imagePath, exportedPath("same.kls")));
    const QByteArray userFile = [&] {
        QFile f(exportedPath("same.kls"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_EQ(QFile(exportedPath("same.kls")).size(), SettingsFiles::maxFileBytes);
    ASSERT_TRUE(QFile::setPermissions(exportedPath("same.kls"), QFileDevice::ReadOwner));

    const HttpAnswer matching = post("/settings/import", R"({"file":"same.kls"})");
    EXPECT_EQ(matching.status, 200);
    EXPECT_TRUE(QJsonDocument::fromJson(matching.body).isObject());
    ASSERT_EQ(editing.calls.size(), 1);
    const QByteArray call = editing.calls.at(0);
    EXPECT_TRUE(call.startsWith("importSettings ")) << call.toStdString();
    EXPECT_FALSE(call.contains(exportFolder.toUtf8())) << "the state imports a private copy";
    QFile after(exportedPath("same.kls"));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), userFile);

    // The import failed in the session: said so, with the check's document.
    editing.result = false;
    EXPECT_EQ(post("/settings/import", R"({"file":"same.kls"})").status, 503);
    editing.result = true;

    // A file of another hardware type: 400 with the mismatches, nothing imported.
    editing.calls.clear();
    openUnitImage(exportedPath("other.kls"));
    putTextKey(65005, "KLQ2-1000");
    DbStoreInit(0);
    ASSERT_EQ(Board_Flash_Open(imagePath.toLocal8Bit().constData(), 0), 1);
    DbStoreInit(0);
    const HttpAnswer mismatch = post("/settings/import", R"({"file":"other.kls"})");
    EXPECT_EQ(mismatch.status, 400);
    EXPECT_TRUE(mismatch.body.contains("\"hwtypeMismatch\": true")) << mismatch.body.toStdString();
    EXPECT_TRUE(editing.calls.isEmpty());

    // A file of another size than a settings image: 400 with the reason, nothing imported.
    QFile shortFile(exportedPath("short.kls"));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    ASSERT_EQ(shortFile.write(userFile.left(userFile.size() - 1)), userFile.size() - 1);
    shortFile.close();
    const HttpAnswer cut = post("/settings/import", R"({"file":"short.kls"})");
    EXPECT_EQ(cut.status, 400);
    EXPECT_TRUE(cut.body.contains("not a settings image")) << cut.body.toStdString();
    EXPECT_TRUE(editing.calls.isEmpty());

    // Nothing else is read: missing, too big, links, folders, FIFOs, other names.
    QFile big(exportedPath("big.kls"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(SettingsFiles::maxFileBytes + 1));
    big.close();
    ASSERT_TRUE(QFile::link(exportedPath("same.kls"), exportedPath("link.kls")));
    ASSERT_TRUE(QDir(exportFolder).mkdir("folder.kls"));
    ASSERT_EQ(mkfifo(QFile::encodeName(exportedPath("fifo.kls")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::copy(imagePath, top.filePath("outside.kls")));
    ASSERT_TRUE(QFile::copy(imagePath, exportedPath("same.txt")));
    for (const char *name : {"missing.kls", "link.kls", "../outside.kls", "same.txt", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(post("/settings/import", QByteArray("{\"file\":\"") + name + "\"}").status, 354);
    }
    // What stands under the name is no settings file: 400 with the reason.
    for (const char *name : {"big.kls", "folder.kls", "fifo.kls"}) {
        SCOPED_TRACE(name);
        const HttpAnswer refused = post("/settings/import", QByteArray("{\"file\":\"") + name + "\"}");
        EXPECT_EQ(refused.status, 400);
        EXPECT_TRUE(QJsonDocument::fromJson(refused.body).object().contains("error")) << refused.body.toStdString();
    }
    EXPECT_TRUE(editing.calls.isEmpty());
    EXPECT_EQ(QFile(exportedPath("big.kls")).size(), SettingsFiles::maxFileBytes + 1);
}

} // namespace
} // namespace webtest
