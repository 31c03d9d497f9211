#pragma once
// The live status of the eight I/O channels for the web application: raw value, alarm
// flags, value in engineering units and unit name, from the unit's all-status records
// (firmware before 1.2.0) or from the store's status area.
#include "protocol/klcpstatusrecords.h"

#include <QJsonObject>

// {"ioStatus": [8 channel objects]}; records points at eight records, or is null for the
// status area. A channel number that is no channel 0 to 7 reads no settings: it converts
// as a channel whose settings are all zero ("0", at a PT100 position the temperature of
// that), has no threshold flags and an empty unit name.
QJsonObject ioStatusObject(const IoChannelStatus *records);
