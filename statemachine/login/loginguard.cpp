/*
 * Keeps a count of wrong tries per unit and decides from it whether a try is compared at all.
 * attempt() first asks refusesUnseen(), then calls the comparison, and only a mismatch writes to
 * the table. Elapsed timers give the pause and the rest a count needs before it may be dropped,
 * while the running number in tries orders the units by their last try.
 */
#include "statemachine/login/loginguard.h"

#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"

#include <algorithm>

LoginGuard::LoginGuard(const QString &secretName, const QString &logPrefix)
    : secret(secretName)
    , prefix(logPrefix)
{
}

QString LoginGuard::unitKey(const QString &mac, const QString &ip)
{
    return mac.isEmpty() ? ip : mac.toUpper();
}

int LoginGuard::pauseAfterMs(int wrong)
{
    if (wrong < freeTries)
        return 0;
    // The cap keeps the shift in range for any count: 1000 << 16 still fits easily. With 3 wrong
    // tries the pause is 1000 ms, with 5 it is 4000, and with 9 the 64000 is cut to 60000.
    const int doublings = std::min(wrong - freeTries, 16);
    return int(std::min<qint64>(qint64(firstPauseMs) << doublings, longestPauseMs));
}

qint64 LoginGuard::waitLeftMs(const Record &record) const
{
    const int pause = TarnConfig::scaledMs(pauseAfterMs(record.wrong));
    if (pause <= 0 || !record.sinceWrong.isValid())
        return 0;
    return std::max<qint64>(0, pause - record.sinceWrong.elapsed());
}

int LoginGuard::wrongTries(const QString &unit) const
{
    return records.value(unit).wrong;
}

std::optional<QString> LoginGuard::countToGiveWay() const
{
    // The least recently tried unit among those that have rested for the longest pause.
    const qint64 rested = TarnConfig::scaledMs(longestPauseMs);
    auto victim = records.cend();
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        // Rest is measured from the last wrong try, but the choice among rested units goes by the
        // last try of any kind, refused ones included.
        if (it->sinceWrong.elapsed() >= rested && (victim == records.cend() || it->lastTry < victim->lastTry))
            victim = it;
    }
    if (victim == records.cend())
        return std::nullopt;
    return victim->unit;
}

bool LoginGuard::refusesUnseen(const QString &unit)
{
    auto found = records.find(unit);
    if (found != records.end()) {
        const qint64 left = waitLeftMs(*found);
        if (left <= 0)
            return false;
        if (!found->earlyLogged) {
            found->earlyLogged = true;
            qCWarning(app_d).noquote() << prefix << secret << "tries for unit" << unit << "refused unseen for" << left
                                       << "ms after" << found->wrong << "wrong tries";
        }
        return true;
    }
    // Reached only by a unit without a count: it is compared while there is room or a rested count
    // could make way.
    if (records.size() < unitsTracked || countToGiveWay())
        return false;
    // A try that could not be counted is not compared.
    if (!fullLogged) {
        fullLogged = true;
        qCWarning(app_d).noquote() << prefix << secret << "tries for unit" << unit
                                   << "refused unseen: every count is held by a unit being guessed";
    }
    return true;
}

LoginTry LoginGuard::attempt(const QString &unit, const std::function<bool()> &matches)
{
    ++tries;
    auto found = records.find(unit);
    // Set before the refusal check, so tries refused within the pause also keep this unit from
    // being the least recent.
    if (found != records.end())
        found->lastTry = tries;
    if (refusesUnseen(unit))
        return LoginTry::TooEarly;
    std::optional<QString> givesWay;
    // Chosen before the comparison but removed only after a mismatch, so a right try costs no
    // other unit its count.
    if (found == records.end() && records.size() >= unitsTracked)
        givesWay = countToGiveWay();
    if (matches()) {
        if (found != records.end()) {
            qCInfo(app_d).noquote() << prefix << secret << "of unit" << unit << "matched after" << found->wrong
                                    << "wrong tries";
            records.erase(found);
        }
        return LoginTry::Accepted;
    }
    if (givesWay) {
        records.remove(*givesWay);
        // A count could give way again, so the next time the table is blocked is logged anew.
        fullLogged = false;
    }
    Record &record = records[unit];
    record.unit = unit;
    ++record.wrong;
    // Restarts the pause from this mismatch; tries refused unseen never get here and so do not
    // lengthen it.
    record.sinceWrong.start();
    record.lastTry = tries;
    record.earlyLogged = false;
    qCWarning(app_d).noquote() << prefix << "wrong" << secret << "for unit" << unit << "- wrong tries:"
                               << record.wrong << "- next try compared after"
                               << TarnConfig::scaledMs(pauseAfterMs(record.wrong)) << "ms";
    return LoginTry::Refused;
}
