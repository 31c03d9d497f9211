/*
 * Holds the discovered records and answers questions about them by MAC. Each lookup goes through
 * find, a linear search, and an unknown MAC gives an empty text, false or 0, so contains is needed
 * to tell a missing unit from one with empty fields.
 */
#include "session/dialerlist.h"

DialerList::~DialerList()
{
    clear();
}

bool DialerList::append(DialerInfo *info)
{
    if (!info)
        return false;
    if (contains(info->mac)) {
        // The caller's pointer is dead after this, so the record must not be touched once append
        // has refused a duplicate.
        delete info;
        return false;
    }
    dialers.append(info);
    return true;
}

void DialerList::clear()
{
    // Frees the records before the pointers are dropped; any pointer taken from items() dangles
    // from here on.
    qDeleteAll(dialers);
    dialers.clear();
}

DialerInfo *DialerList::find(const QString &mac) const
{
    for (DialerInfo *info : dialers) {
        if (info->mac == mac)
            return info;
    }
    return nullptr;
}

bool DialerList::contains(const QString &mac) const
{
    return find(mac) != nullptr;
}

QString DialerList::getType(const QString &mac) const
{
    const DialerInfo *info = find(mac);
    return info ? info->type : QString();
}

QString DialerList::getIp(const QString &mac) const
{
    const DialerInfo *info = find(mac);
    return info ? info->ip : QString();
}

QString DialerList::getSerial(const QString &mac) const
{
    const DialerInfo *info = find(mac);
    return info ? info->serial : QString();
}

QString DialerList::getLocName(const QString &mac) const
{
    const DialerInfo *info = find(mac);
    return info ? info->locName : QString();
}

QString DialerList::getPort(const QString &mac) const
{
    const DialerInfo *info = find(mac);
    return info ? info->port : QString();
}

bool DialerList::getPasswdNeeded(const QString &mac) const
{
    const DialerInfo *info = find(mac);
    return info && info->passwdNeeded;
}

void DialerList::setPasswdNeeded(const QString &mac, bool needed)
{
    if (DialerInfo *info = find(mac))
        info->passwdNeeded = needed;
}

quint8 DialerList::getDbStatus(const QString &mac) const
{
    const DialerInfo *info = find(mac);
    return info ? info->dbStatus : quint8(0);
}
