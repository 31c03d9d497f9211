#pragma once
// The system inputs: how the unit reports its power-fail input and its eleven error inputs,
// and the present state of those inputs.
#include "json/groupreader.h"

#include <QJsonObject>

struct SysErrorStatus;

// Every member of the group with its limits, the error inputs' pairs included.
SettingGroup sysInputsMembers();
// The group document; failed tells that a setting could not be read (the members from it
// on are left out, the "errors" array keeps its eleven objects).
QJsonObject sysInputsObject(const MemberSchema &schema, bool &failed);
// An "errors" element names an error input (100 to 110) for every pair it sets.
bool takeSysInputs(const QJsonObject &body, const MemberSchema &schema, SettingsWriteBatch &batch, QString &refusal);

// The state of the inputs from the unit's status record, or, without one, from the status
// area of the store.
QJsonObject sysInputsStatusObject(const SysErrorStatus *record);
