#pragma once
// The I/O channel documents: the overview of the channels that the unit's hardware has, and
// the settings of one channel. The two channels of a PT100 3-wire pair hold the pair's
// settings alike, and each shows them with its own name and its partner's kind, so the
// documents number a pair 6 (lower channel) and 7 (higher), the other way round from the store.
#include "json/memberschema.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

QJsonObject ioNamesObject(const MemberSchema &schema);
// channel is 0 to 7; failed tells that a setting could not be read, and the members from it
// on are left out.
QJsonObject ioChannelObject(const MemberSchema &schema, int channel, const QMap<int, QString> &tempUnitTypes,
                            bool &failed);

// The symbol of the stored temperature unit (tempUnit), empty for a unit the map lacks.
QString temperatureSymbol(const QMap<int, QString> &tempUnitTypes);
// The present reading of the channel as the temperature its PT100 conversion shows, in the
// display unit, with one decimal.
double presentTemperature(int channel);
// The deltaT member of a settings channel of the kind: for a PT100 kind the temperature
// difference at the reading with one decimal, for any other kind the stored thousandths
// as they are (a difference of degrees means nothing at a reading that is no temperature).
QString deltaTText(qint32 stored, int kind, double reading);
