#pragma once
// What this Tarn knows of each unit's login that it claimed, by MAC address: claimed when,
// acknowledged or not, the unit's counters since, let go, or possibly kept by the unit. The
// unit's flag names no owner; what tells this Tarn's flag from another tool's is the unit's
// own evidence: a login claimed and acknowledged stays this Tarn's while the unit has not
// restarted since (another tool finds the flag set and does not claim it). Every road asks
// here: the release, the notices, the logout's answer, the exit's words.
#include "session/unitcounters.h"

#include <QHash>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>

class UnitLogins
{
public:
    enum class Standing {
        Claimed,     // the claim is out, its answer awaited
        Held,        // acknowledged: the road that claimed it works with the unit
        Releasing,   // the road ended and asks the unit to let go
        ReleaseOwed, // not confirmed; Tarn's own while the counters say no restart: asked again
        MayRemain,   // not confirmed, and nothing can tell it from another tool's any more
    };

    struct Login
    {
        Standing standing = Standing::Claimed;
        QString serial;
        int settingsVersion = 0;
        QTime claimedAt;
        bool countersKnown = false;
        UnitCounters counters; // the unit's at the acknowledgement or at the last poll since
        QString why;           // why the unit may keep it (ReleaseOwed, MayRemain)
        // A frame of the road's that clears the unit's flag went out unanswered: the flag may
        // be clear since, and one set after it another tool's, whatever the counters say.
        bool flagClearOut = false;
        // What that frame changes of the unit's system settings, by key: the value the unit
        // held, and the one the frame carries. A unit that still holds every old value did
        // not take it, and its flag is still this Tarn's; empty: nothing can tell.
        QMap<quint16, QPair<QString, QString>> flagClearChanges;
        // A programming's restart went (at restartAt) and was not seen: the unit may run its
        // old settings.
        bool restartAwaited = false;
        QTime restartAt;
        // A frame of Tarn's that restarts the unit went while the login was held, and no
        // reading since shows the unit did not take it: the unit may be free, or another
        // tool's, since.
        bool restartOut = false;
        // The last counters reading cannot tell whether the unit restarted since the one
        // before (an answer that cannot be read, or may answer an earlier request): nothing
        // is written on the login until a reading tells.
        bool untold = false;
    };

    // The claim went out (again): nothing of an earlier login of the unit counts any more.
    void claimed(const QString &mac, const QString &serial, const QTime &at);
    // The unit acknowledged the claim; settingsVersion says how it is let go. The counters
    // read right before the claim, where given, tell the login from then on.
    void acknowledged(const QString &mac, int settingsVersion, const UnitCounters *beforeClaim = nullptr);

    enum class Reading { Recorded, Restarted, NotHeld };
    // The counters the road's poll read (null: an answer that cannot tell). A unit that
    // restarted since holds no login of this Tarn: it is forgotten (Restarted). An answer
    // that cannot tell changes nothing.
    Reading countersRead(const QString &mac, const UnitCounters *counters);

    // A frame of the road's that clears the unit's login flag went out, its answer not seen;
    // changes: what it changes of the unit's system settings (old, new).
    void flagClearSent(const QString &mac, const QMap<quint16, QPair<QString, QString>> &changes = {});
    // The unit's settings show it did not take that frame: the flag is still the road's.
    void flagClearNotTaken(const QString &mac);
    // They show it took it: nothing tells the flag it holds now from another tool's.
    void flagClearTaken(const QString &mac);
    // The road's programming restarted the unit at `at`, and the restart was not seen.
    void restartAwaited(const QString &mac, const QTime &at);
    // A frame that restarts the unit went for a login held whose counters are known; the
    // unit refused it (false). A counters reading that shows no restart since ends
    // restartOut as well.
    void restartSent(const QString &mac, bool sent);

    // The road that claimed the unit still holds its login (Claimed or Held).
    bool holds(const QString &mac) const;
    // The road ends and asks the unit to let go: false when it holds nothing to let go.
    bool releasing(const QString &mac);
    // The release was not confirmed: owed while the counters can tell, else it may remain.
    // The road's hold ends without a release (a road left, the claim unanswered) the same way.
    Standing notLetGo(const QString &mac, const QString &why);
    // A road that ended without a release (the unit restarts: a programming, a factory reset)
    // leaves nothing of this Tarn's behind; a release under way or owed stays.
    void roadEnded(const QString &mac);
    // Nothing of this Tarn's is there any more (let go, found clear, refused, restarted).
    void forget(const QString &mac);

    const Login *find(const QString &mac) const;
    // Why the unit may keep a login of this Tarn; empty when nothing.
    QString mayKeep(const QString &mac) const;
    bool releaseOwed(const QString &mac) const;
    // Units that may keep a login of this Tarn (ReleaseOwed or MayRemain).
    QStringList keptOn() const;

private:
    QHash<QString, Login> logins;
};
