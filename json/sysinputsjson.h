#pragma once
// The system inputs: how the unit reports its power-fail input and its eleven error inputs,
// and the present state of those inputs.
#include "json/groupreader.h"

#include <QJsonObject>
#include <QVector>

#include <optional>

struct SysErrorStatus;

// Every member of the group with its limits, the error inputs' pairs included.
SettingGroup sysInputsMembers();
// The group document; failed tells that a setting could not be read (the members from it
// on are left out, the "errors" array keeps its eleven objects).
QJsonObject sysInputsObject(const MemberSchema &schema, bool &failed);
// An "errors" element names an error input (100 to 110) for every pair it sets.
bool takeSysInputs(const QJsonObject &body, const MemberSchema &schema, SettingsWriteBatch &batch, QString &refusal);

// An error input stands at one pair only. ids: the id at each of the eleven pairs after the
// change (negative where the unit has no such pair); held: the ids the unit holds there. A pair whose id is the one
// held there comes back as it is, even where an earlier tool put an input twice; a pair
// whose id changes must name an input that stands at no other pair. The first pair whose
// id clashes, with the other pair, or none.
struct ErrorIdClash
{
    int pair;
    int other;
};
std::optional<ErrorIdClash> errorIdClash(const QVector<qint64> &ids, const QVector<qint64> &held);
// The keys of a pair's error input.
quint16 errorIdKey(int pair);
const int errorInputPairs = 11;

// The state of the inputs from the unit's status record, or, without one, from the status
// area of the store.
QJsonObject sysInputsStatusObject(const SysErrorStatus *record);
