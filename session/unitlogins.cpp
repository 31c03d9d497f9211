#include "session/unitlogins.h"

namespace {
QString keyOf(const QString &mac)
{
    return mac.toUpper();
}
} // namespace

void UnitLogins::claimed(const QString &mac, const QString &serial, const QTime &at)
{
    if (mac.isEmpty())
        return;
    Login login;
    login.serial = serial;
    login.claimedAt = at;
    logins.insert(keyOf(mac), login);
}

void UnitLogins::acknowledged(const QString &mac, int settingsVersion, const UnitCounters *beforeClaim)
{
    const auto it = logins.find(keyOf(mac));
    if (it == logins.end())
        return;
    it->standing = Standing::Held;
    it->settingsVersion = settingsVersion;
    it->countersKnown = beforeClaim != nullptr;
    if (beforeClaim)
        it->counters = *beforeClaim;
    it->why.clear();
}

UnitLogins::Reading UnitLogins::countersRead(const QString &mac, const UnitCounters *counters)
{
    const auto it = logins.find(keyOf(mac));
    if (it == logins.end() || it->standing != Standing::Held)
        return Reading::NotHeld;
    if (!counters) {
        it->untold = it->countersKnown;
        return Reading::Recorded;
    }
    if (!it->countersKnown) {
        it->counters = *counters;
        it->countersKnown = true;
        return Reading::Recorded;
    }
    switch (unitcounters::between(it->counters, counters)) {
    case unitcounters::Evidence::Restarted:
        logins.erase(it);
        return Reading::Restarted;
    case unitcounters::Evidence::NotRestarted:
        it->counters = *counters;
        it->restartOut = false; // a restart sent did not come
        it->untold = false;
        return Reading::Recorded;
    case unitcounters::Evidence::CannotTell:
        it->untold = true;
        break;
    }
    // An answer that cannot tell leaves the login as it stood: the next reading tells.
    return Reading::Recorded;
}

void UnitLogins::flagClearSent(const QString &mac, const QMap<quint16, QPair<QString, QString>> &changes)
{
    const auto it = logins.find(keyOf(mac));
    if (it == logins.end())
        return;
    // A second such frame (a later pass) carries the same changes; one that tells nothing
    // leaves nothing to tell by.
    if (!it->flagClearOut || changes.isEmpty())
        it->flagClearChanges = changes;
    it->flagClearOut = true;
}

void UnitLogins::flagClearNotTaken(const QString &mac)
{
    const auto it = logins.find(keyOf(mac));
    if (it == logins.end())
        return;
    it->flagClearOut = false;
    it->flagClearChanges.clear();
}

void UnitLogins::flagClearTaken(const QString &mac)
{
    const auto it = logins.find(keyOf(mac));
    if (it == logins.end())
        return;
    it->flagClearChanges.clear();
    if (it->standing == Standing::ReleaseOwed || it->standing == Standing::Releasing)
        it->standing = Standing::MayRemain;
}

void UnitLogins::restartSent(const QString &mac, bool sent)
{
    const auto it = logins.find(keyOf(mac));
    if (it == logins.end() || (it->standing != Standing::Held && it->standing != Standing::Claimed))
        return;
    // Without counters nothing could ever tell: firmware below 1.2.0 keeps the login as the
    // road holds it (the README's window).
    it->restartOut = sent && it->countersKnown;
}

void UnitLogins::restartAwaited(const QString &mac, const QTime &at)
{
    const auto it = logins.find(keyOf(mac));
    if (it == logins.end())
        return;
    it->restartAwaited = true;
    it->restartAt = at;
}

bool UnitLogins::holds(const QString &mac) const
{
    const Login *login = find(mac);
    return login && (login->standing == Standing::Claimed || login->standing == Standing::Held);
}

bool UnitLogins::releasing(const QString &mac)
{
    const auto it = logins.find(keyOf(mac));
    if (it == logins.end() || (it->standing != Standing::Claimed && it->standing != Standing::Held
                               && it->standing != Standing::ReleaseOwed))
        return false;
    it->standing = Standing::Releasing;
    return true;
}

UnitLogins::Standing UnitLogins::notLetGo(const QString &mac, const QString &why)
{
    const QString key = keyOf(mac);
    Login &login = logins[key];
    // Only an acknowledged login whose counters Tarn knows can be told from another tool's
    // later: a claim never answered may have been taken, or lost and the flag another's; a
    // flag cleared by a frame of the road's may have been claimed by another tool since,
    // with no restart between, unless the unit can show it did not take that frame.
    const bool tellable = login.countersKnown && login.settingsVersion > 0
        && (!login.flagClearOut || !login.flagClearChanges.isEmpty());
    login.standing = tellable ? Standing::ReleaseOwed : Standing::MayRemain;
    login.why = why;
    return login.standing;
}

void UnitLogins::roadEnded(const QString &mac)
{
    const auto it = logins.find(keyOf(mac));
    if (it != logins.end() && (it->standing == Standing::Claimed || it->standing == Standing::Held))
        logins.erase(it);
}

void UnitLogins::forget(const QString &mac)
{
    logins.remove(keyOf(mac));
}

const UnitLogins::Login *UnitLogins::find(const QString &mac) const
{
    const auto it = logins.constFind(keyOf(mac));
    return it == logins.cend() ? nullptr : &it.value();
}

QString UnitLogins::mayKeep(const QString &mac) const
{
    const Login *login = find(mac);
    return login && (login->standing == Standing::ReleaseOwed || login->standing == Standing::MayRemain) ? login->why
                                                                                                         : QString();
}

bool UnitLogins::releaseOwed(const QString &mac) const
{
    const Login *login = find(mac);
    return login && login->standing == Standing::ReleaseOwed;
}

QStringList UnitLogins::keptOn() const
{
    QStringList macs;
    for (auto it = logins.cbegin(); it != logins.cend(); ++it) {
        if (it->standing == Standing::ReleaseOwed || it->standing == Standing::MayRemain)
            macs.append(it.key());
    }
    macs.sort();
    return macs;
}
