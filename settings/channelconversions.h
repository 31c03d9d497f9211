// Channel value conversions: raw channel values (converter counts, or hundredths of an
// ohm for PT100 inputs) to and from engineering values in thousandths, their texts for
// the web application, and the raw thresholds the unit compares its measurements with.
// The channel-number functions read the channel's settings through the typed accessors
// (newest values); the functions taking explicit values are pure.
#ifndef TARN_STORE_CHANNELCONVERSIONS_H
#define TARN_STORE_CHANNELCONVERSIONS_H

#include <QString>
#include <stdint.h>

// The ioType values of a channel.
enum ChannelIoType {
    IOTYPE_NONE = 0,
    IOTYPE_DIGITAL_CONTACT = 1,
    IOTYPE_DIGITAL_VOLTAGE = 2,  // 5 to 24 V
    IOTYPE_ANALOG_0_10V = 3,
    IOTYPE_ANALOG_4_20MA = 4,
    IOTYPE_PT100_2WIRE = 5,
    IOTYPE_PT100_THIRD_WIRE = 6, // measures the third wire of a type-7 input
    IOTYPE_PT100_3WIRE = 7,
    IOTYPE_OPEN_COLLECTOR = 8,
    IOTYPE_RELAY = 9
};

// Display temperature unit, system key tempUnit; any other value counts as Celsius.
enum TemperatureUnit { TEMP_CELSIUS = 1, TEMP_KELVIN = 2, TEMP_FAHRENHEIT = 3 };

#define KEY_TEMP_UNIT 1007u
#define IO_CHANNEL_COUNT 8

// Offsets n of the IO_CHANNEL keys 5000 + 100*c + n.
enum IoChannelKeyOffset {
    IOCH_CH_NR = 1,
    IOCH_IO_NAME = 6,
    IOCH_IO_TYPE = 7,
    IOCH_DELTA_T = 13,
    IOCH_THRESHOLD_ACTIVE1 = 15,
    IOCH_THRESHOLD_IDLE1 = 16,
    IOCH_THRESHOLD_ACTIVE2 = 18,
    IOCH_THRESHOLD_IDLE2 = 19,
    IOCH_UNIT_MIN_SCOPE = 21,
    IOCH_UNIT_MAX_SCOPE = 22,
    IOCH_MIN_SCOPE = 23,
    IOCH_MAX_SCOPE = 24,
    IOCH_CALC_THR_ACTIVE1 = 30,
    IOCH_CALC_THR_IDLE1 = 31,
    IOCH_CALC_THR_ACTIVE2 = 32,
    IOCH_CALC_THR_IDLE2 = 33
};

// Key of offset n of channel ch (only the low 16 bits of the sum are kept).
inline uint16_t ioChannelKey(int ch, int offset)
{
    return static_cast<uint16_t>(5000 + 100 * ch + offset);
}

// Kind tests on an ioType value: analog 3 to 7, PT100 5 to 7.
bool isAnalogKind(int ioType);
bool isPt100Kind(int ioType);

// Kind tests on the stored ioType of channel ch; ch is not checked.
bool isAnalogIoType(int ch);
bool isPt100IoType(int ch);
// As above, but false without reading the store when the low 8 bits of ch exceed 7.
bool isAnalogChannel(int ch);
bool isPt100Channel(int ch);

// Callendar-Van Dusen, nominal 100 ohms. The inverse is the quadratic form for every
// resistance; above about 761.25 ohms it is not a number.
double pt100ResistanceToCelsius(double ohms);
double pt100CelsiusToResistance(double celsius);

// Temperature conversions between Celsius and a display unit (TemperatureUnit).
double celsiusToDisplayUnit(double celsius, int tempUnit);
double displayUnitToCelsius(double value, int tempUnit);

// A raw PT100 value (hundredths of an ohm) as temperature text with one decimal in the
// given unit; "-0.0" is written "0.0". The one-argument form reads tempUnit.
QString formatPt100TemperatureIn(uint16_t raw, int tempUnit);
QString formatPt100Temperature(uint16_t raw);

// A temperature text in the given unit plus an optional offset text as a raw PT100 value
// (absolute value, truncated toward zero). A text that is no (finite) number counts as 0;
// a resistance too large for an int gives INT_MAX. The two-argument form reads tempUnit.
int temperatureTextToRawIn(const QString &text, const QString &offsetText, int tempUnit);
int temperatureTextToRaw(const QString &text, const QString &offsetText);

// A decimal text (with an exponent or without) as an integer in thousandths, rounded to the
// nearest thousandth on its digits, halves away from zero ("1.0005" 1001, "-0.0005" -1). A
// text that is no number, or whose value lies outside the 32-bit range, gives 0 and *ok false.
int textToMilliValue(const QString &text, bool *ok = nullptr);

// An integer in thousandths as decimal text: one fixed decimal for ioType 5 and 7, else the
// exact value with at most three decimals and no trailing zeros ("1.5", "10", "-0.05").
QString formatMilliValue(int32_t value, int ioType);

// Linear scaling between the raw scale [minScope, maxScope] and the engineering scale
// [unitMinScope, unitMaxScope], computed in double from 64-bit differences. A scale with
// equal ends on the dividing side maps everything to the lower end of the other side
// (minScope or unitMinScope), so the result is always finite.
double unitValueToRaw(double value, int32_t unitMaxScope, int32_t unitMinScope, uint16_t maxScope,
                      uint16_t minScope);
double rawToUnitValue(double raw, int32_t unitMaxScope, int32_t unitMinScope, uint16_t maxScope,
                      uint16_t minScope);

// The engineering text of a raw value on an analog channel of the given scale, "0" style:
// three decimals at most, trailing zeros and point removed.
QString formatScaledValue(uint16_t raw, int32_t unitMinScope, int32_t unitMaxScope, uint16_t minScope,
                          uint16_t maxScope);

// A channel's raw value as engineering text: scaled value for analog channels,
// temperature for PT100 channels, unitMinScope / 1000 for any other channel.
QString formatChannelValue(uint16_t raw, int ch);

// Raw threshold of an engineering threshold on a non-PT100 analog scale, truncated toward
// zero and clamped to 0..65535 (a wrapped threshold would invert the alarm).
uint16_t thresholdToRaw(int32_t threshold, int32_t unitMinScope, int32_t unitMaxScope, uint16_t minScope,
                        uint16_t maxScope);
// Raw threshold of a PT100 threshold plus deltaT (thousandths of the display unit),
// clamped to 0..65535.
uint16_t pt100ThresholdToRaw(int32_t threshold, int32_t deltaT, int tempUnit);

// Recomputes calcThrActive1, calcThrIdle1, calcThrActive2 and calcThrIdle2 of channel ch
// from its thresholds and scale, and commits the store.
void recalcRawThresholds(int ch);

#endif
