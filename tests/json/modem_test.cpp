// The modem settings: the nested serial and client/server objects, the codes the unit knows,
// the addresses, and the remote server named by address or, from version 4, by name.
#include "tests/json/unitgroups.h"

using namespace jsontest;

namespace {

// GoogleTest builds a new fixture for each test, so a test starts from a freshly filled version 5
// store. The version passed to open and to storeModem has to match.
class ModemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unit.open(5);
        storeModem(5);
    }

    UnitStore unit;
    SettingsToFromJson json;
};

} // namespace

TEST_F(ModemTest, TheDocumentNestsTheSerialAndTheClientServerSettings)
{
    const QJsonObject document = objectOf(json.setModemToJsonKeyVal());
    // QJsonObject returns its keys sorted, so this list is alphabetical and says nothing about the
    // order of writing.
    EXPECT_EQ(document.keys(), (QStringList{QStringLiteral("cltSrvMode"), QStringLiteral("connectString"),
                                            QStringLiteral("localPlcConnection"), QStringLiteral("rs232")}));
    const QJsonObject serial = document.value(QStringLiteral("rs232")).toObject();
    // The count catches a serial member that is added or lost, which the single value checked
    // below would miss.
    EXPECT_EQ(serial.size(), 9);
    EXPECT_EQ(serial.value(QStringLiteral("baudrate")).toInt(), 12);
    const QJsonObject modes = document.value(QStringLiteral("cltSrvMode")).toObject();
    EXPECT_EQ(modes.value(QStringLiteral("serverIpPlc")).toString(), QStringLiteral("127.0.0.5"));
    EXPECT_EQ(modes.value(QStringLiteral("ipWhiteList_0")).toString(), QStringLiteral("255.255.255.255"));
    EXPECT_EQ(modes.value(QStringLiteral("remSrvPort")).toInt(), 65535);
}

TEST_F(ModemTest, MembersTakeTheirForms)
{
    struct Case {
        const char *body;
        quint16 key;
        quint32 stored;
    };
    // The rows share one store that is not reset between them, so their order counts. "{}" comes
    // first and must leave the stored 12 alone; the third row then puts 12 back after the second
    // wrote 1. An empty white list entry is taken and stored as all ones, which reads back as
    // 255.255.255.255.
    const Case cases[] = {
        {"{}", 10009, 12},
        {R"({"rs232": {"baudrate": 1}})", 10009, 1},
        {R"({"rs232": {"baudrate": 12}})", 10009, 12},
        {R"({"rs232": {"params": 4}})", 10010, 4},
        {R"({"rs232": {"handshakeOn": 1}})", 10002, 1},
        {R"({"rs232": {"autoAnswerOn": 0}})", 10008, 0},
        {R"({"cltSrvMode": {"connType": 3}})", 10013, 3},
        {R"({"cltSrvMode": {"alarmEnabled": 1}})", 10014, 1},
        {R"({"cltSrvMode": {"ipWhiteList_0": ""}})", 10021, 0xFFFFFFFFu},
        {R"({"cltSrvMode": {"ipWhiteList_1": "10.0.0.1"}})", 10022, 0x0100000Au},
        {R"({"cltSrvMode": {"serverIpPlc": "127.0.0.9"}})", 10018, 0x0900007Fu},
        {R"({"cltSrvMode": {"remSrvIp": "192.168.1.20"}})", 10015, 0x1401A8C0u},  // still taken
        {R"({"cltSrvMode": {"listenPortRem": 65535}})", 10020, 65535},
        {R"({"localPlcConnection": 0})", 10001, 0},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(json.setModemFromJsonKeyVal(c.body)) << c.body;
        EXPECT_EQ(storedNumber(c.key), c.stored) << c.body;
    }
    ASSERT_TRUE(json.setModemFromJsonKeyVal(R"({"connectString": "ATDT0123456", "cltSrvMode": {"remSrvUrl": ""}})"));
    EXPECT_EQ(getQStringSettingValue(10023), QStringLiteral("ATDT0123456"));
    // An empty name is accepted. QString treats null and empty as equal, so this holds for either.
    EXPECT_EQ(getQStringSettingValue(10024), QString());
}

TEST(ModemVersions, TheRemoteServerByAddressUpToVersionThreeAndByNameFromFour)
{
    for (int version = 1; version <= 5; ++version) {
        UnitStore unit;
        unit.open(version);
        storeModem(version);
        SettingsToFromJson json;
        const QJsonObject modes = objectOf(json.setModemToJsonKeyVal()).value(QStringLiteral("cltSrvMode")).toObject();
        EXPECT_EQ(modes.contains(QStringLiteral("remSrvIp")), version <= 3) << version;
        EXPECT_EQ(modes.contains(QStringLiteral("remSrvUrl")), version >= 4) << version;
        // One member replaces the other, so the count is the same in each version.
        EXPECT_EQ(modes.size(), 12) << version;
        const QString name(64, QLatin1Char('n'));
        const QJsonObject body{{QStringLiteral("cltSrvMode"), QJsonObject{{QStringLiteral("remSrvUrl"), name}}}};
        // Versions 1 to 3 also return true: a member they don't use is passed over, not refused.
        EXPECT_TRUE(json.setModemFromJsonKeyVal(QJsonDocument(body).toJson())) << version;
        // The && keeps a missing record from being read. The full comparison would also fail on a
        // shortened name.
        EXPECT_EQ(hasRecord(10024) && getQStringSettingValue(10024) == name, version >= 4) << version;
    }
}
