#pragma once
// The modem settings: the serial port ("rs232"), the client and server modes ("cltSrvMode"),
// the local PLC connection and the connect string.
#include "json/groupreader.h"

#include <QJsonObject>

// Every member of the group with its limits, those of the nested objects included.
SettingGroup modemMembers();
// failed tells that a setting could not be read; the members from it on are left out.
QJsonObject modemObject(const MemberSchema &schema, bool &failed);
bool takeModem(const QJsonObject &body, const MemberSchema &schema, SettingsWriteBatch &batch, QString &refusal);
