// The small documents: program result, unit ready, debug lines and the debug target.
#include "json/settingstofromjson.h"
#include "json/tofromjson.h"
#include "platform/net/ipv4text.h"
#include "tests/json/unitstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace jsontest;

// Checks the short replies of ToFromJson, some byte for byte with indentation and final line feed,
// others parsed back so that layout does not count. Writing the trace lines also empties the
// caller's list, which is why a second call finds nothing. The last test hands the debug target's
// document to SettingsToFromJson and compares the store before and after, so writer and reader
// must agree on the member names.
TEST(ResultDocumentTest, ResultsAreJsonBooleans)
{
    ToFromJson json;
    EXPECT_EQ(json.programResultToJson(false), QByteArray("{\n    \"programResult\": false\n}\n"));
    EXPECT_EQ(json.programResultToJson(true), QByteArray("{\n    \"programResult\": true\n}\n"));
    EXPECT_EQ(json.locationReadyToJson(false), QByteArray("{\n    \"result\": false\n}\n"));
    EXPECT_EQ(json.locationReadyToJson(true), QByteArray("{\n    \"result\": true\n}\n"));
}

TEST(ResultDocumentTest, TraceLinesAreDeliveredOnce)
{
    ToFromJson json;
    QStringList lines;
    // With no lines the member is still there, as an empty array.
    EXPECT_EQ(QJsonDocument::fromJson(json.traceDataToJson(lines)).object(), (QJsonObject{{"traceData", QJsonArray()}}));

    lines << "01-02 10:00:00 boot\r" << "01-02 10:00:01 dhcp \"ok\"\r" << "01-02 10:00:02 ready\r";
    const QJsonArray first =
        QJsonDocument::fromJson(json.traceDataToJson(lines)).object().value(QStringLiteral("traceData")).toArray();
    EXPECT_EQ(first, QJsonArray({"01-02 10:00:00 boot\r", "01-02 10:00:01 dhcp \"ok\"\r", "01-02 10:00:02 ready\r"}));
    // The list is taken by reference and cleared by the call, so a caller that still needs the
    // lines must copy them first.
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(json.traceDataToJson(lines)).object().value(QStringLiteral("traceData")).toArray(),
              QJsonArray());
}

TEST(ResultDocumentTest, TheDebugTargetHasItsThreeMembers)
{
    ToFromJson json;
    // QJsonObject keeps its members sorted by name, so their order in the text does not follow the
    // order of the arguments.
    EXPECT_EQ(json.dbgUdpTargetToJson(QStringLiteral("0.0.0.0"), 0, 0),
              QByteArray("{\n"
                         "    \"dbgUdpClientEnable\": 0,\n"
                         "    \"dbgUdpServerIpAddr\": \"0.0.0.0\",\n"
                         "    \"dbgUdpServerPort\": 0\n"
                         "}\n"));
    EXPECT_EQ(QJsonDocument::fromJson(json.dbgUdpTargetToJson(QStringLiteral("127.0.0.5"), 65535, 1)).object(),
              (QJsonObject{{"dbgUdpClientEnable", 1}, {"dbgUdpServerIpAddr", "127.0.0.5"}, {"dbgUdpServerPort", 65535}}));
}

TEST(ResultDocumentTest, TheDebugTargetChangesTheThreeEthernetKeysOnly)
{
    UnitStore unit;
    unit.open(5);
    ToFromJson json;
    SettingsToFromJson settings;
    const struct {
        const char *address;
        quint16 port;
        int enable;
    } targets[] = {{"127.0.0.5", 4711, 1}, {"0.0.0.0", 0, 0}};
    // The order counts: the second target has to overwrite the non-zero values of the first, which
    // shows that zeros are stored and not skipped as absent.
    for (const auto &t : targets) {
        const StoreValues before = StoreValues::read();
        ASSERT_TRUE(settings.setEthernetFromJsonKeyVal(json.dbgUdpTargetToJson(QLatin1String(t.address), t.port, t.enable)));
        // Keys outside the three fail here; whether the three hold the right values is left to the
        // checks below.
        for (quint16 key : before.differences(StoreValues::read()))
            EXPECT_TRUE(key == 2004 || key == 2012 || key == 2013) << key;
        EXPECT_EQ(getUint8SettingValue(2004), t.enable);
        EXPECT_EQ(ipv4ToText(getUint32SettingValue(2012)), QLatin1String(t.address));
        EXPECT_EQ(getUint16SettingValue(2013), t.port);
    }
}
