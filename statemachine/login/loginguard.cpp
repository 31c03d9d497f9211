#include "statemachine/login/loginguard.h"

#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"

#include <algorithm>

LoginGuard::LoginGuard(const QString &secretName, const QString &logPrefix)
    : secret(secretName)
    , prefix(logPrefix)
{
}

int LoginGuard::pauseAfterMs(int wrong)
{
    if (wrong < freeTries)
        return 0;
    const int doublings = std::min(wrong - freeTries, 16);
    return int(std::min<qint64>(qint64(firstPauseMs) << doublings, longestPauseMs));
}

QString LoginGuard::keyOf(const QString &unit) const
{
    // Past the limit, units share one count: a flood of unit names cannot grow the table,
    // nor push a guessed unit's count out of it.
    if (records.contains(unit) || records.size() < unitsTracked)
        return unit;
    return QString();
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
    return records.value(keyOf(unit)).wrong;
}

LoginTry LoginGuard::attempt(const QString &unit, const std::function<bool()> &matches)
{
    const QString key = keyOf(unit);
    auto found = records.find(key);
    if (found != records.end()) {
        const qint64 left = waitLeftMs(*found);
        if (left > 0) {
            if (!found->earlyLogged) {
                found->earlyLogged = true;
                qCWarning(app_d).noquote() << prefix << secret << "tries for unit" << unit << "refused unseen for"
                                           << left << "ms after" << found->wrong << "wrong tries";
            }
            return LoginTry::TooEarly;
        }
    }
    if (matches()) {
        if (found != records.end()) {
            qCInfo(app_d).noquote() << prefix << secret << "of unit" << unit << "matched after" << found->wrong
                                    << "wrong tries";
            records.erase(found);
        }
        return LoginTry::Accepted;
    }
    Record &record = records[key];
    ++record.wrong;
    record.sinceWrong.start();
    record.earlyLogged = false;
    qCWarning(app_d).noquote() << prefix << "wrong" << secret << "for unit" << unit << "- wrong tries:"
                               << record.wrong << "- next try compared after"
                               << TarnConfig::scaledMs(pauseAfterMs(record.wrong)) << "ms";
    return LoginTry::Refused;
}
