/*
 * Checks the arithmetic between raw channel readings, engineering units and display text. The
 * first part feeds tables of values to pure conversion functions: PT100 temperature and
 * resistance, decimal text and thousandths, linear scaling, and thresholds turned into 16-bit raw
 * values. The second part writes a channel's kind, scopes and thresholds into a store image and
 * checks that the channel-level functions pick the right conversion from what is stored.
 * Engineering values are integers in thousandths, so 20500 reads as 20.5, and PT100 raw values are
 * hundredths of an ohm. Limits, equal scale ends and unreadable text get rows of their own.
 */
#include "settings/channelconversions.h"
#include "settings/typedsettings.h"

#include "tests/support/storeimage.h"

#include <climits>
#include <cmath>

namespace {

TEST(ChannelKinds, AnalogAndPt100Kinds)
{
    // The index is the kind code. Codes 5 to 7 are true in both arrays, so a PT100 kind also
    // counts as analog and code that treats the two differently has to test for PT100 first.
    const bool analog[] = {false, false, false, true, true, true, true, true, false, false};
    const bool pt100[] = {false, false, false, false, false, true, true, true, false, false};
    // The bound matches the ten entries of both arrays; raising it without extending them would
    // read past their end.
    for (int kind = 0; kind <= 9; ++kind) {
        EXPECT_EQ(isAnalogKind(kind), analog[kind]) << kind;
        EXPECT_EQ(isPt100Kind(kind), pt100[kind]) << kind;
    }
}

struct Pt100Case {
    double celsius;
    double ohms;
};

class Pt100Table : public ::testing::TestWithParam<Pt100Case> {};

TEST_P(Pt100Table, ConvertsBothWays)
{
    const Pt100Case c = GetParam();
    // The expected ohms come from the resistance polynomial: at 100 degrees, 100 * (1 + 0.39083 -
    // 0.005775) = 138.5055.
    EXPECT_NEAR(pt100CelsiusToResistance(c.celsius), c.ohms, 5e-4);
    // The quadratic inverse ignores the C term below 0 degrees.
    EXPECT_NEAR(pt100ResistanceToCelsius(c.ohms), c.celsius, c.celsius < 0 ? 0.05 : 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Callendar, Pt100Table,
                         ::testing::Values(Pt100Case{0, 100.0}, Pt100Case{100, 138.5055}, Pt100Case{-50, 80.3063},
                                           Pt100Case{20, 107.7935}, Pt100Case{200, 175.8560}));

// The quadratic peaks at about 761 ohms, so 800 ohms has no real solution and the result is NaN.
// Comparisons with NaN are false, so a caller's range check has to be written with that in mind.
TEST(Pt100, ResistanceBeyondTheQuadraticIsNotANumber)
{
    EXPECT_TRUE(std::isnan(pt100ResistanceToCelsius(800.0)));
}

// raw is a resistance in hundredths of an ohm: 10000 stands for 100.00 ohms, which is 0 degrees
// Celsius.
struct TemperatureTextCase {
    uint16_t raw;
    int unit;
    const char *text;
};

class Pt100TemperatureText : public ::testing::TestWithParam<TemperatureTextCase> {};

TEST_P(Pt100TemperatureText, FormatsInDisplayUnit)
{
    const TemperatureTextCase c = GetParam();
    EXPECT_EQ(formatPt100TemperatureIn(c.raw, c.unit), QString::fromLatin1(c.text));
}

INSTANTIATE_TEST_SUITE_P(Units, Pt100TemperatureText,
                         ::testing::Values(TemperatureTextCase{10000, TEMP_CELSIUS, "0.0"},
                                           TemperatureTextCase{10779, TEMP_CELSIUS, "20.0"},
                                           TemperatureTextCase{10779, TEMP_KELVIN, "293.1"},
                                           TemperatureTextCase{10779, TEMP_FAHRENHEIT, "68.0"},
                                           TemperatureTextCase{10779, 0, "20.0"},
                                           TemperatureTextCase{9999, TEMP_CELSIUS, "0.0"}));

// raw is a plain int here because the conversion can return more than 16 bits hold: an absurdly
// high temperature gives INT_MAX.
struct TextToRawCase {
    const char *text;
    const char *offset;
    int unit;
    int raw;
};

class Pt100TextToRaw : public ::testing::TestWithParam<TextToRawCase> {};

TEST_P(Pt100TextToRaw, ConvertsTemperatureText)
{
    const TextToRawCase c = GetParam();
    EXPECT_EQ(temperatureTextToRawIn(QString::fromLatin1(c.text), QString::fromLatin1(c.offset), c.unit), c.raw);
}

// The offset is added to the text before conversion, so 19 with offset 1 gives the same raw value
// as 20: 107.7935 ohms, cut to 10779. Text that is no number, and also the word nan, counts as 0
// degrees and gives 10000.
INSTANTIATE_TEST_SUITE_P(Units, Pt100TextToRaw,
                         ::testing::Values(TextToRawCase{"20", "", TEMP_CELSIUS, 10779},
                                           TextToRawCase{"68", "", TEMP_FAHRENHEIT, 10779},
                                           TextToRawCase{"273.15", "", TEMP_KELVIN, 10000}, TextToRawCase{"293.15", "", TEMP_KELVIN, 10779},
                                           TextToRawCase{"19", "1", TEMP_CELSIUS, 10779},
                                           TextToRawCase{"no number", "", TEMP_CELSIUS, 10000},
                                           TextToRawCase{"nan", "", TEMP_CELSIUS, 10000},
                                           TextToRawCase{"1e300", "", TEMP_CELSIUS, INT_MAX}));

// A refused text is expected to give the value 0 together with ok set to false; 0 alone is no sign
// of failure, because 0.0004 gives a valid 0.
struct MilliTextCase {
    const char *text;
    int value;
    bool ok;
};

class MilliValueText : public ::testing::TestWithParam<MilliTextCase> {};

TEST_P(MilliValueText, RoundsToNearestThousandthAndRefusesOutOfRange)
{
    const MilliTextCase c = GetParam();
    // Starting with the opposite of the expected flag makes the test fail if the function leaves
    // ok untouched.
    bool ok = !c.ok;
    EXPECT_EQ(textToMilliValue(QString::fromLatin1(c.text), &ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
}

// Halves round away from zero: -0.0015 is -1.5 thousandths and becomes -2, and 0.0025 becomes 3.
// The range check applies after rounding: 2147483.6474999 rounds down to INT_MAX and passes, while
// 2147483.6475 rounds up to one more than INT_MAX and is refused. Exponents, a leading plus, a
// bare leading or trailing point and surrounding blanks are accepted, but there must be at least
// one digit and a complete exponent.
INSTANTIATE_TEST_SUITE_P(Texts, MilliValueText,
                         ::testing::Values(MilliTextCase{"12.5", 12500, true}, MilliTextCase{"1.001", 1001, true},
                                           MilliTextCase{"-0.0015", -2, true}, MilliTextCase{"0.0004", 0, true},
                                           MilliTextCase{"2147483.647", INT_MAX, true},
                                           MilliTextCase{"-2147483.648", INT_MIN, true},
                                           MilliTextCase{"2147483.648", 0, false}, MilliTextCase{"1e300", 0, false},
                                           MilliTextCase{"nan", 0, false}, MilliTextCase{"inf", 0, false},
                                           MilliTextCase{"abc", 0, false}, MilliTextCase{"", 0, false},
                                           // Halves are rounded on the decimal text, not on the
                                           // nearest double (65.5345 is 65.534499... as a double).
                                           MilliTextCase{"65.5345", 65535, true}, MilliTextCase{"1.0005", 1001, true},
                                           MilliTextCase{"-0.0005", -1, true}, MilliTextCase{"0.0025", 3, true},
                                           MilliTextCase{"2.0004999", 2000, true}, MilliTextCase{"-1.0005", -1001, true},
                                           MilliTextCase{"5e-4", 1, true}, MilliTextCase{"100.05e-2", 1001, true},
                                           MilliTextCase{"+.5", 500, true}, MilliTextCase{" 1.0005 ", 1001, true},
                                           MilliTextCase{"-0.0004", 0, true},
                                           MilliTextCase{"2147483.6474999", INT_MAX, true},
                                           MilliTextCase{"2147483.6475", 0, false},
                                           MilliTextCase{"-2147483.6485", 0, false}, MilliTextCase{"1.", 1000, true},
                                           MilliTextCase{".", 0, false}, MilliTextCase{"1e", 0, false},
                                           MilliTextCase{"--1", 0, false}));

// value is in thousandths; ioType matters because one kind keeps a trailing zero.
struct MilliFormatCase {
    int32_t value;
    int ioType;
    const char *text;
};

class MilliValueFormat : public ::testing::TestWithParam<MilliFormatCase> {};

TEST_P(MilliValueFormat, WritesExactDecimal)
{
    const MilliFormatCase c = GetParam();
    EXPECT_EQ(formatMilliValue(c.value, c.ioType), QString::fromLatin1(c.text)) << c.value;
}

// Trailing zeros are dropped, except that kind 7 writes 20000 as 20.0 where kind 6 writes 20. For
// -50 the whole part is 0 and has no sign of its own, so the minus must be carried separately to
// get -0.05. INT_MIN has no positive counterpart in 32 bits, so negating it in int32_t would
// overflow.
INSTANTIATE_TEST_SUITE_P(
    Values, MilliValueFormat,
    ::testing::Values(MilliFormatCase{1500, 0, "1.5"}, MilliFormatCase{10000, 0, "10"}, MilliFormatCase{123, 0, "0.123"},
                      MilliFormatCase{50, 0, "0.05"}, MilliFormatCase{-50, 0, "-0.05"},
                      MilliFormatCase{-500, 0, "-0.5"}, MilliFormatCase{-1000, 0, "-1"}, MilliFormatCase{0, 0, "0"},
                      MilliFormatCase{20500, 5, "20.5"}, MilliFormatCase{20500, 6, "20.5"},
                      MilliFormatCase{20000, 6, "20"}, MilliFormatCase{20000, 7, "20.0"},
                      MilliFormatCase{INT_MIN, 0, "-2147483.648"}, MilliFormatCase{INT_MAX, 3, "2147483.647"}));

// The raw range minScope to maxScope is mapped linearly onto unitMin to unitMax; unitValue is the
// expected result in thousandths.
struct ScaleCase {
    double raw;
    int32_t unitMin, unitMax;
    uint16_t minScope, maxScope;
    double unitValue;
};

class Scaling : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(Scaling, RawToUnitIsDefinedAndFinite)
{
    const ScaleCase c = GetParam();
    // rawToUnitValue takes the maximum before the minimum in both pairs, unlike formatScaledValue
    // and thresholdToRaw below. Swapped arguments would still compile.
    const double value = rawToUnitValue(c.raw, c.unitMax, c.unitMin, c.maxScope, c.minScope);
    EXPECT_TRUE(std::isfinite(value));
    // The tolerance grows with the expected value, since the rows run from 1000 up to the ends of
    // the 32-bit range; the floor of 1.0 keeps it usable near zero.
    EXPECT_NEAR(value, c.unitValue, 1e-6 * std::max(1.0, std::fabs(c.unitValue)));
}

INSTANTIATE_TEST_SUITE_P(
    Scales, Scaling,
    ::testing::Values(ScaleCase{2500, 0, 100000, 0, 10000, 25000}, ScaleCase{0, -50000, 150000, 0, 65535, -50000},
                      ScaleCase{65535, -50000, 150000, 0, 65535, 150000},
                      // equal raw scope: the lower end of the engineering scale
                      ScaleCase{1234, 1000, 5000, 300, 300, 1000},
                      // a span that does not fit 32 bits
                      ScaleCase{65535, INT_MIN, INT_MAX, 0, 65535, static_cast<double>(INT_MAX)},
                      ScaleCase{0, INT_MIN, INT_MAX, 0, 65535, static_cast<double>(INT_MIN)}));

// 25000 is a quarter of 0 to 100000 and so maps to 2500 in 0 to 10000. With both engineering ends
// at 7 there is no slope to divide by, and the lower raw end, 100, is returned.
TEST(Scaling, UnitToRawInvertsAndIsDefinedForEqualEnds)
{
    EXPECT_DOUBLE_EQ(unitValueToRaw(25000, 100000, 0, 10000, 0), 2500);
    EXPECT_DOUBLE_EQ(unitValueToRaw(25000, 7, 7, 10000, 100), 100);
    EXPECT_DOUBLE_EQ(unitValueToRaw(INT_MAX, INT_MAX, INT_MIN, 65535, 0), 65535);
}

// text is the scaled value divided by 1000, with up to three decimals.
struct ScaledTextCase {
    uint16_t raw;
    int32_t unitMin, unitMax;
    uint16_t minScope, maxScope;
    const char *text;
};

class ScaledText : public ::testing::TestWithParam<ScaledTextCase> {};

TEST_P(ScaledText, ShowsUpToThreeDecimals)
{
    const ScaledTextCase c = GetParam();
    EXPECT_EQ(formatScaledValue(c.raw, c.unitMin, c.unitMax, c.minScope, c.maxScope), QString::fromLatin1(c.text));
}

// Raw 2501 scales to 25010 thousandths and prints as 25.01. Raw 1 on a scale of 0 to -1 gives a
// tiny negative value that must print as 0, not -0. With equal raw ends the lower engineering end
// is shown, here 2500 as 2.5.
INSTANTIATE_TEST_SUITE_P(Scales, ScaledText,
                         ::testing::Values(ScaledTextCase{2500, 0, 100000, 0, 10000, "25"},
                                           ScaledTextCase{2501, 0, 100000, 0, 10000, "25.01"},
                                           ScaledTextCase{1, 0, 1, 0, 10000, "0"},
                                           ScaledTextCase{1, 0, -1, 0, 10000, "0"},
                                           ScaledTextCase{500, 2500, 9000, 400, 400, "2.5"},
                                           ScaledTextCase{65535, INT_MIN, INT_MAX, 0, 65535, "2147483.647"}));

// threshold and the unit scopes are in thousandths; raw is the 16-bit value expected on the
// channel's raw scale.
struct ThresholdCase {
    int32_t threshold;
    int32_t unitMin, unitMax;
    uint16_t minScope, maxScope;
    uint16_t raw;
};

class RawThreshold : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(RawThreshold, TruncatesAndClamps)
{
    const ThresholdCase c = GetParam();
    EXPECT_EQ(thresholdToRaw(c.threshold, c.unitMin, c.unitMax, c.minScope, c.maxScope), c.raw);
}

// 59 on a scale of 0 to 100000 over 0 to 10000 comes to 5.9 and is cut to 5, not rounded to 6.
// Equal engineering ends give the lower raw end, 700 in the last row.
INSTANTIATE_TEST_SUITE_P(Scales, RawThreshold,
                         ::testing::Values(ThresholdCase{50000, 0, 100000, 0, 10000, 5000},
                                           ThresholdCase{50, 0, 100000, 0, 10000, 5},
                                           ThresholdCase{59, 0, 100000, 0, 10000, 5},
                                           // below the scale: clamped to 0, never wrapped to 60536
                                           ThresholdCase{-50000, 0, 100000, 0, 10000, 0},
                                           // above the scale: clamped to 65535
                                           ThresholdCase{200000, 0, 100000, 0, 60000, 65535},
                                           ThresholdCase{INT_MAX, INT_MIN, INT_MAX, 0, 65535, 65535},
                                           ThresholdCase{INT_MIN, INT_MIN, INT_MAX, 0, 65535, 0},
                                           ThresholdCase{100, 5, 5, 700, 9000, 700}));

// Threshold and delta are thousandths of a degree in the display unit and are summed before
// conversion: 19000 + 1000 is 20 degrees, hence 10779. The result is limited to 65535 because it
// has to fit a 16-bit key.
TEST(RawThreshold, Pt100ThresholdAddsDeltaTAndClamps)
{
    EXPECT_EQ(pt100ThresholdToRaw(20000, 0, TEMP_CELSIUS), 10779);
    EXPECT_EQ(pt100ThresholdToRaw(19000, 1000, TEMP_CELSIUS), 10779);
    EXPECT_EQ(pt100ThresholdToRaw(68000, 0, TEMP_FAHRENHEIT), 10779);
    EXPECT_EQ(pt100ThresholdToRaw(INT_MAX, 0, TEMP_CELSIUS), 65535);
}

// Channel values and raw thresholds read from a store.
class ChannelStore : public ::testing::Test
{
protected:
    void SetUp() override { m_image.open(QStringLiteral("channels.kls"), 5); }

    // Signed scopes are stored as unsigned 32-bit values; the cast keeps the bit pattern, so a
    // reader converting back to int32_t gets the negative number again.
    static void setScale(int ch, int ioType, int32_t unitMin, int32_t unitMax, uint16_t minScope, uint16_t maxScope)
    {
        putU8Key(ioChannelKey(ch, IOCH_IO_TYPE), static_cast<uint8_t>(ioType));
        putU32Key(ioChannelKey(ch, IOCH_UNIT_MIN_SCOPE), static_cast<uint32_t>(unitMin));
        putU32Key(ioChannelKey(ch, IOCH_UNIT_MAX_SCOPE), static_cast<uint32_t>(unitMax));
        putU16Key(ioChannelKey(ch, IOCH_MIN_SCOPE), minScope);
        putU16Key(ioChannelKey(ch, IOCH_MAX_SCOPE), maxScope);
    }

    static void setThresholds(int ch, int32_t active1, int32_t idle1, int32_t active2, int32_t idle2)
    {
        putU32Key(ioChannelKey(ch, IOCH_THRESHOLD_ACTIVE1), static_cast<uint32_t>(active1));
        putU32Key(ioChannelKey(ch, IOCH_THRESHOLD_IDLE1), static_cast<uint32_t>(idle1));
        putU32Key(ioChannelKey(ch, IOCH_THRESHOLD_ACTIVE2), static_cast<uint32_t>(active2));
        putU32Key(ioChannelKey(ch, IOCH_THRESHOLD_IDLE2), static_cast<uint32_t>(idle2));
    }

    // Returns the results in the order active1, idle1, active2, idle2, the same as the parameters
    // of setThresholds, so expected lists can be compared position by position.
    static std::vector<uint16_t> rawThresholds(int ch)
    {
        return {getUint16SettingValue(ioChannelKey(ch, IOCH_CALC_THR_ACTIVE1)),
                getUint16SettingValue(ioChannelKey(ch, IOCH_CALC_THR_IDLE1)),
                getUint16SettingValue(ioChannelKey(ch, IOCH_CALC_THR_ACTIVE2)),
                getUint16SettingValue(ioChannelKey(ch, IOCH_CALC_THR_IDLE2))};
    }

    StoreImage m_image;
};

// Kinds come from the store, and a channel number above 7 answers false for both tests. 0x108 is
// tried because cutting it to 8 bits would leave 8, which must not turn into a valid channel.
TEST_F(ChannelStore, ChannelTestsReadTheStoredKind)
{
    setScale(0, IOTYPE_ANALOG_4_20MA, 0, 100000, 0, 10000);
    setScale(1, IOTYPE_PT100_3WIRE, 0, 0, 0, 0);
    setScale(2, IOTYPE_RELAY, 0, 0, 0, 0);
    EXPECT_TRUE(isAnalogChannel(0));
    EXPECT_FALSE(isPt100Channel(0));
    EXPECT_TRUE(isAnalogChannel(1));
    EXPECT_TRUE(isPt100Channel(1));
    EXPECT_FALSE(isAnalogChannel(2));
    EXPECT_FALSE(isAnalogChannel(8));
    EXPECT_FALSE(isPt100Channel(8));
    EXPECT_FALSE(isAnalogChannel(0x108)); // low 8 bits above 7
}

// The stored kind selects the conversion. Analog channels use the linear scale; PT100 channels go
// through the temperature curve, where the scale written as zeros plays no part. A digital channel
// ignores the raw value and shows its lower engineering end, 1500 as 1.5. Channel 8 gives 0.
TEST_F(ChannelStore, FormatsChannelValuesByKind)
{
    setScale(0, IOTYPE_ANALOG_0_10V, 0, 100000, 0, 10000);
    setScale(1, IOTYPE_PT100_2WIRE, 0, 0, 0, 0);
    setScale(2, IOTYPE_DIGITAL_CONTACT, 1500, 9000, 0, 10000);
    setScale(3, IOTYPE_ANALOG_4_20MA, 0, 100000, 500, 500); // raw scope without width
    EXPECT_EQ(formatChannelValue(2500, 0), QStringLiteral("25"));
    EXPECT_EQ(formatChannelValue(2501, 0), QStringLiteral("25.01"));
    EXPECT_EQ(formatChannelValue(10779, 1), QStringLiteral("20"));
    EXPECT_EQ(formatChannelValue(12345, 2), QStringLiteral("1.5"));
    EXPECT_EQ(formatChannelValue(700, 3), QStringLiteral("0"));
    EXPECT_EQ(formatChannelValue(700, 8), QStringLiteral("0"));

    // Switching the stored unit changes the result for the same raw 10779, so the unit has to be
    // read on each call and not remembered.
    putU8Key(KEY_TEMP_UNIT, TEMP_KELVIN);
    EXPECT_EQ(formatChannelValue(10779, 1), QStringLiteral("293.1"));
    EXPECT_EQ(formatPt100Temperature(10779), QStringLiteral("293.1"));
    EXPECT_EQ(temperatureTextToRaw(QStringLiteral("273.15"), QString()), 10000);
}

// Each threshold is scaled by 10000 / 100000: 50000 gives 5000, 40000 gives 4000 and 50 gives 5.
// -10000 would give -1000 and is held at 0.
TEST_F(ChannelStore, RecalculatesRawThresholdsOfAnAnalogChannel)
{
    setScale(0, IOTYPE_ANALOG_4_20MA, 0, 100000, 0, 10000);
    setThresholds(0, 50000, 40000, 50, -10000);
    recalcRawThresholds(0);
    EXPECT_EQ(rawThresholds(0), (std::vector<uint16_t>{5000, 4000, 5, 0}));
}

// The linear scale is filled in on purpose: applied by mistake, it would turn 20000 into 2000.
// Expected instead are the curve values for 21, 20 and 1 degrees, each threshold plus the delta of
// 1, and the 16-bit limit for the huge last one.
TEST_F(ChannelStore, RecalculatesPt100ThresholdsWithDeltaT)
{
    setScale(0, IOTYPE_PT100_2WIRE, 0, 100000, 0, 10000);
    setThresholds(0, 20000, 19000, 0, 1000000000);
    putU32Key(ioChannelKey(0, IOCH_DELTA_T), 1000);
    recalcRawThresholds(0);
    const std::vector<uint16_t> raw = rawThresholds(0);
    EXPECT_EQ(raw[0], temperatureTextToRawIn(QStringLiteral("21"), QString(), TEMP_CELSIUS));
    EXPECT_EQ(raw[1], 10779);
    EXPECT_EQ(raw[2], temperatureTextToRawIn(QStringLiteral("1"), QString(), TEMP_CELSIUS));
    EXPECT_EQ(raw[3], 65535);
}

TEST_F(ChannelStore, EqualEngineeringScopesLeaveRawThresholdsZero)
{
    setScale(0, IOTYPE_ANALOG_0_10V, 0, 100000, 0, 10000);
    setThresholds(0, 50000, 50000, 50, 50);
    recalcRawThresholds(0);
    // Proves that the keys hold nonzero values first, so the zeros expected below must have been
    // written by the second recalculation.
    ASSERT_EQ(rawThresholds(0)[0], 5000);

    setScale(0, IOTYPE_ANALOG_0_10V, 7000, 7000, 0, 10000);
    recalcRawThresholds(0);
    EXPECT_EQ(rawThresholds(0), (std::vector<uint16_t>{0, 0, 0, 0}));
}

TEST_F(ChannelStore, NonAnalogChannelKeepsItsRawThresholds)
{
    setScale(0, IOTYPE_DIGITAL_CONTACT, 0, 100000, 0, 10000);
    setThresholds(0, 50000, 50000, 50, 50);
    // 77 is a marker: scaling the threshold of 50000 would have replaced it with 5000.
    putU16Key(ioChannelKey(0, IOCH_CALC_THR_ACTIVE1), 77);
    recalcRawThresholds(0);
    EXPECT_EQ(rawThresholds(0)[0], 77);
}

} // namespace
