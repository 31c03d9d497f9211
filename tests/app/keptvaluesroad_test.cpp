// Values a unit cannot hold, sent over the REST interface as a script would: each is refused
// whole with the reason in the log, and every document reads back as before; the values at
// their limits that the unit can hold are taken as sent. What the unit is then programmed
// with is what the documents show.
#include "app/tarnapp.h"
#include "session/unitsession.h"
#include "statemachine/states/kleditsettings.h"
#include "tests/app/restroad.h"
#include "tests/support/logcapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStateMachine>
#include <QTest>

#include <string>

namespace {

using approad::activeState;

constexpr int refusedOnTheWire = 350; // 400, shifted for the web application

// These are the documents that documents() reads back around a refused body. The server and call
// list documents are not among them, so the first test compares those two separately.
const QByteArray documentPaths[] = {
    "/settings/system", "/settings/ethernet",     "/settings/gprs",         "/settings/gsm",
    "/settings/modem",  "/settings/systemInputs", "/settings/channel?ch=0", "/settings/channel?ch=1",
};

// One body that must be refused. The text in what labels the case in a failure message, and reason
// is looked for among the critical log lines, so a refusal for a different cause fails the case
// too.
struct Refused
{
    const char *what;
    QByteArray path;
    QByteArray body;
    const char *reason; // a part of the logged reason
};

// One body that must be taken with status 200, and the member whose value is then read back. A
// null or undefined shown skips that comparison, for a result that a single value cannot express.
struct Taken
{
    const char *what;
    QByteArray path;
    QByteArray body;
    // Kept apart from path because a channel is named in the query when read (?ch=1) but by chNr
    // in the body when written.
    QByteArray get;
    const char *member;
    QJsonValue shown;
};

class KeptValuesRoadTest : public RestToolTest, public ::testing::WithParamInterface<int>
{
protected:
    KeptValuesRoadTest() { timerScale = 0.25; }

    // held: "setting" commands that give the unit values before the tool reads them.
    bool startAndLogIn(int version, const QStringList &held = {})
    {
        // The parameter hides the member of the same name, hence this->. The member is needed
        // later, when programAndRestart is called with it.
        this->version = version;
        // The last octet is 0x70 plus the version as two hex digits, so version 5 gives
        // 02:AB:00:00:04:75. The same number goes to startUnitAs, and the address is what the REST
        // calls below use to find and select this unit.
        mac = QStringLiteral("02:AB:00:00:04:%1").arg(0x70 + version, 2, 16, QLatin1Char('0')).toUpper();
        unit = startUnitAs(0x70 + version, mac, version);
        if (!unit || !unit->command("reboottime 300"))
            return false;
        // These must run before startTool(), otherwise the tool could have read the unit's earlier
        // values. The first command that fails ends the start.
        for (const QString &line : held) {
            if (!unit->command(line))
                return false;
        }
        app = startTool();
        rest = std::make_unique<restroad::Rest>(httpPort);
        // The pointer is looked up, not created here, and is null if the state machine has no such
        // child. The return below checks it before any request goes out.
        edit = app->session->stateMachine->findChild<KL_EditSettings *>("KL_EditSettings");
        // The order matters: the unit has to be listed before it can be selected, and selected
        // before the interface can become ready. Selecting is repeated until it answers 200, for
        // up to 15 seconds, and readiness is awaited for up to 20. The chain stops at the first
        // step that fails.
        return edit && rest->searchUntilListed(mac)
            && QTest::qWaitFor([&] { return rest->post(restroad::selectTarget(mac)).status == 200; }, 15000)
            && QTest::qWaitFor([&] { return rest->ready(); }, 20000);
    }

    // The results stand in the order of documentPaths, so two calls can be compared with == and
    // each document meets its own earlier state.
    std::vector<QJsonObject> documents()
    {
        std::vector<QJsonObject> all;
        for (const QByteArray &path : documentPaths)
            all.push_back(rest->getObject(path));
        return all;
    }

    int version = 0;
    QString mac;
    SimUnitProcess *unit = nullptr;
    KL_EditSettings *edit = nullptr;
};

// Builds a channel body with a single setting: channelBody(0, "nonc", 3) gives
// {"chNr":0,"nonc":3}. The value is a QJsonValue so that a case can also send the wrong JSON type,
// as the acdc case with a string does.
QByteArray channelBody(int channel, const char *member, const QJsonValue &value)
{
    return QJsonDocument(QJsonObject{{"chNr", channel}, {member, value}}).toJson(QJsonDocument::Compact);
}

TEST_P(KeptValuesRoadTest, AValueTheUnitCannotHoldIsRefusedWholeAndOneItCanIsTakenAsSent)
{
    ASSERT_TRUE(startAndLogIn(GetParam())) << "stuck in " << activeState(*app->session).toStdString();
    const QJsonObject channel0 = rest->getObject("/settings/channel?ch=0");
    // Without this check a missing member would read as 0 through toInt(), and the acdc cases
    // below would be built on a value the document never showed.
    ASSERT_TRUE(channel0.contains("acdc"));
    const int acdc = channel0.value("acdc").toInt();
    const QJsonArray errors = rest->getObject("/settings/systemInputs").value("errors").toArray();
    // Elements 0 and 10 are used by index here and again for the exchange below, so the size is
    // asserted first.
    ASSERT_EQ(errors.size(), 11);
    const int lastId = errors.at(10).toObject().value("errorId").toInt();
    const int firstId = errors.at(0).toObject().value("errorId").toInt();
    // The duplicate and exchange cases need two different ids; with equal ones the exchange would
    // change nothing.
    ASSERT_NE(lastId, firstId);
    QList<int> tempUnits;
    for (const QJsonValue &entry : rest->getObject("/settings/tempUnits").value("tempUnits").toArray())
        tempUnits << entry.toObject().value("unitId").toInt();
    // An empty list would add no temperature unit cases further down, and the test would pass
    // without having tried one.
    ASSERT_FALSE(tempUnits.isEmpty());

    const Refused refused[] = {
        // On/off members: 0 or 1 only.
        {"a GSM switch of 2", "/settings/gsm", R"({"enabled": 2})", "enabled is not 0 or 1"},
        {"a GSM switch of -1", "/settings/gsm", R"({"enabled": -1})", "enabled is not 0 or 1"},
        {"a GPRS switch of 255", "/settings/gprs", R"({"disconnectWhenAlarm": 255})", "disconnectWhenAlarm is not 0 or 1"},
        {"a switch given as true", "/settings/gsm", R"({"enabled": true})", "enabled is not a whole number"},
        {"the DHCP switch of 2", "/settings/ethernet", R"({"dhcp": 2})", "dhcp is not 0 or 1"},
        {"a system switch of 7", "/settings/system", R"({"autoSwUpdate": 7})", "autoSwUpdate is not 0 or 1"},
        {"a modem switch of 5", "/settings/modem", R"({"rs232": {"echoOn": 5}})", "echoOn is not 0 or 1"},
        {"a client mode switch of 2", "/settings/modem", R"({"cltSrvMode": {"alarmEnabled": 2}})",
         "alarmEnabled is not 0 or 1"},
        {"a system input switch of 2", "/settings/systemInputs", R"({"siReportToServer": 2})",
         "siReportToServer is not 0 or 1"},
        {"an error input's switch of 2", "/settings/systemInputs",
         QJsonDocument(QJsonObject{{"errors", QJsonArray{QJsonObject{{"errorId", firstId}, {"reportEnable", 2}}}}})
             .toJson(QJsonDocument::Compact),
         "reportEnable is not 0 or 1"},
        {"a channel switch of 3", "/settings/channel", channelBody(0, "nonc", 3), "nonc is not 0 or 1"},
        {"a channel switch of -1", "/settings/channel", channelBody(0, "thrEnabled_2", -1), "thrEnabled_2 is not 0 or 1"},
        // Static addresses that are no addresses, also when DHCP is switched on.
        {"a gateway that is no address, DHCP on", "/settings/ethernet",
         R"({"dhcp": 1, "gateway": "garbage", "netmask": "255.255.255.0"})", "gateway is not an IPv4 address"},
        {"a netmask past 255, DHCP on", "/settings/ethernet", R"({"dhcp": 1, "netmask": "1.2.3.999"})",
         "netmask is not an IPv4 address"},
        {"an empty DNS server, DHCP on", "/settings/ethernet", R"({"dhcp": 1, "dnsserver": ""})",
         "dnsserver is not an IPv4 address"},
        {"a multicast address of the unit, DHCP on", "/settings/ethernet", R"({"dhcp": 1, "ipaddr": "224.0.0.1"})",
         "ipaddr is not a host address"},
        // The contact type follows from pulses and kind.
        {"another acdc", "/settings/channel", channelBody(0, "acdc", 1 - acdc), "acdc"},
        {"acdc of another type", "/settings/channel", channelBody(0, "acdc", QString::number(acdc)), "acdc"},
        // A temperature unit that the list does not offer.
        {"tempUnit 0", "/settings/system", R"({"tempUnit": 0})", "tempUnit is out of range 1 to 3"},
        {"tempUnit 4", "/settings/system", R"({"tempUnit": 4})", "tempUnit is out of range 1 to 3"},
        // A text that holds half of a character.
        {"a lone high surrogate", "/settings/system", R"({"locationName": "\ud800x"})", "locationName holds"},
        {"a lone low surrogate", "/settings/gsm", R"({"pincode": "\udc00"})", "pincode holds"},
        {"swapped surrogates", "/settings/system", R"({"textActive": "\ude00\ud83d"})", "textActive holds"},
        {"a lone surrogate in a password", "/settings/system", R"({"pwdLogin": "a\ud800"})", "pwdLogin holds"},
        {"a lone surrogate in a channel name", "/settings/channel", R"({"chNr": 0, "ioName": "x\ud800"})",
         "ioName holds"},
        {"a lone surrogate in a call list name", "/settings/callList",
         R"({"listNr": 0, "items": [{"name": "\udbff"}]})", "name holds"},
        {"a lone surrogate in the server address", "/settings/server", R"({"serverurl": "http://h.example/\ud800"})",
         "serverurl holds"},
        // An error input set twice.
        {"an error input already at another pair", "/settings/systemInputs",
         QJsonDocument(QJsonObject{{"errors", QJsonArray{QJsonObject{{"errorId", lastId}, {"reportEnable", 1}}}}})
             .toJson(QJsonDocument::Compact),
         "errors element 0"},
        {"an error input twice in the body", "/settings/systemInputs",
         QJsonDocument(QJsonObject{{"errors", QJsonArray{QJsonObject{{"errorId", lastId}}, QJsonObject{{"errorId", lastId}}}}})
             .toJson(QJsonDocument::Compact),
         "errors element"},
    };
    for (const Refused &c : refused) {
        SCOPED_TRACE(c.what);
        // Read anew for each case, so a change is blamed on the body that caused it and not on a
        // later one.
        const std::vector<QJsonObject> before = documents();
        const QJsonObject serverBefore = rest->getObject("/settings/server");
        const QJsonObject callListBefore = rest->getObject("/settings/callList?list=0");
        // Created per case and after the reads, so that a reason logged for an earlier case cannot
        // satisfy this one.
        tarntest::LogCapture log;
        const tarntest::HttpAnswer answer = rest->put(c.path, c.body);
        EXPECT_EQ(answer.status, refusedOnTheWire) << c.body.toStdString();
        EXPECT_TRUE(log.contains(QtCriticalMsg, c.reason)) << log.lines(QtCriticalMsg).join('\n').toStdString();
        EXPECT_TRUE(documents() == before) << "a refused body changed a document";
        // Two of the cases above go to these documents, which documents() does not cover.
        EXPECT_EQ(rest->getObject("/settings/server"), serverBefore);
        EXPECT_EQ(rest->getObject("/settings/callList?list=0"), callListBefore);
    }

    // Starts from the full list and replaces the two ends, so all eleven elements are sent and
    // each id keeps a single place. Setting element 0 to lastId alone is refused above; it passes
    // here because element 10 gives that id up in the same body.
    QJsonArray exchanged = errors;
    exchanged[0] = QJsonObject{{"errorId", lastId}};
    exchanged[10] = QJsonObject{{"errorId", firstId}};
    std::vector<Taken> taken = {
        {"a switch of 1", "/settings/gsm", R"({"enabled": 1})", "/settings/gsm", "enabled", 1},
        {"a switch of 0", "/settings/gsm", R"({"enabled": 0})", "/settings/gsm", "enabled", 0},
        {"a channel switch of 1", "/settings/channel", channelBody(1, "thrEnabled_1", 1), "/settings/channel?ch=1",
         "thrEnabled_1", 1},
        {"good static addresses, DHCP on", "/settings/ethernet",
         R"({"dhcp": 1, "gateway": "10.1.2.1", "netmask": "255.255.0.0"})", "/settings/ethernet", "netmask",
         "255.255.0.0"},
        {"the acdc the channel holds", "/settings/channel", channelBody(0, "acdc", acdc), "/settings/channel?ch=0",
         "acdc", acdc},
        {"the 4-byte character whole", "/settings/system", R"({"locationName": "x\ud83d\ude00"})", "/settings/system",
         "locationName", QStringLiteral("x\U0001F600")},
        {"the first and the last error input exchanged", "/settings/systemInputs",
         QJsonDocument(QJsonObject{{"errors", exchanged}}).toJson(QJsonDocument::Compact), "/settings/systemInputs",
         "errors", QJsonValue()},
    };
    for (int unitId : tempUnits)
        taken.push_back({"a temperature unit offered", "/settings/system",
                         "{\"tempUnit\": " + QByteArray::number(unitId) + "}", "/settings/system", "tempUnit", unitId});
    for (const Taken &c : taken) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(rest->put(c.path, c.body).status, 200) << c.body.toStdString();
        const QJsonObject shown = rest->getObject(c.get);
        // The exchange of error inputs carries a null here, because its result lies in two array
        // elements; it is checked after the loop.
        if (!c.shown.isUndefined() && !c.shown.isNull()) {
            EXPECT_EQ(shown.value(c.member), c.shown);
        }
    }
    const QJsonArray shownErrors = rest->getObject("/settings/systemInputs").value("errors").toArray();
    EXPECT_EQ(shownErrors.at(0).toObject().value("errorId").toInt(), lastId);
    EXPECT_EQ(shownErrors.at(10).toObject().value("errorId").toInt(), firstId);
}

// A unit may already hold a value that a body could no longer set (an earlier tool took
// it). The web application sends back the whole document on every save: the values held
// come back as they are and pass untouched, so the page's other changes are taken; a body
// that changes such a value to another the unit cannot hold is still refused.
TEST_P(KeptValuesRoadTest, ValuesTheUnitAlreadyHoldsComeBackAsTheyAre)
{
    // Settings keys with the raw bytes the unit is given. The zero byte is built with a count,
    // because a QByteArray made from the literal "\0" would be empty.
    const QMap<quint16, QByteArray> held = {
        {9001, "\x02"},                      // GSM enabled
        {1007, QByteArray(1, '\0')},         // tempUnit
        {5010, "\x02"},                      // channel 0 thrEnabled_1
        {7002, "\x02"},                      // the first error input's reportEnable
        {7003, QByteArray(1, char(100))},    // the second error input: the first one's id
    };
    QStringList commands;
    // The bytes go out in hex: key 7003 with byte 100 becomes "setting 7003 64", and key 1007
    // becomes "setting 1007 00".
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        commands << QStringLiteral("setting %1 %2").arg(it.key()).arg(QString::fromLatin1(it.value().toHex()));
    ASSERT_TRUE(startAndLogIn(GetParam(), commands)) << "stuck in " << activeState(*app->session).toStdString();

    // One save as the page does it: read the document at get, change one member, and send all of
    // it to put.
    struct Save
    {
        QByteArray get;
        QByteArray put;
        const char *member; // changed beside the values held
        QJsonValue value;
    };
    const Save saves[] = {
        {"/settings/system", "/settings/system", "locationName", "Held values kept"},
        {"/settings/gsm", "/settings/gsm", "pinEnabled", 1},
        {"/settings/channel?ch=0", "/settings/channel", "ioName", "Kept as held"},
        {"/settings/systemInputs", "/settings/systemInputs", "pwrFailName", "Mains kept"},
    };
    for (const Save &s : saves) {
        SCOPED_TRACE(s.get.toStdString());
        QJsonObject document = rest->getObject(s.get);
        ASSERT_FALSE(document.isEmpty());
        // If the member already had the new value, reading it back after the save would prove
        // nothing.
        ASSERT_NE(document.value(s.member), s.value);
        // Replaces this one member; the rest, including the value out of range, goes back as it
        // was read.
        document.insert(s.member, s.value);
        tarntest::LogCapture log;
        EXPECT_EQ(rest->put(s.put, QJsonDocument(document).toJson(QJsonDocument::Compact)).status, 200)
            << log.lines(QtCriticalMsg).join('\n').toStdString();
        EXPECT_EQ(rest->getObject(s.get).value(s.member), s.value);
    }
    const QJsonObject system = rest->getObject("/settings/system");
    // Compared as a QJsonValue, so a missing member fails here, whereas toInt() would turn it into
    // the expected 0.
    EXPECT_EQ(system.value("tempUnit"), 0);
    EXPECT_EQ(rest->getObject("/settings/gsm").value("enabled"), 2);
    EXPECT_EQ(rest->getObject("/settings/channel?ch=0").value("thrEnabled_1"), 2);
    const QJsonArray errors = rest->getObject("/settings/systemInputs").value("errors").toArray();
    EXPECT_EQ(errors.at(0).toObject().value("reportEnable"), 2);
    EXPECT_EQ(errors.at(1).toObject().value("errorId"), 100);

    // Another value the unit cannot hold is refused as ever, also beside the ones held.
    QJsonArray twice = errors;
    // Elements 0 and 1 both hold id 100 already and are sent back unchanged. Element 2 is the new
    // duplicate, and the expected reason names that element.
    twice[2] = QJsonObject{{"errorId", 100}};
    // The new values differ from the held ones, for example 3 where enabled holds 2. This
    // separates passing a held value back from accepting any value out of range once one is held.
    const Refused refused[] = {
        {"another switch value", "/settings/gsm", R"({"enabled": 3})", "enabled is not 0 or 1"},
        {"another temperature unit off the list", "/settings/system", R"({"tempUnit": 4})", "tempUnit is out of range"},
        {"another channel switch value", "/settings/channel", channelBody(0, "thrEnabled_1", -1),
         "thrEnabled_1 is not 0 or 1"},
        {"a third pair of the same error input", "/settings/systemInputs",
         QJsonDocument(QJsonObject{{"errors", twice}}).toJson(QJsonDocument::Compact), "errors element 2"},
    };
    for (const Refused &c : refused) {
        SCOPED_TRACE(c.what);
        const std::vector<QJsonObject> before = documents();
        tarntest::LogCapture log;
        EXPECT_EQ(rest->put(c.path, c.body).status, refusedOnTheWire) << c.body.toStdString();
        EXPECT_TRUE(log.contains(QtCriticalMsg, c.reason)) << log.lines(QtCriticalMsg).join('\n').toStdString();
        EXPECT_TRUE(documents() == before) << "a refused body changed a document";
    }

    // The unit gets the changes and keeps what it held.
    ASSERT_TRUE(restroad::programAndRestart(*rest, *unit, version, *edit));
    const QMap<quint16, QByteArray> image = unitDump(*unit);
    // The held bytes must survive the programming unchanged. A key absent from the dump yields an
    // empty array and fails; hex keeps the message readable.
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        EXPECT_EQ(image.value(it.key()).toHex(), it.value().toHex()) << "key " << it.key();
    // This key and the next carry two of the saves above, locationName and pinEnabled, which shows
    // that changes made beside held values reach the unit. Only the start of the text is compared,
    // so whatever follows it in the stored bytes is left open.
    EXPECT_TRUE(image.value(1001).startsWith("Held values kept"));
    EXPECT_EQ(image.value(9003).toHex(), "01");
}

INSTANTIATE_TEST_SUITE_P(SettingsVersions, KeptValuesRoadTest, ::testing::Values(1, 5),
                         [](const ::testing::TestParamInfo<int> &info) {
                             // Names the runs Version1 and Version5. GoogleTest needs these
                             // suffixes to be unique and made of letters, digits or underscores.
                             return "Version" + std::to_string(info.param);
                         });

} // namespace
