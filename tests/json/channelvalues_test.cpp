// The values of an I/O channel as its document shows and its body sets them: thresholds and
// scales in thousandths, the raw thresholds that follow, the PT100 scale, unit and deltaT,
// the derived contact form, and the members' number forms.
#include "json/pt100delta.h"
#include "tests/json/unitgroups.h"
#include "tests/support/logcapture.h"

#include <cmath>

using namespace jsontest;

namespace {

// Writes JSON bodies into one channel through put(), then checks the result from two sides: the
// stored numbers by key and the texts that document() shows. Each test starts from a freshly
// opened unit with a known hardware type, temperature unit and set of readings, because kind,
// hardware and reading all change how the same text is converted. Most tests work on channel 1 or
// 2, and steps within a test build on the kind that an earlier body left there.
class ChannelValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unit.open(5);
        useHardware(hardwareTypes[0]);
        // Raw PT100 values and the unit symbol depend on this setting, so it is fixed to 1,
        // degrees Celsius, before a test converts anything.
        ASSERT_TRUE(setUint8Setting(KEY_TEMP_UNIT, 1, 3, true));
        storeReadings();
        storeAlarmToServer();
    }

    // Returns whether the reader accepted the body. The partner number it reports is dropped here;
    // the refusal tests look at it.
    bool put(int channel, const QByteArray &body)
    {
        quint8 partner = 0;
        return json.setIoChannelFromJsonKeyVal(channel, body, &partner, tempUnitTypes);
    }
    bool put(int channel, const QJsonObject &body) { return put(channel, QJsonDocument(body).toJson()); }
    QJsonObject document(int channel) { return objectOf(json.setIoChannelToJsonKeyVal(channel, tempUnitTypes)); }
    // Sets the present measurement of a channel, at key 1004 + 100 * channel, so channel 1 has
    // 1104. DeltaT tests need it because a PT100 difference is converted at the present
    // temperature.
    void setReading(int channel, quint16 raw)
    {
        ASSERT_TRUE(rtsetSetUint16Setting(static_cast<quint16>(1004 + 100 * channel), raw, 65535, true));
    }

    UnitStore unit;
    SettingsToFromJson json;
};

// The raw reading of a temperature in degrees Celsius.
quint16 rawOf(double celsius)
{
    // Readings are hundredths of an ohm and the cast cuts off the rest: 0 degrees is 100 ohm and
    // gives 10000, 20 degrees is about 107.79 ohm and gives 10779.
    return static_cast<quint16>(pt100CelsiusToResistance(celsius) * 100);
}

} // namespace

// Sends one text to all six scaled members and checks the stored thousandths, then the shown text.
// The store holds no text, so the shown form is made anew from number and kind: 20000 reads "20"
// for kind 3 but "20.0" for the PT100 kind 5.
TEST_F(ChannelValuesTest, ThresholdsInThousandthsShowInTheFormOfTheChannelsKind)
{
    struct Case {
        int kind;
        const char *sent;
        qint32 stored;
        const char *shown;
    };
    // The last rows mark the edges: the largest and smallest qint32 still pass, and "0.0004" is
    // less than half a thousandth and becomes 0. The smallest value is written as -2147483647 - 1
    // because 2147483648 alone does not fit an int.
    const Case cases[] = {
        {3, "21.5", 21500, "21.5"}, {5, "21.5", 21500, "21.5"},    {3, "20", 20000, "20"},
        {5, "20", 20000, "20.0"},   {4, "0.25", 250, "0.25"},      {8, "-0.5", -500, "-0.5"},
        {1, "0.05", 50, "0.05"},    {2, "-0.005", -5, "-0.005"},   {9, "2147483.647", 2147483647, "2147483.647"},
        {4, "-2147483.648", -2147483647 - 1, "-2147483.648"},     {3, "0.0004", 0, "0"},
    };
    // Every kind as the channel holds it, whether its hardware offers it or not: a body may
    // send only the kinds it offers.
    for (const Case &c : cases) {
        // The kind goes straight into the store and the body carries no ioType, so the reader has
        // to take the kind from the store.
        ASSERT_TRUE(setUint8Setting(channelKey(1, 7), static_cast<quint8>(c.kind), 9, true));
        QJsonObject body;
        for (const char *member : {"thresholdActive1", "thresholdIdle1", "thresholdActive2", "thresholdIdle2", "unitMinScope", "unitMaxScope"})
            body.insert(QLatin1String(member), QLatin1String(c.sent));
        ASSERT_TRUE(put(1, body)) << c.sent;
        const QJsonObject shown = document(1);
        // The member name is looked up from the key of each offset, so this list need not follow
        // the order of the names above.
        for (int offset : {15, 16, 18, 19, 21, 22}) {
            EXPECT_EQ(getInt32SettingValue(channelKey(1, offset)), c.stored) << c.sent << " " << offset;
            const QString member = memberName(*altSettingsGetEntry(channelKey(1, offset)));
            EXPECT_EQ(shown.value(member).toString(), QLatin1String(c.shown)) << c.sent << " " << offset;
            // Ties the literal text of the table to formatMilliValue, so that the document and the
            // formatter cannot drift apart unnoticed.
            EXPECT_EQ(shown.value(member).toString(), formatMilliValue(c.stored, c.kind)) << c.sent;
        }
    }
}

// Checks that the raw scale and raw thresholds are computed anew when a body changes the scale.
// Every case sends the kind, the whole scale and both thresholds, so nothing left by the case
// before it enters the result.
TEST_F(ChannelValuesTest, RawThresholdsFollowTheScale)
{
    useHardware(hardwareTypes[1]);  // analogue inputs on channel 2
    struct Case {
        int kind;
        const char *unitMin;
        const char *unitMax;
        const char *rawMin;
        const char *rawMax;
        const char *active;
        const char *idle;
    };
    // Row three runs backwards, with the raw minimum above the maximum, so its idle value 1000
    // lands on raw 0. In the clamped row 20 is twice the upper end 10 and would give 131070, more
    // than 16 bits hold; it ends at 65535, and -5 ends at 0.
    const Case cases[] = {
        {3, "0", "100", "0", "10", "50", "45"},          {4, "-20", "80", "4", "20", "21.5", "-0.5"},
        {3, "0", "1000", "65.535", "0", "250", "1000"},  {4, "5", "5", "0", "10", "3", "4"},  // no scale: 0
        {3, "0", "10", "0", "65.535", "20", "-5"},      // beyond the scale: clamped
        {5, "0", "100", "0", "10", "21.5", "20"},        {5, "-50", "150", "0", "10", "-10", "120.5"},
    };
    for (const Case &c : cases) {
        const QJsonObject body{{QStringLiteral("ioType"), c.kind},
                               {QStringLiteral("unitMinScope"), QLatin1String(c.unitMin)},
                               {QStringLiteral("unitMaxScope"), QLatin1String(c.unitMax)},
                               {QStringLiteral("minScope"), QLatin1String(c.rawMin)},
                               {QStringLiteral("maxScope"), QLatin1String(c.rawMax)},
                               {QStringLiteral("thresholdActive1"), QLatin1String(c.active)},
                               {QStringLiteral("thresholdIdle1"), QLatin1String(c.idle)},
                               {QStringLiteral("deltaT"), QStringLiteral("0")}};
        ASSERT_TRUE(put(2, body)) << c.active;
        const qint32 unitMin = textToMilliValue(QLatin1String(c.unitMin));
        const qint32 unitMax = textToMilliValue(QLatin1String(c.unitMax));
        const bool pt100 = isPt100Kind(c.kind);
        // The same text means different raw numbers: for a PT100 kind "0" is a temperature and
        // becomes hundredths of an ohm, for the others it is plain thousandths, so "10" becomes
        // 10000.
        const int rawMin = pt100 ? temperatureTextToRaw(QLatin1String(c.rawMin), QString()) : textToMilliValue(QLatin1String(c.rawMin));
        const int rawMax = pt100 ? temperatureTextToRaw(QLatin1String(c.rawMax), QString()) : textToMilliValue(QLatin1String(c.rawMax));
        EXPECT_EQ(getUint16SettingValue(channelKey(2, 23)), rawMin) << c.rawMin;
        EXPECT_EQ(getUint16SettingValue(channelKey(2, 24)), rawMax) << c.rawMax;
        // Offsets 30 and 31 hold the raw forms of thresholdActive1 and thresholdIdle1.
        for (const auto &threshold : {std::make_pair(c.active, 30), std::make_pair(c.idle, 31)}) {
            const qint32 value = textToMilliValue(QLatin1String(threshold.first));
            // Equal scale ends are tested first, since a span of zero leaves nothing to divide by.
            // A PT100 threshold is converted from its temperature alone, without the unit scale;
            // the 0 passed here goes with the deltaT of "0" in the body.
            const quint16 expected = unitMin == unitMax ? 0
                                     : pt100 ? pt100ThresholdToRaw(value, 0, TEMP_CELSIUS)
                                             : thresholdToRaw(value, unitMin, unitMax, rawMin, rawMax);
            EXPECT_EQ(getUint16SettingValue(channelKey(2, threshold.second)), expected) << threshold.first;
        }
    }
    // The raw thresholds of the example scale in numbers.
    ASSERT_TRUE(put(2, R"({"ioType": 3, "unitMinScope": "0", "unitMaxScope": "100", "minScope": "0",
                         "maxScope": "10", "thresholdActive1": "50", "thresholdIdle1": "45"})"));
    // These literal numbers do not lean on thresholdToRaw, so they would show an error in that
    // function too. Half of 0 to 100 on a raw scale of 0 to 10000 is 5000, and 45 hundredths of it
    // is 4500.
    EXPECT_EQ(getUint16SettingValue(channelKey(2, 30)), 5000);
    EXPECT_EQ(getUint16SettingValue(channelKey(2, 31)), 4500);
}

// The scale ends are temperatures in the unit's temperature unit, stored as the resistance they
// stand for. The same "0" therefore gives another raw value under K than under degrees Celsius,
// while the document shows "0.0" for each.
TEST_F(ChannelValuesTest, APt100ScaleIsTheResistanceOfZeroToTenDegrees)
{
    struct Case {
        int tempUnit;
        const char *symbol;
    };
    const Case cases[] = {{1, "\u00b0C"}, {2, "K"}, {3, "\u00b0F"}, {4, ""}};
    for (const Case &c : cases) {
        // The table goes up to 4, one above the limit of 3 that SetUp passes for this key, so 255
        // is passed here. Value 4 has an empty symbol.
        ASSERT_TRUE(setUint8Setting(KEY_TEMP_UNIT, c.tempUnit, 255, true));
        // The unit the document shows comes back with the body (the earlier kind's, or the symbol).
        QJsonObject body{{QStringLiteral("ioType"), 5}, {QStringLiteral("minScope"), QStringLiteral("0")},
                         {QStringLiteral("maxScope"), QStringLiteral("10")}};
        // Must be read after the temperature unit has changed and before the body is sent. From
        // the second round on the channel is already a PT100 one and takes only the symbol it
        // shows now.
        body.insert(QStringLiteral("unit"), document(1).value(QStringLiteral("unit")));
        ASSERT_TRUE(put(1, body)) << c.tempUnit;
        EXPECT_EQ(getUint16SettingValue(channelKey(1, 23)), temperatureTextToRawIn(QStringLiteral("0"), QString(), c.tempUnit));
        EXPECT_EQ(getUint16SettingValue(channelKey(1, 24)), temperatureTextToRawIn(QStringLiteral("10"), QString(), c.tempUnit));
        // Whatever unit came with the body, the stored one is the symbol of the temperature unit.
        EXPECT_EQ(getQStringSettingValue(channelKey(1, 20)), QString::fromUtf8(c.symbol));
        const QJsonObject shown = document(1);
        // One decimal survives the way through the raw value: a raw step of 0.01 ohm is only about
        // 0.03 degrees Celsius.
        EXPECT_EQ(shown.value(QStringLiteral("minScope")).toString(), QStringLiteral("0.0"));
        EXPECT_EQ(shown.value(QStringLiteral("maxScope")).toString(), QStringLiteral("10.0"));
        EXPECT_EQ(shown.value(QStringLiteral("unit")).toString(), QString::fromUtf8(c.symbol));
    }
    // The loop ends with unit 4, and temperatureTextToRaw has no unit argument, so degrees Celsius
    // must be set again before the fixed numbers are checked.
    ASSERT_TRUE(setUint8Setting(KEY_TEMP_UNIT, 1, 3, true));
    EXPECT_EQ(temperatureTextToRaw(QStringLiteral("0"), QString()), 10000);
    // Carries no ioType: the channel is still the PT100 one that the loop made.
    ASSERT_TRUE(put(1, R"({"minScope": "0", "maxScope": "10"})"));
    EXPECT_EQ(getUint16SettingValue(channelKey(1, 23)), 10000);
    // The cast cuts off as the conversion does: 10 degrees is about 103.903 ohm and gives 10390.
    EXPECT_EQ(getUint16SettingValue(channelKey(1, 24)), static_cast<int>(pt100CelsiusToResistance(10) * 100));
}

// A PT100 channel measures in the symbol of the unit's temperature unit: a body gives it
// that symbol (what the document shows), or, where it makes the channel one, the unit that
// the document showed for the kind before; any other is refused and changes nothing.
TEST_F(ChannelValuesTest, APt100ChannelTakesOnlyTheSymbolItShowsAsItsUnit)
{
    ASSERT_TRUE(put(1, R"({"ioType": 1, "unit": "V"})"));
    // The state to compare with. An empty list of differences after a refused body means that no
    // part of it was stored.
    const StoreValues asContact = StoreValues::read();
    // Neither text is the "V" shown for the contact or the symbol of the new kind, so the change
    // of kind is refused together with the unit.
    for (const char *body : {R"({"ioType": 5, "unit": "xyz"})", R"({"ioType": 5, "unit": ""})"}) {
        EXPECT_FALSE(put(1, body)) << body;
        EXPECT_EQ(StoreValues::read().differences(asContact), QList<quint16>()) << body;
    }
    // "V" is accepted only as the unit shown before the change. It is not kept: the symbol takes
    // its place in the store.
    ASSERT_TRUE(put(1, R"({"ioType": 5, "unit": "V"})"));
    EXPECT_EQ(getQStringSettingValue(channelKey(1, 20)), QStringLiteral("\u00b0C"));
    ASSERT_EQ(document(1).value(QStringLiteral("unit")).toString(), QStringLiteral("\u00b0C"));

    const StoreValues asPt100 = StoreValues::read();
    // "V" is refused now, since the channel is a PT100 one already, and naming ioType 5 again does
    // not count as a change of kind. The escapes stand in raw strings, so it is the JSON parser
    // that decodes them and not the compiler.
    for (const char *body : {R"({"unit": "xyz"})", R"({"unit": "V"})", R"({"unit": "\u00b0F"})", R"({"unit": ""})",
                             R"({"ioType": 5, "unit": "K"})"}) {
        EXPECT_FALSE(put(1, body)) << body;
        EXPECT_EQ(StoreValues::read().differences(asPt100), QList<quint16>()) << body;
    }
    // An accepted unit does not keep the other members of the body from being stored.
    EXPECT_TRUE(put(1, R"({"unit": "\u00b0C", "ioName": "Kessel"})"));
    EXPECT_EQ(getQStringSettingValue(channelKey(1, 6)), QStringLiteral("Kessel"));
    EXPECT_EQ(getQStringSettingValue(channelKey(1, 20)), QStringLiteral("\u00b0C"));
    // Another kind takes the unit as sent.
    EXPECT_TRUE(put(1, R"({"ioType": 1, "unit": "xyz"})"));
    EXPECT_EQ(getQStringSettingValue(channelKey(1, 20)), QStringLiteral("xyz"));
}

// For a PT100 channel deltaT is a difference in degrees, but the store holds the matching
// difference in resistance. Both directions use the present reading, because an ohm is worth a
// different number of degrees at each temperature.
TEST_F(ChannelValuesTest, DeltaTIsATemperatureDifferenceAtThePresentReading)
{
    setReading(1, rawOf(20));
    ASSERT_TRUE(put(1, R"({"ioType": 5, "deltaT": "1"})"));
    // From 20 to 21 degrees the resistance grows by about 0.3885 ohm, which is 388 in thousandths.
    EXPECT_EQ(getInt32SettingValue(channelKey(1, 13)), 388);
    EXPECT_EQ(document(1).value(QStringLiteral("deltaT")).toString(), QStringLiteral("1.0"));
    // Sent back as shown, a difference is stored as it was, also far below 0 degrees.
    for (double celsius : {20.0, -100.0, -200.0, 0.0, 400.0}) {
        // The reading must be set before the body is sent, since the same text gives another
        // stored number at each reading.
        setReading(1, rawOf(celsius));
        for (const char *delta : {"0", "2.5", "-1.5", "0.1", "-30.0"}) {
            ASSERT_TRUE(put(1, QJsonObject{{QStringLiteral("deltaT"), QLatin1String(delta)}})) << celsius << " " << delta;
            const qint32 stored = getInt32SettingValue(channelKey(1, 13));
            const QString shown = document(1).value(QStringLiteral("deltaT")).toString();
            // Compared as numbers, since "0" comes back as "0.0".
            EXPECT_EQ(shown.toDouble(), QString::fromLatin1(delta).toDouble()) << celsius << " " << delta;
            ASSERT_TRUE(put(1, QJsonObject{{QStringLiteral("deltaT"), shown}}));
            // Sending the shown text back must hit the same number. Otherwise a client that saves
            // an unchanged document would shift the value a little each time.
            EXPECT_EQ(getInt32SettingValue(channelKey(1, 13)), stored) << celsius << " " << delta;
        }
    }
}

// The counterpart to the PT100 case: for kind 3 the reading plays no part, and "1.5" is stored as
// 1500.
TEST_F(ChannelValuesTest, DeltaTOfAChannelThatMeasuresNoTemperatureIsInThousandths)
{
    useHardware(hardwareTypes[1]);  // analogue inputs on channel 1
    ASSERT_TRUE(put(1, R"({"ioType": 3, "deltaT": "1.5"})"));
    EXPECT_EQ(getInt32SettingValue(channelKey(1, 13)), 1500);
    EXPECT_EQ(document(1).value(QStringLiteral("deltaT")).toString(), QStringLiteral("1.5"));
}

// Covers all channels, 0 to 7, with a chNr that agrees with the channel argument. A body without
// deltaT is accepted and changes nothing, so a missing member is not taken as zero.
TEST_F(ChannelValuesTest, TheDeltaTRouteStoresThousandthsOnTheChannel)
{
    for (int c = 0; c < 8; ++c) {
        EXPECT_TRUE(json.setDeltaTFromJsonKeyVal(c, QStringLiteral(R"({"chNr": %1, "deltaT": "1.5"})").arg(c).toUtf8()));
        EXPECT_EQ(getInt32SettingValue(channelKey(c, 13)), 1500) << c;
    }
    const StoreValues before = StoreValues::read();
    EXPECT_TRUE(json.setDeltaTFromJsonKeyVal(3, R"({"chNr": 3})"));
    EXPECT_EQ(StoreValues::read().differences(before), QList<quint16>());
}

// The value at offset 2 is derived: 1 when the kind is 2 and puls is 1, otherwise 0. A member
// missing from the body is taken from the store, so stored kind 2 with the body "puls": 1 gives 1,
// and stored kind 3 gives 0.
TEST_F(ChannelValuesTest, TheContactFormFollowsPulsesOfAVoltageInput)
{
    useHardware(hardwareTypes[1]);  // analogue inputs on channel 1
    struct Case {
        quint8 storedKind;
        quint8 storedPuls;
        const char *body;
        // -1 stands for "not touched" and is never a stored value.
        int acdc;
    };
    const Case cases[] = {
        {1, 0, R"({"puls": 1, "ioType": 2})", 1}, {1, 0, R"({"puls": 1, "ioType": 3})", 0},
        {2, 0, R"({"puls": 1})", 1},              {3, 0, R"({"puls": 1})", 0},
        {1, 1, R"({"ioType": 2})", 1},            {2, 1, R"({"ioType": 2, "puls": 0})", 0},
        {2, 1, R"({"nonc": 1})", -1},  // neither kind nor pulses: acdc as it was
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(setUint8Setting(channelKey(1, 7), c.storedKind, 9, false));
        ASSERT_TRUE(setUint8Setting(channelKey(1, 4), c.storedPuls, 1, false));
        // 7 is a value the derivation does not give, so it shows whether the reader wrote the
        // field or left it alone.
        ASSERT_TRUE(setUint8Setting(channelKey(1, 2), 7, 255, true));
        ASSERT_TRUE(put(1, c.body)) << c.body;
        EXPECT_EQ(getUint8SettingValue(channelKey(1, 2)), c.acdc < 0 ? 7 : c.acdc) << c.body;
    }
}

// Sends values up to the ends of their ranges, such as delay 3600 and logtime 65000; the refusal
// tests take the next number. "65.535" is the largest scale end, as 65535 thousandths fill 16
// bits.
TEST_F(ChannelValuesTest, SwitchesAndNumbersInTheirRanges)
{
    struct Case {
        const char *body;
        int offset;
        quint32 stored;
    };
    const Case cases[] = {
        {R"({"nonc": 1})", 3, 1},          {R"({"nonc": 0})", 3, 0},            {R"({"reportRecover": 1})", 8, 1},
        {R"({"alarmToServer": 1})", 12, 1}, {R"({"callList": 3})", 5, 3},        {R"({"delay": 3600})", 25, 3600},
        {R"({"logtime": 65000})", 26, 65000}, {R"({"pulseTime": 255})", 27, 255}, {R"({"pulseCntMode": 3})", 28, 3},
        {R"({"minScope": "65.535"})", 23, 65535}, {R"({"maxScope": "0"})", 24, 0},
        {R"({"ioName": "\u00c4u\u00dferer Eingang"})", 6, 0},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(put(1, QByteArray(c.body))) << c.body;
        // Offset 6 is the name, a text, so the 0 in its row is not compared; the name is checked
        // after the loop.
        if (c.offset != 6) {
            EXPECT_EQ(storedNumber(channelKey(1, c.offset)), c.stored) << c.body;
        }
    }
    EXPECT_EQ(getQStringSettingValue(channelKey(1, 6)), QStringLiteral("\u00c4u\u00dferer Eingang"));
}

// The stored number at offset 1 can disagree with the channel it belongs to. A body that names the
// right channel overwrites it.
TEST_F(ChannelValuesTest, AStoredChannelNumberIsPutRight)
{
    ASSERT_TRUE(setUint8Setting(channelKey(3, 1), 9, 255, true));
    ASSERT_TRUE(put(3, R"({"chNr": 3})"));
    EXPECT_EQ(getUint8SettingValue(channelKey(3, 1)), 3);
}

// Uses no fixture because the store must hold nothing. A single channel then gives an empty object
// and a critical log line, while the list of names keeps its member with an empty array.
TEST(ChannelDocuments, AChannelThatCannotBeReadEndsItsDocument)
{
    UnitStore unit;
    unit.openEmpty(5, QStringLiteral("empty.kls"));
    SettingsToFromJson json;
    tarntest::LogCapture log;
    EXPECT_TRUE(objectOf(json.setIoChannelToJsonKeyVal(0, tempUnitTypes)).isEmpty());
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("setIoChannelToJsonKeyVal invalid result")));
    EXPECT_EQ(objectOf(json.setIoNamesToJsonKeyVal()), QJsonObject({{QStringLiteral("ioNames"), QJsonArray()}}));
}

TEST(ChannelDocuments, AChannelNumberOutsideZeroToSevenGivesAnEmptyDocument)
{
    UnitStore unit;
    unit.open(5);
    SettingsToFromJson json;
    // 256 would turn into channel 0 if it were cut to 8 bits, so the whole number has to be
    // checked.
    for (int channel : {-1, 8, 255, 256}) {
        // A new capture for each number, so the message of one round cannot satisfy the check of
        // the next.
        tarntest::LogCapture log;
        EXPECT_TRUE(objectOf(json.setIoChannelToJsonKeyVal(channel, tempUnitTypes)).isEmpty()) << channel;
        EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("setIoChannelToJsonKeyVal"))) << channel;
    }
}

// Stores a difference and turns it back at the same reading, over readings far apart and
// differences of both signs.
TEST(Pt100Delta, TheShownDifferenceIsTheInverseOfTheStoredOne)
{
    for (double reading : {-412.0, -246.8, -100.0, 0.0, 20.0, 293.2, 1500.0, 2000.0}) {
        for (double delta : {-10.0, -1.5, -0.1, 0.1, 1.0, 2.5, 10.0}) {
            qint32 stored = 0;
            // A refusal is allowed only where reading plus difference passes pt100DeltaHighest;
            // those pairs have no inverse to compare and are skipped.
            ASSERT_TRUE(pt100DeltaToStored(reading, delta, stored) || reading + delta > pt100DeltaHighest);
            if (reading + delta > pt100DeltaHighest)
                continue;
            // The stored number is whole, so a little is lost. At a reading of 20 one degree is
            // about 388 steps, a step of roughly 0.003 degrees, well inside the tolerance.
            EXPECT_NEAR(pt100StoredToDelta(reading, stored), delta, 0.01) << reading << " " << delta;
        }
        // Exact on purpose: no stored difference must give precisely zero, without a rounding
        // remainder.
        EXPECT_EQ(pt100StoredToDelta(reading, 0), 0.0);
    }
    qint32 stored = 0;
    // Input that is no number, or far out of range on either side, is refused instead of being
    // forced into the qint32.
    EXPECT_FALSE(pt100DeltaToStored(20, std::nan(""), stored));
    EXPECT_FALSE(pt100DeltaToStored(20, 1e300, stored));
    EXPECT_FALSE(pt100DeltaToStored(20, -1e6, stored));
    // The largest stored number would lead far beyond the scale; the result stops where reading
    // plus difference equals pt100DeltaHighest.
    EXPECT_EQ(pt100StoredToDelta(20, 2147483647), pt100DeltaHighest - 20);
}
