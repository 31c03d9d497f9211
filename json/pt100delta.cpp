/*
 * Converts a temperature difference to a resistance difference and back, both measured from the
 * same clamped reading. Storing evaluates the curve at two temperatures; showing adds the stored
 * resistance to that of the reading and searches the curve for the matching temperature.
 */
#include "json/pt100delta.h"

#include "settings/channelconversions.h"

#include <cmath>
#include <limits>

namespace {

double clampedReading(double reading)
{
    // Infinities also count as 0 here, not as the nearest end.
    if (!std::isfinite(reading))
        return 0.0;
    return qBound(pt100DeltaLowest, reading, pt100DeltaHighest);
}

// The temperature whose resistance is ohms, within the range where the curve rises: the
// quadratic inverse alone misses the cubic term below 0 °C, so the curve itself is searched.
double temperatureAt(double ohms)
{
    double low = pt100DeltaLowest;
    double high = pt100DeltaHighest;
    if (ohms <= pt100CelsiusToResistance(low))
        return low;
    if (ohms >= pt100CelsiusToResistance(high))
        return high;
    // Each step halves the interval, so a width of 3000 falls below 1e-9 after 42 steps; the 100
    // only bounds the loop.
    for (int i = 0; i < 100 && high - low > 1e-9; ++i) {
        const double middle = (low + high) / 2;
        if (pt100CelsiusToResistance(middle) < ohms)
            low = middle;
        else
            high = middle;
    }
    return (low + high) / 2;
}

} // namespace

bool pt100DeltaToStored(double reading, double delta, qint32 &stored)
{
    const double from = clampedReading(reading);
    const double to = from + delta;
    if (!std::isfinite(delta) || to < pt100DeltaLowest || to > pt100DeltaHighest)
        return false;
    // Truncation goes towards zero: 0.3907 ohm is stored as 390, and -0.3907 ohm as -390.
    const double milliOhms =
        std::trunc((pt100CelsiusToResistance(to) - pt100CelsiusToResistance(from)) * 1000.0);
    if (milliOhms < std::numeric_limits<qint32>::min() || milliOhms > std::numeric_limits<qint32>::max())
        return false;
    stored = static_cast<qint32>(milliOhms);
    return true;
}

double pt100StoredToDelta(double reading, qint32 stored)
{
    if (stored == 0)
        return 0.0;
    const double from = clampedReading(reading);
    return temperatureAt(pt100CelsiusToResistance(from) + stored / 1000.0) - from;
}
