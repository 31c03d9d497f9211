/*
 * Copies one offer's values into the record; in the initializer list each inner name means the
 * parameter, not the member.
 */
#include "session/dialerinfo.h"

DialerInfo::DialerInfo(const QString &locName, const QString &type, const QString &serial, const QString &ip,
                       const QString &mac, const QString &port, bool passwdNeeded, quint8 dbStatus)
    : locName(locName)
    , type(type)
    , serial(serial)
    , ip(ip)
    , mac(mac)
    , port(port)
    , passwdNeeded(passwdNeeded)
    , dbStatus(dbStatus)
{
}

DialerInfo::~DialerInfo() = default;
