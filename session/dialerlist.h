#pragma once
// The units found by discovery, in the order they answered, at most one per MAC text
// (exact comparison). The list owns its records. macFilter names one unit that the
// unit list offered to the web application leaves out while it reboots.
#include "session/dialerinfo.h"

#include <QList>
#include <QString>

class DialerList
{
public:
    DialerList() = default;
    DialerList(const DialerList &) = delete;
    DialerList &operator=(const DialerList &) = delete;
    virtual ~DialerList();

    // Takes ownership. A record whose MAC is already listed is deleted and false returned.
    bool append(DialerInfo *info);
    void clear();

    int count() const { return dialers.size(); }
    bool isEmpty() const { return dialers.isEmpty(); }
    const QList<DialerInfo *> &items() const { return dialers; }

    bool contains(const QString &mac) const;
    QString getType(const QString &mac) const;
    QString getIp(const QString &mac) const;
    QString getSerial(const QString &mac) const;
    QString getLocName(const QString &mac) const;
    QString getPort(const QString &mac) const;
    bool getPasswdNeeded(const QString &mac) const;
    // What the unit's login found: the unit asks for a password now, or no longer.
    void setPasswdNeeded(const QString &mac, bool needed);
    quint8 getDbStatus(const QString &mac) const;

    QString macFilter;

private:
    DialerInfo *find(const QString &mac) const;

    QList<DialerInfo *> dialers;
};
