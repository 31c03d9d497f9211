#pragma once
// The deltaT of a PT100 channel: a temperature difference at the channel's present reading,
// stored as the resistance difference it makes, in thousandths of an ohm. The document
// shows the stored value through the exact inverse of the conversion that stores it, so
// that a value shown and sent back is stored as it was, also below 0 °C.
#include <QtGlobal>

// The readings (in the display unit, taken as degrees for the resistance curve) over which
// the curve rises steeply enough for a difference of a tenth to survive the thousandths.
const double pt100DeltaLowest = -1000.0;
const double pt100DeltaHighest = 2000.0;

// The stored form of delta at reading (a reading outside the range counts as its nearest
// end); false when reading + delta leaves the range or delta is no finite number.
bool pt100DeltaToStored(double reading, double delta, qint32 &stored);
// The difference that stored makes at reading; 0 for 0. A resistance beyond the range's
// ends gives the difference to that end.
double pt100StoredToDelta(double reading, qint32 stored);
