// The system inputs: the eight values and eleven error pairs of the group, and the state of
// the inputs from the unit's record or from the status area.
#include "protocol/klcpstatusrecords.h"
#include "tests/json/unitgroups.h"
#include "tests/support/logcapture.h"

using namespace jsontest;

namespace {

// Checks the JSON documents of the system inputs in both directions: settings written out, bodies
// applied to the settings, and the live state of the inputs. The fixture opens a unit and stores
// known values in keys 6001 to 6008 and 7001 to 7022, which its three tests read or change. The
// status tests do not use it, because their state comes from a record or from the status area
// instead of the settings. The list of temperature units is checked at the end in the same way.
class SysInputsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unit.open(5);
        storeSysInputs();
    }

    UnitStore unit;
    SettingsToFromJson json;
};

} // namespace

TEST_F(SysInputsTest, TheDocumentHoldsTheValuesAndElevenPairs)
{
    const QJsonObject document = objectOf(json.setSysInputsToJsonKeyVal());
    // storeSysInputs puts 3, 0, 1, 2, 1, 0, 1 into keys 6001 to 6007, and the call list of the
    // power failure is the first of them.
    EXPECT_EQ(document.value(QStringLiteral("pwrFailCallList")).toInt(), 3);
    EXPECT_EQ(document.value(QStringLiteral("siReportToServer")).toInt(), 1);
    EXPECT_EQ(document.value(QStringLiteral("siReportRecover")).toInt(), 0);
    EXPECT_EQ(document.value(QStringLiteral("pwrFailName")).toString(), QString(47, QLatin1Char('p')));
    const QJsonArray errors = document.value(QStringLiteral("errors")).toArray();
    ASSERT_EQ(errors.size(), 11);
    // Pair p holds the identifier 110 - p in key 7001 + 2 * p and the report flag p % 2 in the key
    // after it, so the first pair is 110 with 0 and the last, p = 10, is 100 with 0.
    EXPECT_EQ(errors.at(0).toObject(), QJsonObject({{QStringLiteral("errorId"), 110}, {QStringLiteral("reportEnable"), 0}}));
    EXPECT_EQ(errors.at(10).toObject(), QJsonObject({{QStringLiteral("errorId"), 100}, {QStringLiteral("reportEnable"), 0}}));
    EXPECT_EQ(document.size(), 9);
}

TEST_F(SysInputsTest, MembersTakeTheirForms)
{
    struct Case {
        const char *body;
        quint16 key;
        quint32 stored;
    };
    // The cases run in order on one store, and each leaves its change for the next. The sixth
    // swaps the first two identifiers and the seventh swaps them back. An element's place in the
    // array selects its pair: element 1 goes to key 7003.
    const Case cases[] = {
        {R"({"pwrFailReportToServer": 1})", 6002, 1}, {R"({"pwrFailReportRecover": 0})", 6003, 0},
        {R"({"pwrFailCallList": 0})", 6001, 0},       {R"({"errorsCallList": 3})", 6004, 3},
        {R"({"pwrFailAlarmToServer": 0})", 6007, 0},  {R"({"errors": [{"errorId": 109}, {"errorId": 110}]})", 7001, 109},
        {R"({"errors": [{"errorId": 110}, {"errorId": 109}]})", 7003, 109},
        {R"({"errors": [{"errorId": 110, "reportEnable": 1}]})", 7002, 1},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(json.setSysInputsFromJsonKeyVal(c.body)) << c.body;
        EXPECT_EQ(storedNumber(c.key), c.stored) << c.body;
    }
}

TEST_F(SysInputsTest, ABodyChangesWhatItHolds)
{
    const QMap<quint16, QByteArray> before = valuesOf(isSysInputsKey);
    ASSERT_TRUE(json.setSysInputsFromJsonKeyVal("{}"));
    // An empty body is accepted and leaves the stored values as they are.
    EXPECT_EQ(differingKeys(before, valuesOf(isSysInputsKey)), QList<quint16>());
    // The inputs of the first and the tenth pair exchanged, one report switched on.
    ASSERT_TRUE(json.setSysInputsFromJsonKeyVal(R"({"errors": [{"errorId": 101}, {"errorId": 109}, {"errorId": 108, "reportEnable": 1},
        {"errorId": 107}, {"errorId": 106}, {"errorId": 105}, {"errorId": 104}, {"errorId": 103}, {"errorId": 102}, {"errorId": 110}]})"));
    // Element 0 turns 110 into 101 in key 7001, and element 9 turns 101 into 110 in key 7001 + 2 *
    // 9 = 7019. Element 2 keeps its 108, but its report in key 7006 goes from 0 to 1. Elements
    // without reportEnable leave their flag alone, and the eleventh pair, which the body does not
    // reach, keeps its values.
    EXPECT_EQ(differingKeys(before, valuesOf(isSysInputsKey)), (QList<quint16>{7001, 7006, 7019}));
    ASSERT_TRUE(json.setSysInputsFromJsonKeyVal(QJsonDocument(QJsonObject{{QStringLiteral("pwrFailName"), QString(47, QLatin1Char('n'))}}).toJson()));
    EXPECT_EQ(getQStringSettingValue(6008), QString(47, QLatin1Char('n')));
}

TEST(SysInputsEmptyStore, AChainedWriterStopsAtTheFirstSettingItCannotRead)
{
    UnitStore unit;
    unit.openEmpty(5, QStringLiteral("empty.kls"));
    SettingsToFromJson json;
    // Has to exist before the call whose message it is asked for.
    tarntest::LogCapture log;
    const QJsonObject document = objectOf(json.setSysInputsToJsonKeyVal());
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("setSysInputsToJsonKeyVal invalid result")));
    // The eight plain values are missing altogether, while the array keeps its eleven places, each
    // with an empty object.
    EXPECT_EQ(document.keys(), QStringList{QStringLiteral("errors")});
    const QJsonArray errors = document.value(QStringLiteral("errors")).toArray();
    ASSERT_EQ(errors.size(), 11);
    for (const QJsonValue &error : errors)
        EXPECT_TRUE(error.toObject().isEmpty());
}

TEST(SysInputsStatus, TheUnitsRecordGivesIdentifierAndStateOfEveryInput)
{
    SysErrorStatus record{};
    // The top bit of a byte is the state and the lower seven are the identifier: 0xDA is 128 + 90,
    // so input 90 is active. 0x64 is 100 at rest and 0xE4 is 100 active.
    record.error[0] = 0xDA;
    record.error[1] = 0x64;
    record.error[2] = 0xE4;
    for (int i = 3; i < 12; ++i)
        record.error[i] = static_cast<quint8>(100 + i);
    SettingsToFromJson json;
    const QJsonObject document = objectOf(json.setSysInputsStatusToJsonKeyVal(&record));
    EXPECT_EQ(document.value(QStringLiteral("pwrFailId")).toInt(), 90);
    EXPECT_EQ(document.value(QStringLiteral("pwrFailActive")).toInt(), 1);
    const QJsonArray errors = document.value(QStringLiteral("errors")).toArray();
    ASSERT_EQ(errors.size(), 11);
    EXPECT_EQ(errors.at(0).toObject(), QJsonObject({{QStringLiteral("errorId"), 100}, {QStringLiteral("errorActive"), 0}}));
    EXPECT_EQ(errors.at(1).toObject(), QJsonObject({{QStringLiteral("errorId"), 100}, {QStringLiteral("errorActive"), 1}}));
    // Byte 0 belongs to the power failure, so element i of the array comes from byte i + 1; the
    // last one is byte 11 with 100 + 11 = 111, below 128 and so not active.
    EXPECT_EQ(errors.at(10).toObject(), QJsonObject({{QStringLiteral("errorId"), 111}, {QStringLiteral("errorActive"), 0}}));
}

TEST(SysInputsStatus, WithoutARecordTheStatusAreaGivesTheState)
{
    UnitStore unit;
    unit.open(5);
    ASSERT_TRUE(rtsetSetUint8Setting(3181, 90, 255, false));
    ASSERT_TRUE(rtsetSetUint8Setting(3182, 1, 255, false));
    for (int i = 0; i < 11; ++i) {
        ASSERT_TRUE(rtsetSetUint8Setting(static_cast<quint16>(3201 + 2 * i), 100 + i, 255, false));
        ASSERT_TRUE(rtsetSetUint8Setting(static_cast<quint16>(3202 + 2 * i), i % 2, 255, false));
    }
    DbStoreInit(0);
    SettingsToFromJson json;
    // A null record selects the status area, where identifier and state lie in neighbouring keys:
    // 3181 and 3182 for the power failure, 3201 + 2 * i and 3202 + 2 * i for input i.
    const QJsonObject document = objectOf(json.setSysInputsStatusToJsonKeyVal(nullptr));
    EXPECT_EQ(document.value(QStringLiteral("pwrFailId")).toInt(), 90);
    EXPECT_EQ(document.value(QStringLiteral("pwrFailActive")).toInt(), 1);
    const QJsonArray errors = document.value(QStringLiteral("errors")).toArray();
    ASSERT_EQ(errors.size(), 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(errors.at(i).toObject(), QJsonObject({{QStringLiteral("errorId"), 100 + i}, {QStringLiteral("errorActive"), i % 2}}));
}

TEST(SysInputsStatus, AStatusAreaThatCannotBeReadShowsTheFirstMemberAsZero)
{
    UnitStore unit;
    unit.open(5);
    Board_Flash_Close();
    SettingsToFromJson json;
    const QJsonObject document = objectOf(json.setSysInputsStatusToJsonKeyVal(nullptr));
    // Compared as a JSON value, because toInt() would give 0 for a missing member too.
    EXPECT_EQ(document.value(QStringLiteral("pwrFailId")), QJsonValue(0));
    EXPECT_FALSE(document.contains(QStringLiteral("pwrFailActive")));
    const QJsonArray errors = document.value(QStringLiteral("errors")).toArray();
    ASSERT_EQ(errors.size(), 11);
    for (const QJsonValue &error : errors)
        EXPECT_TRUE(error.toObject().isEmpty());
}

TEST(TempUnits, TheSelectedUnitAndTheUnitsInOrderOfTheirCodes)
{
    UnitStore unit;
    unit.open(5);
    ASSERT_TRUE(setUint8Setting(KEY_TEMP_UNIT, 2, 3, true));
    QMap<int, QString> units;
    // Inserted out of order on purpose: QMap iterates by key, so the array must come out as 1, 2,
    // 3.
    units.insert(3, QStringLiteral("\u00b0F"));
    units.insert(1, QStringLiteral("\u00b0C"));
    units.insert(2, QStringLiteral("K"));
    SettingsToFromJson json;
    const QJsonObject document = objectOf(json.setTempUnitsToJsonKeyVal(units));
    EXPECT_EQ(document.value(QStringLiteral("currentTempUnit")).toInt(), 2);
    const QJsonArray expected = {QJsonObject{{QStringLiteral("unitId"), 1}, {QStringLiteral("unitTxt"), QStringLiteral("\u00b0C")}},
                                 QJsonObject{{QStringLiteral("unitId"), 2}, {QStringLiteral("unitTxt"), QStringLiteral("K")}},
                                 QJsonObject{{QStringLiteral("unitId"), 3}, {QStringLiteral("unitTxt"), QStringLiteral("\u00b0F")}}};
    EXPECT_EQ(document.value(QStringLiteral("tempUnits")).toArray(), expected);
    const QJsonObject none = objectOf(json.setTempUnitsToJsonKeyVal({}));
    EXPECT_EQ(none.value(QStringLiteral("tempUnits")).toArray(), QJsonArray());
    Board_Flash_Close();
    EXPECT_EQ(objectOf(json.setTempUnitsToJsonKeyVal(units)).value(QStringLiteral("currentTempUnit")).toInt(), 0);
}
