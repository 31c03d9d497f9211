/*
 * Converts raw channel values to and from engineering values and their texts, and derives the raw
 * alarm thresholds of a channel from its settings. Two kinds of conversion meet here: a straight
 * line between two scales for ordinary analog inputs, and the resistance curve of a PT100 sensor
 * for temperatures. The arithmetic sits in functions that take scales and units as arguments,
 * while thin wrappers read those from the settings store by channel number and pass them on.
 * Engineering values travel as integers in thousandths, PT100 raw values as hundredths of an ohm.
 * recalcRawThresholds joins both conversions and is the one function here that writes settings.
 */
#include "settings/channelconversions.h"

#include "store/dbstore.h"
#include "settings/typedsettings.h"

#include <QRegularExpression>

#include <climits>
#include <cmath>

namespace {

// Callendar-Van Dusen constants; the inverse uses A^2, 4B and 2B in their stored form.
const double kPt100A = 3.9083e-3;
const double kPt100B = -5.775e-7;
const double kPt100C = -4.183e-12;
// This and the next two constants are derived from A and B above, so a change to either must be
// carried into them, or the two PT100 directions stop matching.
const double kPt100ASquared = 1.527480889e-5;
const double kPt100FourB = -2.31e-6;
const double kPt100TwoB = -1.155e-6;

const uint16_t kRawMax = 65535;

uint8_t storedIoType(int ch)
{
    return getUint8SettingValue(ioChannelKey(ch, IOCH_IO_TYPE));
}

int storedTempUnit()
{
    return getUint8SettingValue(KEY_TEMP_UNIT);
}

// A number text; not-a-number and infinities count as no number.
double finiteNumberOrZero(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// Both limits are tested before the cast, because converting a double outside the target range to
// an integer is undefined in C++. A fraction is cut off, not rounded.
uint16_t clampRaw(double raw)
{
    if (!(raw > 0.0)) // also catches NaN
        return 0;
    if (raw >= kRawMax)
        return kRawMax;
    return static_cast<uint16_t>(raw);
}

// Strips trailing zeros and then trailing points from a text holding a point.
QString stripFraction(QString text)
{
    // Without this guard a whole number such as "100" would lose its zeros and become "1". With a
    // point, "10.000" becomes "10." and then "10", and "-0.000" ends as "-0", which the last test
    // turns into "0".
    if (text.contains(QLatin1Char('.'))) {
        static const QRegularExpression trailingZeros(QStringLiteral("0+$"));
        static const QRegularExpression trailingPoints(QStringLiteral("\\.+$"));
        text.remove(trailingZeros);
        text.remove(trailingPoints);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

} // namespace

// The PT100 kinds lie inside this range, so code that treats them differently has to test
// isPt100Kind first.
bool isAnalogKind(int ioType)
{
    return ioType >= IOTYPE_ANALOG_0_10V && ioType <= IOTYPE_PT100_3WIRE;
}

bool isPt100Kind(int ioType)
{
    return ioType >= IOTYPE_PT100_2WIRE && ioType <= IOTYPE_PT100_3WIRE;
}

bool isAnalogIoType(int ch)
{
    return isAnalogKind(storedIoType(ch));
}

bool isPt100IoType(int ch)
{
    return isPt100Kind(storedIoType(ch));
}

bool isAnalogChannel(int ch)
{
    // A negative number such as -1 is refused here too, since its low byte is 255.
    if ((ch & 0xFF) > 7)
        return false;
    return isAnalogIoType(ch);
}

bool isPt100Channel(int ch)
{
    if ((ch & 0xFF) > 7)
        return false;
    return isPt100IoType(ch);
}

double pt100ResistanceToCelsius(double ohms)
{
    // Solves the quadratic R = 100(1 + At + Bt^2) for t. For 138.51 ohms the root is about
    // 0.0037928, which gives about 100.0 degrees.
    const double radicand = kPt100ASquared - (1.0 - ohms / 100.0) * kPt100FourB;
    return (std::sqrt(radicand) - kPt100A) / kPt100TwoB;
}

double pt100CelsiusToResistance(double celsius)
{
    double r = 100.0 * (1.0 + kPt100A * celsius + kPt100B * celsius * celsius);
    // The cubic term applies below zero only and vanishes at 0, so the curve has no step there.
    // The inverse leaves it out, so a round trip is not exact for negative temperatures: -100
    // degrees gives about 60.26 ohms, which reads back as about -100.2.
    if (celsius < 0.0)
        r += 100.0 * kPt100C * (celsius - 100.0) * celsius * celsius * celsius;
    return r;
}

double celsiusToDisplayUnit(double celsius, int tempUnit)
{
    switch (tempUnit) {
    case TEMP_KELVIN:
        return celsius + 273.15;
    case TEMP_FAHRENHEIT:
        return (celsius * 9.0 + 160.0) / 5.0;
    default:
        return celsius;
    }
}

double displayUnitToCelsius(double value, int tempUnit)
{
    switch (tempUnit) {
    case TEMP_KELVIN:
        return value - 273.15;
    case TEMP_FAHRENHEIT:
        return (value * 5.0 - 160.0) / 9.0;
    default:
        return value;
    }
}

QString formatPt100TemperatureIn(uint16_t raw, int tempUnit)
{
    // The largest raw value, 65535, is 655.35 ohms, which stays below the point where the inverse
    // has no real root.
    const double celsius = pt100ResistanceToCelsius(raw / 100.0);
    QString text = QString::number(celsiusToDisplayUnit(celsius, tempUnit), 'f', 1);
    if (text == QLatin1String("-0.0"))
        text = QStringLiteral("0.0");
    return text;
}

QString formatPt100Temperature(uint16_t raw)
{
    return formatPt100TemperatureIn(raw, storedTempUnit());
}

int temperatureTextToRawIn(const QString &text, const QString &offsetText, int tempUnit)
{
    // The offset is added in the display unit, before the conversion to Celsius. Converted on its
    // own it would pick up the zero shift of Kelvin or Fahrenheit. In Celsius, "100" with offset
    // "0.5" gives about 138.695 ohms and so 13869.
    double value = finiteNumberOrZero(text);
    if (!offsetText.isEmpty())
        value += finiteNumberOrZero(offsetText);
    const double ohms = pt100CelsiusToResistance(displayUnitToCelsius(value, tempUnit));
    const double raw = std::fabs(std::trunc(ohms * 100.0));
    // A resistance beyond the int range is refused as the largest value, never converted.
    if (!(raw < static_cast<double>(INT_MAX)))
        return INT_MAX;
    return static_cast<int>(raw);
}

int temperatureTextToRaw(const QString &text, const QString &offsetText)
{
    return temperatureTextToRawIn(text, offsetText, storedTempUnit());
}

int textToMilliValue(const QString &text, bool *ok)
{
    // Rounded on the decimal text: a double may hold a half just below it ("65.5345" is
    // 65.53449... as a double).
    static const QRegularExpression decimal(
        QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?(?:[eE]([+-]?[0-9]+))?$"));
    // Every part of the pattern is optional, so an empty text, "-" or "." matches as well; the
    // check for at least one digit refuses those.
    const QRegularExpressionMatch parts = decimal.match(text.trimmed());
    const QString whole = parts.captured(2);
    const QString fraction = parts.captured(3);
    bool fits = parts.hasMatch() && !(whole + fraction).isEmpty();
    qint64 milli = 0;
    if (fits) {
        // The digits as one integer; the point then stands `shift` places from their end,
        // counted in thousandths (negative: digits to drop).
        QString digits = whole + fraction;
        // Leading zeros must go before the digits are counted, or a long run of them would make a
        // small number look out of range.
        while (digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        // An exponent beyond a million takes any digits out of range or to 0 alike.
        const QString exponentText = parts.captured(4);
        bool exponentRead = true;
        qint64 exponent = exponentText.isEmpty() ? 0 : exponentText.toLongLong(&exponentRead);
        if (!exponentRead)
            exponent = exponentText.startsWith(QLatin1Char('-')) ? -1000000 : 1000000;
        exponent = qBound<qint64>(-1000000, exponent, 1000000);
        // For "65.5345" the digits are 655345, shift is -1 and kept is 5: 65534 is kept, the
        // dropped 5 rounds it up, and the result is 65535. For "1.5" shift is 2, so two zeros are
        // appended, giving 1500.
        const qint64 shift = exponent + 3 - fraction.size();
        const qint64 kept = digits.size() + shift;  // digits before the point, in thousandths
        // With kept below 0 the value is less than a tenth of a thousandth and cannot round up.
        // With kept equal to 0 the first digit still decides, so "0.0005" gives 1.
        if (digits.isEmpty() || kept < 0) {
            milli = 0;
        } else if (kept > 10) {
            // The 32-bit limits have ten digits, so more cannot fit. Refusing them here also keeps
            // the zero padding short and the 64-bit parse below free of overflow.
            fits = false;
        } else {
            const QString keptDigits = (digits + QString(int(qMax<qint64>(0, shift)), QLatin1Char('0'))).left(int(kept));
            milli = keptDigits.isEmpty() ? 0 : keptDigits.toLongLong();
            if (kept < digits.size() && digits.at(int(kept)) >= QLatin1Char('5'))
                ++milli;  // a half or more: away from zero
        }
        // The sign comes after rounding, which makes halves go away from zero on both sides, and
        // before the range check, so that "-2147483.648" is accepted while the same positive
        // number is refused.
        if (parts.captured(1) == QLatin1String("-"))
            milli = -milli;
        fits = fits && milli >= INT32_MIN && milli <= INT32_MAX;
    }
    if (ok)
        *ok = fits;
    return fits ? static_cast<int>(milli) : 0;
}

QString formatMilliValue(int32_t value, int ioType)
{
    if (ioType == IOTYPE_PT100_2WIRE || ioType == IOTYPE_PT100_3WIRE)
        return QString::number(value / 1000.0, 'f', 1);

    // Widened before negating, because the negative of the smallest 32-bit value does not fit in
    // 32 bits. The sign is put back at the end, since the whole part of a value like -50 is 0 and
    // would lose it: "0", then "05", then "-0.05".
    const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    QString text = QString::number(magnitude / 1000);
    QString fraction = QStringLiteral("%1").arg(static_cast<int>(magnitude % 1000), 3, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    if (value < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

namespace {

// The straight line through (fromMin, toMin) and (fromMax, toMax), worked out in 64 bits so
// no span overflows; a zero-width source range maps everything onto toMin.
double mapLinear(double x, int64_t fromMin, int64_t fromMax, int64_t toMin, int64_t toMax)
{
    const int64_t fromSpan = fromMax - fromMin;
    if (fromSpan == 0)
        return static_cast<double>(toMin);
    // Nothing is clamped: an x outside the source range is extrapolated. A range whose minimum is
    // above its maximum works too and gives a falling line.
    return (x - fromMin) * static_cast<double>(toMax - toMin) / static_cast<double>(fromSpan) + toMin;
}

} // namespace

double unitValueToRaw(double value, int32_t unitMaxScope, int32_t unitMinScope, uint16_t maxScope,
                      uint16_t minScope)
{
    // The parameters here come maximum first, whereas formatScaledValue and thresholdToRaw take
    // the minimum first. The types would not reveal a swap.
    return mapLinear(value, unitMinScope, unitMaxScope, minScope, maxScope);
}

double rawToUnitValue(double raw, int32_t unitMaxScope, int32_t unitMinScope, uint16_t maxScope,
                      uint16_t minScope)
{
    return mapLinear(raw, minScope, maxScope, unitMinScope, unitMaxScope);
}

QString formatScaledValue(uint16_t raw, int32_t unitMinScope, int32_t unitMaxScope, uint16_t minScope,
                          uint16_t maxScope)
{
    // On a unit scale of 0 to 100000 and a raw scale of 0 to 4000, raw 1000 maps to 25000
    // thousandths and is shown as "25".
    const double value = rawToUnitValue(raw, unitMaxScope, unitMinScope, maxScope, minScope);
    return stripFraction(QString::number(value / 1000.0, 'f', 3));
}

QString formatChannelValue(uint16_t raw, int ch)
{
    // Keys of a channel above 7 would land in other groups; such a channel has no value.
    if (ch < 0 || ch > 7)
        return QStringLiteral("0");
    const int32_t unitMinScope = getInt32SettingValue(ioChannelKey(ch, IOCH_UNIT_MIN_SCOPE));
    const int ioType = storedIoType(ch);
    // Must stay ahead of the analog test, which also accepts the PT100 types and would scale a
    // resistance linearly.
    if (isPt100Kind(ioType))
        return stripFraction(formatPt100Temperature(raw));
    if (isAnalogKind(ioType)) {
        const int32_t unitMaxScope = getInt32SettingValue(ioChannelKey(ch, IOCH_UNIT_MAX_SCOPE));
        const uint16_t minScope = getUint16SettingValue(ioChannelKey(ch, IOCH_MIN_SCOPE));
        const uint16_t maxScope = getUint16SettingValue(ioChannelKey(ch, IOCH_MAX_SCOPE));
        return formatScaledValue(raw, unitMinScope, unitMaxScope, minScope, maxScope);
    }
    // For the remaining types the raw value plays no part in the result.
    return stripFraction(QString::number(unitMinScope / 1000.0, 'f', 3));
}

uint16_t thresholdToRaw(int32_t threshold, int32_t unitMinScope, int32_t unitMaxScope, uint16_t minScope,
                        uint16_t maxScope)
{
    const double raw = unitValueToRaw(threshold, unitMaxScope, unitMinScope, maxScope, minScope);
    // The clamp is to the 16-bit range, not to maxScope, so a threshold above the unit scale keeps
    // its extrapolated value: 12000 on 0 to 10000 against 0 to 1023 gives 1227.
    return clampRaw(std::trunc(raw));
}

uint16_t pt100ThresholdToRaw(int32_t threshold, int32_t deltaT, int tempUnit)
{
    // IOTYPE_NONE keeps all three decimals in the texts; a PT100 type would round threshold and
    // offset to one decimal before the conversion.
    const int raw = temperatureTextToRawIn(formatMilliValue(threshold, IOTYPE_NONE),
                                           formatMilliValue(deltaT, IOTYPE_NONE), tempUnit);
    return clampRaw(raw);
}

void recalcRawThresholds(int ch)
{
    if (ch < 0 || ch > 7 || !isAnalogIoType(ch)) {
        DbStoreInit(0);
        return;
    }
    const int32_t unitMinScope = getInt32SettingValue(ioChannelKey(ch, IOCH_UNIT_MIN_SCOPE));
    const int32_t unitMaxScope = getInt32SettingValue(ioChannelKey(ch, IOCH_UNIT_MAX_SCOPE));
    const uint16_t minScope = getUint16SettingValue(ioChannelKey(ch, IOCH_MIN_SCOPE));
    const uint16_t maxScope = getUint16SettingValue(ioChannelKey(ch, IOCH_MAX_SCOPE));

    // Ties each engineering threshold to the key of its computed raw value. Both loops below run
    // over this table, so a new threshold needs just one more row.
    static const struct {
        int threshold;
        int raw;
    } pairs[] = {
        {IOCH_THRESHOLD_ACTIVE1, IOCH_CALC_THR_ACTIVE1},
        {IOCH_THRESHOLD_IDLE1, IOCH_CALC_THR_IDLE1},
        {IOCH_THRESHOLD_ACTIVE2, IOCH_CALC_THR_ACTIVE2},
        {IOCH_THRESHOLD_IDLE2, IOCH_CALC_THR_IDLE2},
    };
    for (const auto &pair : pairs)
        setUint16Setting(ioChannelKey(ch, pair.raw), 0, kRawMax, false);

    // Without a scale there is nothing to compute from; the raw thresholds stay 0.
    if (unitMinScope == unitMaxScope)
        return;

    const bool pt100 = isPt100IoType(ch);
    // The offset and the temperature unit matter to PT100 channels alone; the linear branch below
    // ignores both values. The PT100 branch in turn uses none of the four scale values.
    const int32_t deltaT = pt100 ? getInt32SettingValue(ioChannelKey(ch, IOCH_DELTA_T)) : 0;
    const int tempUnit = pt100 ? storedTempUnit() : TEMP_CELSIUS;
    for (const auto &pair : pairs) {
        const int32_t threshold = getInt32SettingValue(ioChannelKey(ch, pair.threshold));
        const uint16_t raw = pt100 ? pt100ThresholdToRaw(threshold, deltaT, tempUnit)
                                   : thresholdToRaw(threshold, unitMinScope, unitMaxScope, minScope, maxScope);
        setUint16Setting(ioChannelKey(ch, pair.raw), raw, kRawMax, false);
    }
    DbStoreInit(0);
}
