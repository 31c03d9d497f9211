/*
 * Gives the converter's separate writers and readers one common call each, chosen by a Group
 * value. A test loops over allGroups, fetches a document with writeGroup, takes it apart with
 * objectOf and sends a body through readGroup.
 */
#pragma once
// The six settings groups of the converter, by name, for table-driven tests.
#include "json/settingstofromjson.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace jsontest {

enum class Group { Fixed, System, Ethernet, Server, Gprs, Gsm };

// Kept by hand: a new enumerator must be added here and in the three switches, or the loops pass
// it by.
const Group allGroups[] = {Group::Fixed, Group::System, Group::Ethernet, Group::Server, Group::Gprs, Group::Gsm};

inline const char *groupName(Group g)
{
    switch (g) {
    case Group::Fixed: return "fixed";
    case Group::System: return "system";
    case Group::Ethernet: return "ethernet";
    case Group::Server: return "server";
    case Group::Gprs: return "gprs";
    case Group::Gsm: return "gsm";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

inline QByteArray writeGroup(SettingsToFromJson &json, Group g)
{
    switch (g) {
    case Group::Fixed: return json.setFixedToJsonKeyVal();
    case Group::System: return json.setSystemToJsonKeyVal();
    case Group::Ethernet: return json.setEthernetToJsonKeyVal();
    case Group::Server: return json.setServerToJsonKeyVal();
    case Group::Gprs: return json.setGprsToJsonKeyVal();
    case Group::Gsm: return json.setGsmToJsonKeyVal();
    }
    return QByteArray();
}

inline bool readGroup(SettingsToFromJson &json, Group g, const QByteArray &body)
{
    switch (g) {
    case Group::Fixed: return json.setFixedFromJsonKeyVal(body);
    case Group::System: return json.setSystemFromJsonKeyVal(body);
    case Group::Ethernet: return json.setEthernetFromJsonKeyVal(body);
    case Group::Server: return json.setServerFromJsonKeyVal(body);
    case Group::Gprs: return json.setGprsFromJsonKeyVal(body);
    case Group::Gsm: return json.setGsmFromJsonKeyVal(body);
    }
    return false;
}

// Text that is no JSON, or whose top level is no object, gives an empty object, so a test cannot
// tell these from "{}".
inline QJsonObject objectOf(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace jsontest
