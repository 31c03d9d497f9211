#pragma once
// The three call lists (0 to 2) of eight entries each, a name, a telephone number and an
// accept time, with the channels that alarm the list.
#include "json/groupreader.h"

#include <QJsonObject>
#include <QMap>

const int callListCount = 3;
const int callListEntries = 8;

// List 0, 1 or 2 as its object; any other number gives {"callLists": [the three lists]}.
QJsonObject callListObject(const MemberSchema &schema, int listNr);

// Takes one list object ("listNr" and "items"). An entry without a name keeps no number (the
// name it ends with counts: the body's, else the stored one) other than one the unit holds
// so, and only units whose model has accept times (hardware kinds 1 and 2) keep one; the
// others keep 0, or the accept time they hold. A value they could not keep as sent is
// refused; a member an item does not send stays as it is.
bool takeCallList(const QJsonObject &body, const MemberSchema &schema, SettingsWriteBatch &batch, QString &refusal);

// The numbers that the open image holds for entries without a name, by their keys.
QMap<quint16, QString> namelessNumbersHeld(const MemberSchema &schema);

// Why the open image's call lists could not be sent as they are, as a PUT would refuse them
// (a number for an entry without a name), naming the setting; empty when they pass. A number
// that the unit holds so (unitNumbers: namelessNumbersHeld of its image) passes, as a PUT
// takes it back.
QString storedCallListMisfit(const MemberSchema &schema, const QMap<quint16, QString> &unitNumbers);
