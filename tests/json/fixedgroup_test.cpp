// The fixed group: the factory data of a unit, written only with the edit permission.
#include "tests/json/groupcalls.h"
#include "tests/json/unitstore.h"
#include "tests/support/logcapture.h"

using namespace jsontest;

namespace {

// Sends bodies to the fixed group's reader and checks the stored keys and the shown document. The
// edit permission belongs to the converter object and not to the store, so SetUp grants it after
// opening the unit.
class FixedGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unit.open(5);
        json.setAllowEditFixedSettings(true);
    }

    UnitStore unit;
    SettingsToFromJson json;
};

} // namespace

TEST_F(FixedGroupTest, TheMacAddressTravelsAsHexadecimalGroups)
{
    EXPECT_TRUE(json.setFixedFromJsonKeyVal(R"({"mac": "00:1A:2b:3C:4d:5E"})"));
    EXPECT_EQ(storedBytes(65003), QByteArray::fromHex("001a2b3c4d5e"));
    EXPECT_EQ(objectOf(json.setFixedToJsonKeyVal()).value(QStringLiteral("mac")).toString(), QStringLiteral("00:1a:2b:3c:4d:5e"));
    // Groups of one digit are filled up to a byte, so "2" is 02 and "B" is 0b; either case is
    // read, and lower case is shown.
    EXPECT_TRUE(json.setFixedFromJsonKeyVal(R"({"mac": "2:0:1:a:B:ff"})"));
    EXPECT_EQ(storedBytes(65003), QByteArray::fromHex("0200010a0bff"));
}

TEST_F(FixedGroupTest, ThePermissionIsShownAndItsInverseStored)
{
    EXPECT_TRUE(objectOf(json.setFixedToJsonKeyVal()).value(QStringLiteral("allowEditFixedSettings")).toBool());
    // Starts from 1, so that the 0 found after the body proves a write.
    putU8Key(65001, 1);
    DbStoreInit(0);
    EXPECT_TRUE(json.setFixedFromJsonKeyVal(R"({"allowEditFixedSettings": false, "serial": "KL0099999"})"));
    EXPECT_EQ(storedNumber(65001), 0u);
    EXPECT_EQ(objectOf(json.setFixedToJsonKeyVal()).value(QStringLiteral("serial")).toString(), QStringLiteral("KL0099999"));

    // The shown flag follows this call at once, without a body in between.
    json.setAllowEditFixedSettings(false);
    EXPECT_FALSE(objectOf(json.setFixedToJsonKeyVal()).value(QStringLiteral("allowEditFixedSettings")).toBool());
}

TEST_F(FixedGroupTest, AnEmptyStoreGivesZerosAndEmptyTexts)
{
    unit.openEmpty(5, QStringLiteral("empty.kls"));
    const QJsonObject document = objectOf(json.setFixedToJsonKeyVal());
    // QJsonObject returns its keys sorted, so this list is alphabetical.
    EXPECT_EQ(document.keys(), (QStringList{"allowEditFixedSettings", "hwmodification", "hwrevision", "hwtype", "mac",
                                            "newSwAvailable", "serial", "settingsVersion", "swspecial", "swversion",
                                            "vlktype"}));
    EXPECT_EQ(document.value(QStringLiteral("mac")).toString(), QStringLiteral("00:00:00:00:00:00"));
    // The defaults -1 and "?" would appear if a member were missing or of another type, which
    // keeps that apart from a real zero or empty text.
    EXPECT_EQ(document.value(QStringLiteral("vlktype")).toInt(-1), 0);
    EXPECT_EQ(document.value(QStringLiteral("serial")).toString(QStringLiteral("?")), QString());
}

TEST_F(FixedGroupTest, TheReaderLogsTheBodyAndItsResult)
{
    // The capture must exist before the reader runs.
    tarntest::LogCapture log;
    EXPECT_TRUE(json.setFixedFromJsonKeyVal(R"({"hwrevision": 7})"));
    EXPECT_TRUE(log.contains(QtDebugMsg, QStringLiteral("setFixedFromJsonKeyVal json=")));
    EXPECT_TRUE(log.contains(QtDebugMsg, QStringLiteral("setFixedFromJsonKeyVal result= true dbst=")));
    EXPECT_EQ(storedNumber(65007), 7u);
}
