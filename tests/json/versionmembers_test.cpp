// Members that only some settings versions have: they appear in a document, and are taken
// from a body, exactly for the versions whose schema holds their key; field sizes follow
// the version's schema.
#include "tests/json/groupcalls.h"
#include "tests/json/unitstore.h"

using namespace jsontest;

namespace {

// Each test runs once per settings version on a freshly opened and committed store. The fixture
// constructs json before SetUp() opens that store, so json must not need an open store until its
// first conversion.
class VersionMembersTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { unit.open(GetParam()); }
    int version() const { return GetParam(); }

    UnitStore unit;
    SettingsToFromJson json;
};

// Builds a body with a single member, so a setter's result depends on that member alone. The
// argument's C++ type decides the JSON type: 12345 goes out as a number, a QString as a string.
QByteArray body(const char *member, const QJsonValue &value)
{
    QJsonObject object;
    object.insert(QLatin1String(member), value);
    return QJsonDocument(object).toJson();
}

} // namespace

TEST_P(VersionMembersTest, DocumentsCarryTheMembersOfTheVersion)
{
    struct Case {
        Group group;
        const char *member;
        int firstVersion;
    };
    const Case cases[] = {
        {Group::Gsm, "providercode", 4},     {Group::System, "periodicCheck", 4},
        {Group::System, "periodicStartTime", 4}, {Group::System, "periodicTelNr", 4},
        {Group::System, "periodicText", 4},  {Group::Server, "mqtt3GliveOn", 3},
        {Group::Gprs, "login", 1},           {Group::Gprs, "passwd", 1},
    };
    for (const Case &c : cases) {
        const QJsonObject document = objectOf(writeGroup(json, c.group));
        // Comparing two bools checks absence as strictly as presence: at version 3, mqtt3GliveOn
        // must be there and providercode must not.
        EXPECT_EQ(document.contains(QLatin1String(c.member)), version() >= c.firstVersion) << c.member;
    }
    // The total also catches members the table doesn't name; the four periodic ones make 26 into
    // 30.
    EXPECT_EQ(objectOf(writeGroup(json, Group::System)).size(), version() >= 4 ? 30 : 26);
}

TEST_P(VersionMembersTest, BodiesSetTheMembersOfTheVersionAndIgnoreTheOthers)
{
    // The setters must return true in every version: a member the version lacks is skipped, not
    // refused.
    EXPECT_TRUE(json.setGsmFromJsonKeyVal(body("providercode", 12345)));
    EXPECT_TRUE(json.setServerFromJsonKeyVal(body("mqtt3GliveOn", 2)));
    EXPECT_TRUE(json.setSystemFromJsonKeyVal(body("periodicStartTime", 1440)));
    // hasRecord() comes first so that storedNumber() is read only for a key with a record. Below
    // version 4 the whole condition must be false.
    EXPECT_EQ(hasRecord(9007) && storedNumber(9007) == 12345u, version() >= 4);
    EXPECT_EQ(hasRecord(3007) && storedNumber(3007) == 2u, version() >= 3);
    EXPECT_EQ(hasRecord(1028) && storedNumber(1028) == 1440u, version() >= 4);
    if (version() >= 4) {
        EXPECT_EQ(objectOf(json.setGsmToJsonKeyVal()).value(QStringLiteral("providercode")).toInt(), 12345);
    }
}

TEST_P(VersionMembersTest, LoginAndPasswordFitTheFieldOfTheVersion)
{
    // Version 5 takes 24 characters and refuses 25; versions 1 to 4 take 15 and refuse 16.
    const int longest = version() == 5 ? 24 : 15;
    for (const char *member : {"login", "passwd"}) {
        const QString fits(longest, QLatin1Char('a'));
        EXPECT_TRUE(json.setGprsFromJsonKeyVal(body(member, fits))) << member;
        EXPECT_EQ(objectOf(json.setGprsToJsonKeyVal()).value(QLatin1String(member)).toString(), fits) << member;
        // The refused text uses another letter, so a truncated or partial write would show in the
        // next read.
        EXPECT_FALSE(json.setGprsFromJsonKeyVal(body(member, QString(longest + 1, QLatin1Char('b'))))) << member;
        EXPECT_EQ(objectOf(json.setGprsToJsonKeyVal()).value(QLatin1String(member)).toString(), fits) << member;
    }
}

// Range excludes its end, so this runs versions 1 to 5.
INSTANTIATE_TEST_SUITE_P(SettingsVersions, VersionMembersTest, ::testing::Range(1, 6),
                         [](const ::testing::TestParamInfo<int> &info) { return "version" + std::to_string(info.param); });

// The unit's own settings version limits the members, also while a newer table is active.
TEST(VersionMembers, TheStoredVersionLimitsTheActiveTable)
{
    UnitStore unit;
    unit.open(5);
    // Only the stored version drops to 3; the image stays opened for version 5.
    putU8Key(65002, 3);
    DbStoreInit(0);
    SettingsToFromJson json;
    EXPECT_FALSE(objectOf(json.setGsmToJsonKeyVal()).contains(QStringLiteral("providercode")));
    // Compared with its earlier value, since key 9007 may already hold one from open().
    const quint32 before = storedNumber(9007);
    EXPECT_TRUE(json.setGsmFromJsonKeyVal(R"({"providercode": 777})"));
    EXPECT_EQ(storedNumber(9007), before);
}
