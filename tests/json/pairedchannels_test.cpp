// PT100 3-wire pairs: a body forms a pair, edits it from either channel and dissolves it; the
// store holds 7 on the lower and 6 on the higher channel, both with the pair's settings, and
// the documents number the pair the other way round.
#include "tests/json/unitgroups.h"

using namespace jsontest;

namespace {

// Both encodings pair channel 0 with channel 4.
class PairedChannelsTest : public ::testing::TestWithParam<Hardware> {
protected:
    void SetUp() override
    {
        unit.open(5);
        useHardware(GetParam());
        ASSERT_TRUE(setUint8Setting(KEY_TEMP_UNIT, 1, 3, true));
        storeReadings();
        storeAlarmToServer();
    }

    // Clears partner first, so that a number left by an earlier call can't pass for this one's.
    // The reader answers through it with the other channel of the pair, formed, edited or just
    // dissolved, or with 255 when there is none.
    bool put(int channel, const QByteArray &body)
    {
        partner = 0;
        return json.setIoChannelFromJsonKeyVal(channel, body, &partner, tempUnitTypes);
    }
    // Reads the kind straight from the store, so it gives the stored numbering (7 lower, 6 higher)
    // and not the one in the documents.
    int kind(int channel) const { return getUint8SettingValue(channelKey(channel, 7)); }
    int delay(int channel) const { return getUint16SettingValue(channelKey(channel, 25)); }
    QString name(int channel) const { return getQStringSettingValue(channelKey(channel, 6)); }
    QJsonObject document(int channel) { return objectOf(json.setIoChannelToJsonKeyVal(channel, tempUnitTypes)); }

    // Forms the pair through channel 0 alone and checks the stored kinds. An ASSERT that fails
    // here leaves only this helper; the calling test still runs on.
    void formPair()
    {
        // The delay of 30 is deliberately below the 60 that a new pair gets at least, so the
        // raising can be seen.
        ASSERT_TRUE(put(0, R"({"chNr": 0, "ioType": 6, "ioName": "Kessel", "delay": 30, "thresholdActive1": "21.5"})"));
        ASSERT_EQ(kind(0), 7);
        ASSERT_EQ(kind(4), 6);
    }

    UnitStore unit;
    SettingsToFromJson json;
    quint8 partner = 0;
};

} // namespace

TEST_P(PairedChannelsTest, TheThreeWireKindOnTheLowerChannelFormsAPair)
{
    formPair();
    EXPECT_EQ(partner, 4);
    // Only channel 0 was sent a body, so what channel 4 holds here was copied by the pairing.
    for (int c : {0, 4}) {
        EXPECT_EQ(name(c), QStringLiteral("Kessel")) << c;
        EXPECT_EQ(delay(c), 60) << c;  // a pair reports no sooner
        // Thresholds are stored in thousandths: "21.5" becomes 21500.
        EXPECT_EQ(getInt32SettingValue(channelKey(c, 15)), 21500) << c;
        // The channel's own number is the exception to the copying: it stays 0 and 4.
        EXPECT_EQ(getUint8SettingValue(channelKey(c, 1)), c) << c;
    }
    const QJsonArray names = objectOf(json.setIoNamesToJsonKeyVal()).value(QStringLiteral("ioNames")).toArray();
    EXPECT_EQ(names.at(0).toObject().value(QStringLiteral("ioType")).toInt(), 6);
    EXPECT_EQ(names.at(4).toObject().value(QStringLiteral("ioType")).toInt(), 7);
}

TEST_P(PairedChannelsTest, APairTakesOnlyTheTemperatureSymbolAsItsUnit)
{
    formPair();
    for (int c : {0, 4}) {
        // Taken anew in each pass, because the first pass ends by storing a new unit on both
        // channels.
        const QByteArray lowerUnit = storedBytes(channelKey(0, 20));
        const QByteArray higherUnit = storedBytes(channelKey(4, 20));
        EXPECT_FALSE(put(c, R"({"unit": "xyz"})")) << c;
        EXPECT_EQ(storedBytes(channelKey(0, 20)), lowerUnit) << c;
        EXPECT_EQ(storedBytes(channelKey(4, 20)), higherUnit) << c;
        // In a raw string the escape reaches the JSON parser as written and is decoded there; in
        // the QStringLiteral below the compiler decodes it.
        EXPECT_TRUE(put(c, R"({"unit": "\u00b0C"})")) << c;
        EXPECT_EQ(getQStringSettingValue(channelKey(0, 20)), QStringLiteral("\u00b0C")) << c;
        EXPECT_EQ(getQStringSettingValue(channelKey(4, 20)), QStringLiteral("\u00b0C")) << c;
    }
}

TEST_P(PairedChannelsTest, APairKeepsADelayOfAMinuteOrMore)
{
    ASSERT_TRUE(put(0, R"({"ioType": 6, "delay": 90})"));
    EXPECT_EQ(delay(0), 90);
    EXPECT_EQ(delay(4), 90);
    // Kind 1 dissolves the pair. Forming it again without a delay in the body gives the minimum of
    // 60, so the 90 of the former pair does not come back.
    ASSERT_TRUE(put(0, R"({"ioType": 1})"));
    ASSERT_TRUE(put(0, R"({"ioType": 6})"));
    EXPECT_EQ(delay(0), 60);
    EXPECT_EQ(delay(4), 60);
}

TEST_P(PairedChannelsTest, EachChannelShowsThePairWithItsOwnNameAndItsPartnersKind)
{
    formPair();
    // These writes go past the reader and make the two halves differ, which a body can't do. Each
    // member in the documents below can then be traced to the channel it came from.
    ASSERT_TRUE(setQStringSetting(channelKey(0, 6), QStringLiteral("unten"), false));
    ASSERT_TRUE(setQStringSetting(channelKey(4, 6), QStringLiteral("oben"), false));
    ASSERT_TRUE(setUint8Setting(channelKey(4, 5), 2, 3, false));
    ASSERT_TRUE(setUint8Setting(channelKey(0, 5), 1, 3, true));
    const QJsonObject lower = document(0);
    EXPECT_EQ(lower.value(QStringLiteral("ioType")).toInt(), 6);
    EXPECT_EQ(lower.value(QStringLiteral("chNr")).toInt(), 0);
    EXPECT_EQ(lower.value(QStringLiteral("ioName")).toString(), QStringLiteral("unten"));
    EXPECT_EQ(lower.value(QStringLiteral("callList")).toInt(), 2);  // from the higher channel
    EXPECT_EQ(lower.value(QStringLiteral("thresholdActive1")).toString(), QStringLiteral("21.5"));
    const QJsonObject higher = document(4);
    EXPECT_EQ(higher.value(QStringLiteral("ioType")).toInt(), 7);
    EXPECT_EQ(higher.value(QStringLiteral("chNr")).toInt(), 4);
    EXPECT_EQ(higher.value(QStringLiteral("ioName")).toString(), QStringLiteral("oben"));
    EXPECT_EQ(higher.value(QStringLiteral("callList")).toInt(), 1);  // from the lower channel
}

TEST_P(PairedChannelsTest, EitherChannelEditsBoth)
{
    formPair();
    for (int c : {0, 4}) {
        // Sends back the channel's own document, so the body carries ioType 6 for channel 0 and 7
        // for channel 4. Both must be understood as the existing pair.
        QJsonObject body = document(c);
        // The second pass uses another value, so it can't succeed on what the first one left
        // behind.
        body.insert(QStringLiteral("callList"), c == 0 ? 2 : 3);
        body.insert(QStringLiteral("delay"), 45);
        ASSERT_TRUE(put(c, QJsonDocument(body).toJson())) << c;
        EXPECT_EQ(partner, 4 - c) << c;
        EXPECT_EQ(kind(0), 7) << c;  // the higher channel's document (7) changes no numbering
        EXPECT_EQ(kind(4), 6) << c;
        for (int both : {0, 4}) {
            EXPECT_EQ(getUint8SettingValue(channelKey(both, 5)), c == 0 ? 2 : 3) << c;
            EXPECT_EQ(delay(both), 45) << c;  // no new pair: the body's delay holds
        }
        // The change must also show in the document of the channel that was not addressed.
        EXPECT_EQ(document(4 - c).value(QStringLiteral("callList")).toInt(), c == 0 ? 2 : 3) << c;
    }
}

TEST_P(PairedChannelsTest, TheThirdWireKindOnTheHigherChannelFormsThePairAsWell)
{
    // The documents give the higher channel of a pair the number 7, yet a 6 sent to it forms the
    // pair too, with the same stored kinds as from channel 0. The delay of 70 is above the minimum
    // and stays.
    ASSERT_TRUE(put(4, R"({"ioType": 6, "ioName": "Kessel", "delay": 70})"));
    EXPECT_EQ(partner, 0);
    EXPECT_EQ(kind(0), 7);
    EXPECT_EQ(kind(4), 6);
    EXPECT_EQ(name(0), QStringLiteral("Kessel"));
    EXPECT_EQ(delay(0), 70);
}

TEST_P(PairedChannelsTest, AnotherKindDissolvesThePair)
{
    struct Case {
        int channel;  // whose kind changes
        const char *body;
        // The partner that gets no body of its own and must fall back to the values of a single
        // channel.
        int former;
    };
    const Case cases[] = {{0, R"({"ioType": 1})", 4}, {4, R"({"ioType": 1})", 0}, {0, R"({"ioType": 5})", 4}};
    for (const Case &c : cases) {
        // Needed in each pass, since the pass before dissolved the pair.
        formPair();
        // Set to 0 beforehand, so that the 1 found at the end proves that dissolving the pair
        // resets this record.
        ASSERT_TRUE(setUint8Setting(channelKey(c.former, 3), 0, 1, true));
        ASSERT_TRUE(put(c.channel, c.body)) << c.body;
        EXPECT_EQ(partner, c.former) << c.body;
        EXPECT_EQ(kind(c.channel), QJsonDocument::fromJson(c.body).object().value(QStringLiteral("ioType")).toInt());
        EXPECT_EQ(kind(c.former), 1) << c.body;
        // Names count from one: channel 4 becomes "Input 5". The pair's name and its delay of 60
        // are gone from the former partner.
        EXPECT_EQ(name(c.former), QStringLiteral("Input %1").arg(c.former + 1)) << c.body;
        EXPECT_EQ(delay(c.former), 5) << c.body;
        EXPECT_EQ(getUint8SettingValue(channelKey(c.former, 3)), 1) << c.body;
    }
}

TEST_P(PairedChannelsTest, AChannelOutsideAPairReportsNoPartner)
{
    for (const char *body : {R"({"ioType": 5})", R"({"ioType": 2})", "{}"}) {
        ASSERT_TRUE(put(1, body)) << body;
        // put() set partner to 0, so the 255 must come from the reader, even for an empty body.
        EXPECT_EQ(partner, 255) << body;
    }
}

// Each TEST_P above runs once for each of these two hardware types. The label becomes part of the
// test name, so it has to be unique and hold only characters that GoogleTest allows there.
INSTANTIATE_TEST_SUITE_P(Encodings, PairedChannelsTest, ::testing::Values(hardwareTypes[0], hardwareTypes[1]),
                         [](const ::testing::TestParamInfo<Hardware> &info) { return std::string(info.param.label); });

TEST(PairedChannels, HardwareWithoutPairsRefusesThePairsKinds)
{
    UnitStore unit;
    unit.open(5);
    useHardware(hardwareTypes[2]);
    SettingsToFromJson json;
    // One snapshot serves both bodies, since a refused body must change nothing.
    const StoreValues before = StoreValues::read();
    for (const char *body : {R"({"ioType": 7})", R"({"ioType": 6})"}) {
        quint8 partner = 0;
        EXPECT_FALSE(json.setIoChannelFromJsonKeyVal(0, body, &partner, tempUnitTypes)) << body;
        EXPECT_EQ(StoreValues::read().differences(before), QList<quint16>()) << body;
    }
}
