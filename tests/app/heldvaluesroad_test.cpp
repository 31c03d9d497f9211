// A 200 means the unit gets exactly what the body held, on the road of a service engineer
// scripting the REST interface: a value the unit cannot hold as sent (a channel kind its
// hardware does not offer, a part of an address it has no field for, a word that is no
// debug level, a number for a call-list entry without a name, an accept time on hardware
// without them, a PT100 channel's unit other than its temperature symbol) is refused with
// 400 and changes nothing, in every settings version; what the unit holds comes back as
// shown (a number without a name, an accept time); a number sent without its name is
// kept under the stored name and reaches the unit with it, and thresholds and scales with
// more than three decimals reach it rounded on their decimal text.
#include "app/tarnapp.h"
#include "session/unitsession.h"
#include "settings/typedsettings.h"
#include "statemachine/states/kleditsettings.h"
#include "tests/app/restroad.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStateMachine>
#include <QTest>

#include <string>
#include <vector>

namespace {

using approad::activeState;

// A refusal without a body goes out as its status minus 50.
constexpr int refused = 350;
constexpr int callList = 1;
constexpr quint16 keyServerUrl = 3001;
constexpr quint16 keyFirstDebugLevel = 1016;
constexpr quint16 keyLastDebugLevel = 1026;
constexpr quint16 keyChannel1Kind = 5107;
// Hardware without accept times: channels 0 and 2 form a PT100 pair, channel 3 offers a
// PT100 of its own, channel 4 is an analogue input.
const QStringList hardwareWithoutAcceptTimes{"--hwtype", "KLR2222", "--hwrevision", "7"};
constexpr int pairChannel = 0;
constexpr int pt100Channel = 3;
constexpr int analogueChannel = 4;

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

quint16 nameKey(int entry)
{
    return quint16(4001 + 100 * callList + 3 * entry);
}

QString textOf(const QByteArray &bytes)
{
    const int end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}

// One request that must be refused, and the document it must leave as it was.
struct Refusal
{
    std::string what;
    QByteArray method;
    QByteArray target;
    QByteArray body;
    QByteArray shown;
};

class HeldValuesRoadTest : public RestToolTest, public ::testing::WithParamInterface<int>
{
protected:
    HeldValuesRoadTest() { timerScale = 0.25; }

    bool start(int version, const QStringList &hardware = QStringList())
    {
        this->version = version;
        const int host = (hardware.isEmpty() ? 0x60 : 0x70) + version;
        mac = QStringLiteral("02:AB:00:00:04:%1").arg(host, 2, 16, QLatin1Char('0')).toUpper();
        unit = startUnit(host, QStringList{"--serial", QStringLiteral("KL%1").arg(host, 7, 10, QLatin1Char('0')), "--mac",
                                           mac, "--settings-version", QString::number(version)}
                                   + hardware);
        if (!unit || !unit->command("reboottime 300"))
            return false;
        app = startTool();
        rest = std::make_unique<restroad::Rest>(httpPort);
        edit = app->session->stateMachine->findChild<KL_EditSettings *>("KL_EditSettings");
        return edit != nullptr;
    }

    bool logIn() { return rest->logIn(mac); }

    // The refusals of every kind the body could hold that channel 1's hardware does not offer
    // (the kinds of a PT100 3-wire pair stand for each other).
    void addChannelKinds(std::vector<Refusal> &cases)
    {
        const QStringList offered = rest->getObject("/text/ioTypes?ch=1").keys();
        ASSERT_FALSE(offered.isEmpty());
        for (int kind = 1; kind <= 9; ++kind) {
            const bool pair = kind == 6 || kind == 7;
            if (offered.contains(QString::number(kind)) || (pair && offered.contains("6")))
                continue;
            cases.push_back({"ioType " + std::to_string(kind), "PUT", "/settings/channel",
                             compact({{"chNr", 1}, {"ioType", kind}}), "/settings/channel?ch=1"});
        }
    }

    // Every debug-level member with a word that is no level, over both roads.
    void addDebugLevels(std::vector<Refusal> &cases)
    {
        const QJsonObject system = rest->getObject("/settings/system");
        int members = 0;
        for (const QString &name : system.keys()) {
            if (!name.endsWith("Lvl"))
                continue;
            ++members;
            for (const char *word : {"Info", "on", ""}) {
                const QByteArray body = compact({{name, QString::fromLatin1(word)}});
                const std::string what = name.toStdString() + " \"" + word + "\"";
                cases.push_back({what, "PUT", "/settings/system", body, "/settings/system"});
                cases.push_back({what, "POST", "/debug/level", body, "/settings/system"});
            }
        }
        EXPECT_EQ(members, keyLastDebugLevel - keyFirstDebugLevel + 1);
    }

    void addServerAddresses(std::vector<Refusal> &cases)
    {
        for (const char *url : {"http://u:p@h.example/d", "https://user@h.example:8443/d", "http://h.example/d#top",
                                "h.example/d?x=1#top", "u:p@h.example/d",
                                // a scheme without "//", a port of 0 or none after the colon,
                                // a percent-escaped host
                                "http:/h.example/d", "http://h.example:0/d", "http://h.example:/d", "h.example:0",
                                "h.example:/d", "http://%68.example/d"}) {
            cases.push_back({std::string("serverurl ") + url, "PUT", "/settings/server",
                             compact({{"serverurl", QString::fromLatin1(url)}}), "/settings/server"});
        }
        // The address holds the script path; the document shows it empty.
        cases.push_back({"scriptPath", "PUT", "/settings/server", compact({{"scriptPath", "/other"}}), "/settings/server"});
        cases.push_back({"scriptPath beside an address", "PUT", "/settings/server",
                         compact({{"serverurl", "http://h.example/d"}, {"scriptPath", "/other"}}), "/settings/server"});
    }

    // An accept time on hardware that has none, other than the one the document shows.
    void addAcceptTimes(std::vector<Refusal> &cases)
    {
        const QJsonArray shown = rest->getObject("/settings/callList?list=1").value("items").toArray();
        ASSERT_FALSE(shown.isEmpty());
        const int held = shown.at(0).toObject().value("acceptTime").toInt(-1);
        ASSERT_GE(held, 0);
        for (int time : {200, 255, (held + 1) % 256}) {
            if (time == held)
                continue;
            const QJsonArray items{QJsonObject{{"name", "N0"}, {"telnr", "0611"}, {"acceptTime", time}}};
            cases.push_back({"acceptTime " + std::to_string(time), "PUT", "/settings/callList",
                             compact({{"listNr", callList}, {"items", items}}), "/settings/callList?list=1"});
        }
    }

    // A PT100 channel's and a pair's unit other than the temperature symbol that GET shows.
    void addPt100Units(std::vector<Refusal> &cases)
    {
        for (int channel : {pt100Channel, pairChannel}) {
            const QByteArray shown = "/settings/channel?ch=" + QByteArray::number(channel);
            const QString symbol = rest->getObject(shown).value("unit").toString();
            ASSERT_FALSE(symbol.isEmpty());
            for (const QString &other : {QStringLiteral("xyz"), QString(), QStringLiteral("V"), symbol + "x"}) {
                cases.push_back({"unit \"" + other.toStdString() + "\" on channel " + std::to_string(channel), "PUT",
                                 "/settings/channel", compact({{"chNr", channel}, {"unit", other}}), shown});
            }
        }
    }

    void expectRefused(const std::vector<Refusal> &cases)
    {
        for (const Refusal &c : cases) {
            SCOPED_TRACE(c.what + " by " + c.method.toStdString() + ' ' + c.target.toStdString());
            const QJsonObject before = rest->getObject(c.shown);
            ASSERT_FALSE(before.isEmpty());
            EXPECT_EQ(rest->call(c.method, c.target, c.body).status, refused) << c.body.toStdString();
            EXPECT_EQ(compact(rest->getObject(c.shown)).toStdString(), compact(before).toStdString());
        }
    }

    // A number for an entry that ends without a name: the body's empty name, or the stored
    // one where the body has none (entry 3's, emptied first: an entry without a name keeps no
    // number).
    void addNamelessNumbers(std::vector<Refusal> &cases)
    {
        cases.push_back({"a number with an empty name", "PUT", "/settings/callList",
                         compact({{"listNr", callList}, {"items", QJsonArray{QJsonObject{{"name", ""}, {"telnr", "0612345678"}}}}}),
                         "/settings/callList?list=1"});
        const QJsonArray emptied{QJsonObject(), QJsonObject(), QJsonObject(), QJsonObject{{"name", ""}}};
        ASSERT_EQ(rest->put("/settings/callList", compact({{"listNr", callList}, {"items", emptied}})).status, 200);
        const QJsonObject entry = rest->getObject("/settings/callList?list=1").value("items").toArray().at(3).toObject();
        ASSERT_EQ(entry.value("name").toString(), "");
        ASSERT_EQ(entry.value("telnr").toString(), "");
        const QJsonArray numberOnly{QJsonObject(), QJsonObject(), QJsonObject(), QJsonObject{{"telnr", "0612345678"}}};
        cases.push_back({"a number for an entry stored without a name", "PUT", "/settings/callList",
                         compact({{"listNr", callList}, {"items", numberOnly}}), "/settings/callList?list=1"});
    }

    int version = 0;
    QString mac;
    SimUnitProcess *unit = nullptr;
    KL_EditSettings *edit = nullptr;
};

TEST_P(HeldValuesRoadTest, WhatTheUnitCannotHoldAsSentIsRefusedAndChangesNothing)
{
    ASSERT_TRUE(start(GetParam()));
    ASSERT_TRUE(logIn()) << "stuck in " << activeState(*app->session).toStdString();
    const QMap<quint16, QByteArray> unitBefore = unitDump(*unit);

    std::vector<Refusal> cases;
    ASSERT_NO_FATAL_FAILURE(addChannelKinds(cases));
    ASSERT_NO_FATAL_FAILURE(addDebugLevels(cases));
    ASSERT_NO_FATAL_FAILURE(addServerAddresses(cases));
    ASSERT_NO_FATAL_FAILURE(addNamelessNumbers(cases));
    expectRefused(cases);

    // A number held for an entry without a name (a unit programmed by other means): the list
    // comes back as shown; a changed number for that entry is still refused.
    ASSERT_TRUE(setQStringSetting(nameKey(5), QString(), false));
    const QJsonObject nameless = rest->getObject("/settings/callList?list=1");
    const QString heldNumber = nameless.value("items").toArray().at(5).toObject().value("telnr").toString();
    ASSERT_FALSE(heldNumber.isEmpty());
    EXPECT_EQ(rest->put("/settings/callList", compact(nameless)).status, 200);
    EXPECT_EQ(compact(rest->getObject("/settings/callList?list=1")).toStdString(), compact(nameless).toStdString());
    const QJsonArray changed{QJsonObject(), QJsonObject(), QJsonObject(), QJsonObject(), QJsonObject(),
                             QJsonObject{{"name", ""}, {"telnr", heldNumber + "1"}}};
    expectRefused({{"a changed number held without a name", "PUT", "/settings/callList",
                    compact({{"listNr", callList}, {"items", changed}}), "/settings/callList?list=1"}});

    // A number sent without a name is kept under the stored name; the programming gives the
    // unit both, and nothing of what was refused.
    const QByteArray named = compact({{"listNr", callList}, {"items", QJsonArray{QJsonObject{{"name", "Jo"}, {"telnr", "0611111111"}}}}});
    ASSERT_EQ(rest->put("/settings/callList", named).status, 200);
    ASSERT_TRUE(restroad::programAndRestart(*rest, *unit, version, *edit))
        << "stuck in " << activeState(*app->session).toStdString();
    ASSERT_TRUE(logIn()) << "stuck in " << activeState(*app->session).toStdString();
    const QByteArray numberOnly = compact({{"listNr", callList}, {"items", QJsonArray{QJsonObject{{"telnr", "0612345678"}}}}});
    ASSERT_EQ(rest->put("/settings/callList", numberOnly).status, 200);
    const QJsonObject entry = rest->getObject("/settings/callList?list=1").value("items").toArray().at(0).toObject();
    EXPECT_EQ(entry.value("name").toString(), "Jo");
    EXPECT_EQ(entry.value("telnr").toString(), "0612345678");
    ASSERT_TRUE(restroad::programAndRestart(*rest, *unit, version, *edit))
        << "stuck in " << activeState(*app->session).toStdString();

    const QMap<quint16, QByteArray> unitAfter = unitDump(*unit);
    EXPECT_EQ(textOf(unitAfter.value(nameKey(0))), "Jo");
    EXPECT_EQ(textOf(unitAfter.value(quint16(nameKey(0) + 1))), "0612345678");
    EXPECT_EQ(unitAfter.value(keyChannel1Kind), unitBefore.value(keyChannel1Kind));
    EXPECT_EQ(unitAfter.value(keyServerUrl), unitBefore.value(keyServerUrl));
    for (quint16 key = keyFirstDebugLevel; key <= keyLastDebugLevel; ++key)
        EXPECT_EQ(unitAfter.value(key), unitBefore.value(key)) << key;
}

// On hardware without accept times and with PT100 inputs: what its document shows comes back
// unchanged, what it could not hold is refused; values with more than three decimals reach
// the unit rounded half away from zero on their decimal text.
TEST_P(HeldValuesRoadTest, WhatHardwareWithoutAcceptTimesCannotHoldIsRefused)
{
    ASSERT_TRUE(start(GetParam(), hardwareWithoutAcceptTimes));
    ASSERT_TRUE(logIn()) << "stuck in " << activeState(*app->session).toStdString();
    ASSERT_EQ(rest->put("/settings/channel", compact({{"chNr", pt100Channel}, {"ioType", 5}})).status, 200);
    ASSERT_EQ(rest->put("/settings/channel", compact({{"chNr", pairChannel}, {"ioType", 6}})).status, 200);

    std::vector<Refusal> cases;
    ASSERT_NO_FATAL_FAILURE(addAcceptTimes(cases));
    ASSERT_NO_FATAL_FAILURE(addPt100Units(cases));
    expectRefused(cases);

    // What the documents show is taken back as it is.
    for (int channel : {pt100Channel, pairChannel}) {
        const QJsonObject shown = rest->getObject("/settings/channel?ch=" + QByteArray::number(channel));
        EXPECT_EQ(rest->put("/settings/channel", compact(shown)).status, 200) << channel;
    }
    const QJsonObject list = rest->getObject("/settings/callList?list=1");
    EXPECT_EQ(rest->put("/settings/callList", compact(list)).status, 200);
    EXPECT_EQ(compact(rest->getObject("/settings/callList?list=1")).toStdString(), compact(list).toStdString());
    // An entry sent without acceptTime keeps the one the unit holds.
    const QJsonValue heldTime = list.value("items").toArray().at(0).toObject().value("acceptTime");
    ASSERT_NE(heldTime, QJsonValue(0));
    const QJsonArray nameOnly{QJsonObject{{"name", "N0"}, {"telnr", "0611"}}};
    EXPECT_EQ(rest->put("/settings/callList", compact({{"listNr", callList}, {"items", nameOnly}})).status, 200);
    EXPECT_EQ(rest->getObject("/settings/callList?list=1").value("items").toArray().at(0).toObject().value("acceptTime"),
              heldTime);
    const QJsonArray none{QJsonObject{{"name", "N0"}, {"telnr", "0611"}, {"acceptTime", 0}}};
    EXPECT_EQ(rest->put("/settings/callList", compact({{"listNr", callList}, {"items", none}})).status, 200);
    EXPECT_EQ(rest->getObject("/settings/callList?list=1").value("items").toArray().at(0).toObject().value("acceptTime"),
              QJsonValue(0));

    struct Rounded
    {
        const char *member;
        const char *sent;
        const char *shown;
    };
    const Rounded rounded[] = {{"maxScope", "65.5345", "65.535"},
                               {"minScope", "0.0005", "0.001"},
                               {"thresholdActive1", "1.0005", "1.001"},
                               {"thresholdIdle1", "-0.0005", "-0.001"},
                               {"unitMaxScope", "2.0004999", "2"}};
    QJsonObject body{{"chNr", analogueChannel}, {"ioType", 3}};
    for (const Rounded &r : rounded)
        body.insert(r.member, r.sent);
    ASSERT_EQ(rest->put("/settings/channel", compact(body)).status, 200);
    // One past the largest scale, once rounded, is refused.
    EXPECT_EQ(rest->put("/settings/channel", compact({{"chNr", analogueChannel}, {"maxScope", "65.5355"}})).status,
              refused);
    ASSERT_TRUE(restroad::programAndRestart(*rest, *unit, version, *edit))
        << "stuck in " << activeState(*app->session).toStdString();
    ASSERT_TRUE(logIn()) << "stuck in " << activeState(*app->session).toStdString();
    const QJsonObject analogue = rest->getObject("/settings/channel?ch=" + QByteArray::number(analogueChannel));
    for (const Rounded &r : rounded)
        EXPECT_EQ(analogue.value(r.member).toString().toStdString(), r.shown) << r.member << " " << r.sent;
    const QMap<quint16, QByteArray> held = unitDump(*unit);
    EXPECT_EQ(held.value(quint16(5000 + 100 * analogueChannel + 24)).toHex().toStdString(), "ffff");
    EXPECT_EQ(held.value(quint16(5000 + 100 * analogueChannel + 16)).toHex().toStdString(), "ffffffff");
}

INSTANTIATE_TEST_SUITE_P(SettingsVersions, HeldValuesRoadTest, ::testing::Values(1, 2, 3, 4, 5),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "Version" + std::to_string(info.param);
                         });

} // namespace
