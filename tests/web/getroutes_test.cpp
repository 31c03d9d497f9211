// Every GET route in every situation the routes tell apart, on a real socket: the status on
// the wire (an empty reply of 400 or more goes out 50 lower) and the body, which is the
// document of the writer the route names, with the arguments it names.
#include "json/settingstofromjson.h"
#include "json/tofromjson.h"
#include "session/dialerinfo.h"
#include "tests/support/logcapture.h"
#include "tests/web/webtestsupport.h"

#include <QLoggingCategory>

#include <functional>

namespace webtest {
namespace {

using L = WebTexts::List;

// The fields, as the values below show, are the trace name, the state, whether an editing session
// is open, the firmware number, whether the unit is usable and whether another user holds it. A
// case that needs a later field has to spell out the earlier ones, hence the repeated 10200.
const Situation inNoState{"no state", nullptr, false};
const Situation inWaiting{"WaitSelectKLN", "WaitSelectKLN", false};
// Both obstacles at once, to pin their order: "/location/ready" must answer 412 (362 on the wire)
// for the unusable unit, not the 409 (359) that the other user alone gives in the next situation.
const Situation inWaitingUnusable{"WaitSelectKLN, unit unusable, other user", "WaitSelectKLN", false, 10200, false, true};
const Situation inWaitingOtherUser{"WaitSelectKLN, other user", "WaitSelectKLN", false, 10200, true, true};
const Situation inEditing{"editing", "KL_EditSettings", true};
// With 10105 the status routes are expected to read the all-status records; the editing situations
// with their documents at 10200 or the default read the status area.
const Situation inEditingOld{"editing, firmware 1.1.x", "KL_EditSettings", true, 10105};
const Situation inEditingUnusable{"editing, unit unusable", "KL_EditSettings", true, 10200, false};
const Situation inEditingOtherUser{"editing, other user", "KL_EditSettings", true, 10200, true, true};

// SetUp gives the units, the records and the trace source recognisable values. The helpers below
// return functions instead of documents, so an expectation is written when its case is checked,
// not when the table is built.
class GetRoutesTest : public WebServerTest
{
protected:
    void SetUp() override
    {
        WebServerTest::SetUp();
        session->dialerList.append(new DialerInfo("Loc A", "KLT", "KL0000001", "127.0.0.11", "02:00:00:00:00:01", "57985",
                                                  false, 8));
        session->dialerList.append(new DialerInfo("Loc B", "KLQ", "KL0000002", "127.0.0.12", "02:00:00:00:00:02", "57985",
                                                  true, 8));
        // The filter is the address of the second unit. It is also the last argument of the
        // dialers document, so the expectation in the route table must change along with this
        // line.
        session->dialerList.macFilter = "02:00:00:00:00:02";
        editing.programResult = 0;
        // 90 is below 128, so setting the top bit leaves the low seven bits as they are and gives
        // 218. Like the channel record and the GSM data below, the value has to make the
        // old-firmware document differ from that of the status area;
        // OldFirmwareRecordsDifferFromTheStatusArea fails otherwise.
        editing.sysErrors.error[0] = 90 | 0x80;
        editing.ioStatus[3] = {3, 1, 2, 4711, 0, 1, 0};
        qstrcpy(editing.gsmInfo.imei, "356938035643809");
        editing.gsmInfo.antennaLevel = 17;
        // The lines keep their trailing "\r", and the expected document of "/debug/tracedata" is
        // made from the same two strings, so both places have to change together.
        server->setTraceLineSource([] { return QStringList{"14-12 10:00:00 first\r", "14-12 10:00:01 second\r"}; });
    }

    // Runs one writer on a fresh object, so nothing an earlier case left in a writer can reach the
    // expected document.
    QByteArray settings(QByteArray (SettingsToFromJson::*writer)())
    {
        SettingsToFromJson json;
        return (json.*writer)();
    }

    std::function<QByteArray()> group(QByteArray (SettingsToFromJson::*writer)())
    {
        // Only the member pointer is kept here. The writer itself runs when the case calls its
        // body, which is after the situation has been entered and the answer received.
        return [this, writer] { return settings(writer); };
    }
    std::function<QByteArray()> list(L which)
    {
        return [which] { return FakeTexts::listDocument(which); };
    }
    static std::function<QByteArray()> status(const std::function<QByteArray(ToFromJson &)> &writer)
    {
        // The writer is captured by copy: the parameter is a reference to what is usually a
        // temporary lambda in the table, gone long before the case calls the returned function.
        return [writer] {
            ToFromJson json;
            return writer(json);
        };
    }
    // Stands for an empty body, which is not the same as a failure: "/settings/system" while
    // waiting for a selection answers 200 with nothing in it.
    static std::function<QByteArray()> none() { return [] { return QByteArray(); }; }
};

struct Case
{
    const char *target;
    Situation situation;
    // The status as the client reads it, after the lowering of empty replies: 424 is listed as
    // 374, 501 as 451, 416 as 366. A 200 stays 200, with or without a body.
    int wireStatus;
    std::function<QByteArray()> body;
};

TEST_F(GetRoutesTest, EveryRouteAnswersAsItsSituationSays)
{
    const auto fixedDoc = group(&SettingsToFromJson::setFixedToJsonKeyVal);
    const auto systemDoc = group(&SettingsToFromJson::setSystemToJsonKeyVal);
    const auto channel = [](int c) {
        return [c] { return SettingsToFromJson().setIoChannelToJsonKeyVal(c, FakeTexts().units); };
    };
    // The argument 0 to 2 picks one entry, and 3 is what the route uses when no "n" is given. A
    // client that sends "n=3" itself is refused, as the table below shows.
    const auto callList = [](int n) { return [n] { return SettingsToFromJson().setCallListToJsonKeyVal(n); }; };
    // These are the two units of SetUp in the writer's own row form, without the port and the
    // closing number. The last argument is the address filter set there.
    const auto dialers = status([](ToFromJson &json) {
        return json.dialersToJson({{"Loc A", "KLT", "KL0000001", "127.0.0.11", "02:00:00:00:00:01", false},
                                   {"Loc B", "KLQ", "KL0000002", "127.0.0.12", "02:00:00:00:00:02", true}},
                                  "02:00:00:00:00:02");
    });
    const auto ready = [](bool r) { return status([r](ToFromJson &json) { return json.locationReadyToJson(r); }); };
    const auto programResult = [](bool r) { return status([r](ToFromJson &json) { return json.programResultToJson(r); }); };
    // A reference, so the old-firmware cases read the records at the moment their body is called.
    // The lambdas that capture it run inside this test, while both it and the fixture are alive.
    const FakeEditing &records = editing;

    // The channel queries pin how a number is read: "k=259" answers as channel 3 (259 - 256),
    // "k=abc" as channel 0, while "k=8" and a "k" without a value are refused. For "/text/ioTypes"
    // the highest channel is 7 as well, but there a refusal is 416 instead of 501.
    const Case cases[] = {
        // The unit list waits for offers still on their way; only the whole text is the route.
        {"/dialers", inNoState, 200, dialers},
        {"/dialers", inEditing, 200, dialers},
        {"/dialers?x=1", inNoState, 374, none()},
        {"/dialers?x=1", inEditing, 451, none()},
        // The texts need no state.
        {"/text/translations", inNoState, 200, [] { return FakeTexts().translationsJson(); }},
        {"/app/text/translations?x", inEditing, 200, [] { return FakeTexts().translationsJson(); }},
        {"/text/languageIds", inNoState, 200, [] { return FakeTexts().languageIdsJson(); }},
        {"/text/currentLanguage", inWaiting, 200, [] { return FakeTexts().currentLanguageJson(); }},
        {"/text/contactTypes", inNoState, 200, list(L::ContactTypes)},
        {"/text/tempUnitTypes", inNoState, 200, list(L::TempUnitTypes)},
        {"/text/systemInputsHelp", inNoState, 200, list(L::SystemInputsHelp)},
        {"/text/systemInputs", inEditing, 200, list(L::SystemInputs)},
        {"/text/connectionTypes", inNoState, 200, list(L::ConnectionTypes)},
        {"/text/baudrates", inNoState, 200, list(L::Baudrates)},
        {"/text/parameters", inNoState, 200, list(L::Parameters)},
        {"/text/pulseModes", inNoState, 200, list(L::PulseModes)},
        // The readiness of the chosen unit.
        {"/location/ready", inNoState, 200, ready(false)},
        {"/location/ready", inWaiting, 200, ready(false)},
        {"/location/ready", inEditing, 200, ready(true)},
        {"/location/ready", inWaitingUnusable, 362, none()},
        {"/location/ready", inEditingUnusable, 362, none()},
        {"/location/ready", inWaitingOtherUser, 359, none()},
        {"/location/ready", inEditingOtherUser, 359, none()},
        // Before the editing session: a programming result (none confirmed) and an empty
        // system group while a state is active, else 424.
        {"/program/result", inNoState, 374, none()},
        {"/program/result", inWaiting, 200, programResult(false)},
        {"/settings/system", inNoState, 374, none()},
        {"/settings/system", inWaiting, 200, none()},
        {"/settings/systemInputs", inWaiting, 200, none()},
        {"/settings/ethernet", inWaiting, 374, none()},
        {"/status/ioChannels", inWaiting, 374, none()},
        {"/text/ioTypes", inWaiting, 374, none()},
        {"/text/ioTypes?ch=8", inNoState, 374, none()},
        {"/unknown", inNoState, 374, none()},
        {"/unknown", inWaiting, 374, none()},
        // The I/O kinds with the editing session.
        {"/text/ioTypes", inEditing, 200, list(L::IoTypes)},
        {"/text/ioTypes?ch=3", inEditing, 200, [] { return QByteArray("{\"channel\": 3, \"hwtype\": \"KLT4-4220\"}\n"); }},
        {"/text/ioTypes?ch=7", inEditing, 200, [] { return QByteArray("{\"channel\": 7, \"hwtype\": \"KLT4-4220\"}\n"); }},
        {"/text/ioTypes?ch=8", inEditing, 366, none()},
        {"/text/ioTypes?ch", inEditing, 366, none()},
        // The settings groups.
        {"/settings/fixed", inEditing, 200, fixedDoc},
        {"/settings/fixed", inEditingUnusable, 362, none()},
        {"/settings/systemInputs", inEditing, 200, group(&SettingsToFromJson::setSysInputsToJsonKeyVal)},
        {"/settings/system", inEditing, 200, systemDoc},
        {"/settings/system?x=1", inEditing, 200, systemDoc},
        {"/settings/ethernet", inEditing, 200, group(&SettingsToFromJson::setEthernetToJsonKeyVal)},
        {"/settings/server", inEditing, 200, group(&SettingsToFromJson::setServerToJsonKeyVal)},
        {"/settings/gprs", inEditing, 200, group(&SettingsToFromJson::setGprsToJsonKeyVal)},
        {"/settings/gsm", inEditing, 200, group(&SettingsToFromJson::setGsmToJsonKeyVal)},
        {"/settings/channels/names", inEditing, 200, group(&SettingsToFromJson::setIoNamesToJsonKeyVal)},
        {"/settings/channel?k=0", inEditing, 200, channel(0)},
        {"/settings/channel?k=7", inEditing, 200, channel(7)},
        {"/settings/channel?k=259", inEditing, 200, channel(3)},
        {"/settings/channel?k=abc", inEditing, 200, channel(0)},
        {"/settings/channel?k=8", inEditing, 451, none()},
        {"/settings/channel?k", inEditing, 451, none()},
        {"/settings/channel", inEditing, 451, none()},
        {"/settings/tempUnits", inEditing, 200,
         [] { return SettingsToFromJson().setTempUnitsToJsonKeyVal(FakeTexts().units); }},
        {"/settings/callList", inEditing, 200, callList(3)},
        {"/settings/callList?n=0", inEditing, 200, callList(0)},
        {"/settings/callList?n=2", inEditing, 200, callList(2)},
        {"/settings/callList?n=3", inEditing, 451, none()},
        {"/settings/callList?n", inEditing, 451, none()},
        {"/settings/modem", inEditing, 200, group(&SettingsToFromJson::setModemToJsonKeyVal)},
        // The status: from the status area, or from the all-status records of old firmware.
        {"/status/systemInputs", inEditing, 200, [] { return SettingsToFromJson().setSysInputsStatusToJsonKeyVal(nullptr); }},
        {"/status/systemInputs", inEditingOld, 200,
         [&records] { return SettingsToFromJson().setSysInputsStatusToJsonKeyVal(&records.sysErrors); }},
        {"/status/ioChannels", inEditing, 200, status([](ToFromJson &json) { return json.ioStatusToJson(nullptr); })},
        {"/status/ioChannels", inEditingOld, 200,
         status([&records](ToFromJson &json) { return json.ioStatusToJson(records.ioStatus); })},
        {"/status/gsm", inEditing, 200, status([](ToFromJson &json) { return json.gsmStatusToJson(nullptr); })},
        {"/status/gsm", inEditingOld, 200,
         status([&records](ToFromJson &json) { return json.gsmStatusToJson(&records.gsmInfo); })},
        {"/status/counters", inEditing, 200, status([](ToFromJson &json) { return json.countersToJson(); })},
        {"/status/counters", inEditingOld, 200, [] { return QByteArray("{}"); }},
        {"/program/result", inEditing, 200, programResult(false)},
        {"/debug/tracedata", inEditing, 200, status([](ToFromJson &json) {
             QStringList lines{"14-12 10:00:00 first\r", "14-12 10:00:01 second\r"};
             return json.traceDataToJson(lines);
         })},
        {"/unknown", inEditing, 451, none()},
        {"/Settings/system", inEditing, 451, none()},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("GET %1 (%2)").arg(c.target, c.situation.name).toStdString());
        // Each case enters its own situation, even when the one before had the same, so cases can
        // be added or moved without minding their neighbours.
        enter(c.situation);
        const HttpAnswer answer = get(c.target);
        EXPECT_EQ(answer.status, c.wireStatus);
        // Written after the answer has come in, from the same fixture data, so a document that
        // depends on the situation is compared in that situation.
        const QByteArray expected = c.body();
        EXPECT_EQ(answer.body, expected);
        // The type follows the body, not the status: a 200 without content must carry no
        // Content-Type either.
        EXPECT_EQ(answer.header("Content-Type"), expected.isEmpty() ? QByteArray() : QByteArray("application/json"));
        EXPECT_EQ(answer.header("Content-Length").toInt(), expected.size());
    }
}

// The differing old-firmware records are what the status routes read: the documents of
// the records and of the status area differ here, so the route's choice is visible.
TEST_F(GetRoutesTest, OldFirmwareRecordsDifferFromTheStatusArea)
{
    // Nothing is entered or requested here. The writers are called directly on the records as
    // SetUp left them, with nullptr choosing the status area.
    ToFromJson json;
    EXPECT_NE(json.ioStatusToJson(editing.ioStatus), json.ioStatusToJson(nullptr));
    EXPECT_NE(json.gsmStatusToJson(&editing.gsmInfo), json.gsmStatusToJson(nullptr));
    EXPECT_NE(SettingsToFromJson().setSysInputsStatusToJsonKeyVal(&editing.sysErrors),
              SettingsToFromJson().setSysInputsStatusToJsonKeyVal(nullptr));
}

TEST_F(GetRoutesTest, ProgramResultOfTheEditingSession)
{
    enter(inEditing);
    // Set after the session has been entered and before the request, so the route has to read the
    // record when it is asked. With the 0 from SetUp the same route answers false in the table
    // above.
    editing.programResult = 1;
    EXPECT_EQ(get("/program/result").body, ToFromJson().programResultToJson(true));
}

TEST_F(GetRoutesTest, QuitAnswersAndLeavesThroughTheExitAction)
{
    for (const Situation &situation : {inNoState, inEditing}) {
        for (const char *target : {"/quit", "/quit?now"}) {
            SCOPED_TRACE(QStringLiteral("%1 (%2)").arg(target, situation.name).toStdString());
            enter(situation);
            // The counter is not put back between the four rounds (two situations, two targets),
            // so each round compares with its own starting value and catches a second quit for one
            // request as well as a missing one.
            const int before = ui.quitRequests;
            const HttpAnswer answer = get(target);
            // The body is empty, but 200 is below 400, so the status goes out unchanged.
            EXPECT_EQ(answer.status, 200);
            EXPECT_TRUE(answer.body.isEmpty());
            EXPECT_EQ(ui.quitRequests, before + 1);
        }
    }
}

TEST_F(GetRoutesTest, WithoutTheWebTextsTheTextRoutesAnswer503AndTheTemperatureUnitsStayFixed)
{
    server->setWebTexts(nullptr);
    // The editing session is needed for "/text/ioTypes": without it the route would answer 424
    // before the lack of texts could show.
    enter(inEditing);
    for (const char *target : {"/text/translations", "/text/languageIds", "/text/currentLanguage", "/text/contactTypes",
                               "/text/pulseModes", "/text/ioTypes", "/text/ioTypes?ch=2"}) {
        SCOPED_TRACE(target);
        // 503 with an empty body, sent 50 lower.
        EXPECT_EQ(get(target).status, 453);
    }
    // The channel number is checked before the texts are needed, so an impossible channel still
    // gives 416 (366 on the wire) and not 503.
    EXPECT_EQ(get("/text/ioTypes?ch=9").status, 366);
    // The settings documents do not fail without the texts: the temperature units come from the
    // fixed table, here and in the channel document below.
    EXPECT_EQ(get("/settings/tempUnits").body, SettingsToFromJson().setTempUnitsToJsonKeyVal(fixedTempUnitTypes()));
    EXPECT_EQ(get("/settings/channel?k=1").body,
              SettingsToFromJson().setIoChannelToJsonKeyVal(1, fixedTempUnitTypes()));
}

TEST_F(GetRoutesTest, WithoutAnEditingSessionAnUnknownPathIsLoggedAsASettingsError)
{
    // The debug lines checked further down need this category switched on. The rules hold for the
    // whole process, hence the empty rules at the end of the test.
    QLoggingCategory::setFilterRules(QStringLiteral("http_d.debug=true"));
    tarntest::LogCapture log;
    enter(inWaiting);
    // The wire carries 374, while the log line checked below names the code before the lowering,
    // 424.
    EXPECT_EQ(get("/settings/gsm").status, 374);
    EXPECT_TRUE(log.contains(QtCriticalMsg, "::handleGetRequest(): settings error, "));
    EXPECT_TRUE(log.contains(QtCriticalMsg, "emptyResponse error code: 424"));
    // Without this the lines of the first request would still be in the capture and could satisfy
    // the checks of the second part.
    log.clear();
    enter(inEditing);
    EXPECT_EQ(get("/settings/gsm").status, 200);
    EXPECT_TRUE(log.contains(QtDebugMsg, "::handleGetRequest(): result= true"));
    EXPECT_EQ(get("/settings/channel?k=9").status, 451);
    EXPECT_TRUE(log.contains(QtDebugMsg, "::handleGetRequest(): result= false"));
    QLoggingCategory::setFilterRules(QString());
}

// Only the readiness of the chosen unit and the texts are read during the login; the unit
// list is read later than the request, so offers still on their way are in it.
TEST_F(GetRoutesTest, TheUnitListIsTheOneOfTheMomentOfTheAnswer)
{
    enter(inNoState);
    // Entering a situation may already have produced answers, so the new one is found by counting:
    // with n answers before, it has index n and is there once n + 1 have arrived.
    const int before = client->reader.answers.size();
    client->send("GET /dialers HTTP/1.1\r\nHost: " + ownHost() + "\r\n\r\n");
    // Emptied between sending the request and waiting for its answer. A list copied on arrival
    // would still show the two units of SetUp, whereas the expected document has none.
    session->dialerList.clear();
    session->dialerList.macFilter.clear();
    // An assertion that ends the test, since the next line reads the answer at that index.
    ASSERT_TRUE(client->waitAnswers(before + 1));
    EXPECT_EQ(client->answer(before).body, ToFromJson().dialersToJson({}, QString()));
}

// A client that leaves before the delayed unit list is answered leaves nothing behind.
TEST_F(GetRoutesTest, AClientThatLeavesBeforeTheUnitListLeavesNoResponder)
{
    QLoggingCategory::setFilterRules(QStringLiteral("http_d.debug=true"));
    tarntest::LogCapture log;
    enter(inNoState);
    client->send("GET /dialers HTTP/1.1\r\nHost: " + ownHost() + "\r\n\r\n");
    // The client may only leave once the server has taken the request; a reset before that could
    // end the connection without a responder ever having been made for the list.
    ASSERT_TRUE(httptest::waitUntil([&] { return log.contains("meth GET url= /dialers"); }));
    client->reset();
    // The destructor's log line is the sign that the responder is gone, so the test waits for it
    // instead of looking once.
    EXPECT_TRUE(httptest::waitUntil([&] { return log.contains("~KlResponder"); }));
    QLoggingCategory::setFilterRules(QString());
}

} // namespace
} // namespace webtest
