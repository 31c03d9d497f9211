#pragma once
// The settings groups that travel as one JSON object each: their keys, in the order in which
// they are read and taken, with the rules the groups add to the schema rows.
#include "json/settingmember.h"

// Keys of the fixed group beyond its members, and of the data-server address, which the
// server group handles as one text.
const quint16 keyAllowEditFixedSettings = 65001;
const quint16 keyServerUrl = 3001;
const quint16 keyServerPort = 3002;
const quint16 keyServerScriptPath = 3003;

// 65002 to 65011; 65001 follows the edit permission, not the body.
const SettingGroup &fixedGroup();
const SettingGroup &systemGroup();
const SettingGroup &ethernetGroup();
// Without the data-server address (3001 to 3003).
const SettingGroup &serverGroup();
const SettingGroup &gprsGroup();
const SettingGroup &gsmGroup();
