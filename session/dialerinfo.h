#pragma once
// One discovered unit, as its offer described it. Set once, never changed.
#include <QString>

class DialerInfo
{
public:
    DialerInfo(const QString &locName, const QString &type, const QString &serial, const QString &ip,
               const QString &mac, const QString &port, bool passwdNeeded, quint8 dbStatus);
    virtual ~DialerInfo();

    QString locName;
    QString type;
    QString serial;
    QString ip;
    QString mac;
    QString port;
    bool passwdNeeded = false;
    quint8 dbStatus = 0; // DbStatus bits of the offer
};
