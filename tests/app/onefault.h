#pragma once
// One fault of the network, armed in the simulated unit for one request of a road: its
// answer lost, the request lost, or the answer doubled right behind it or late (after the
// tool's next request has gone out, as a copy that took a slower way). For a request that is
// asked again until answered (a read-back), also its answer late past the response time-out,
// or the unit silent past it (a busy moment right after it stored).
#include "frame/tarnconfig.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace onefault {

enum class Fault { Lost, Dropped, Doubled, DoubledLate, Late, Silent };

inline const char *faultName(Fault fault)
{
    switch (fault) {
    case Fault::Lost:
        return "AnswerLost";
    case Fault::Dropped:
        return "RequestLost";
    case Fault::Doubled:
        return "AnswerDoubled";
    case Fault::DoubledLate:
        return "AnswerDoubledLate";
    case Fault::Late:
        return "Answer12sLate";
    case Fault::Silent:
        return "UnitSilent11s";
    }
    return "";
}

// How late a late answer comes, and how long a silent unit takes no request, before the
// program's scaling: past the response time-out.
constexpr int lateAnswerMs = 12000;
constexpr int silentMs = 11000;

// The faults a step is walked with. TARN_ONEFAULT_EVERY_WAIT=1 walks every step also with
// its answer late and the unit silent past the response time-out, as the read-back always is
// (a late answer only for the first request of its kind: the unit delays the next one).
inline QList<Fault> faultsFor(bool askedUntilAnswered, int nth)
{
    QList<Fault> faults{Fault::Lost, Fault::Dropped, Fault::Doubled, Fault::DoubledLate};
    if (!askedUntilAnswered && !qEnvironmentVariableIsSet("TARN_ONEFAULT_EVERY_WAIT"))
        return faults;
    if (nth == 1)
        faults << Fault::Late;
    return faults << Fault::Silent;
}

// What the endpoint's gate logs for a write that meets it without a permit: every road
// compares the unit again before it writes after a permit's end.
inline QString gateRefusal()
{
    return QStringLiteral("is not known to be the one compared");
}

// The simulated unit's command that arms the fault for the nth request of that type and
// subtype (a late answer: the next one).
inline QString armLine(Fault fault, int type, int subtype, int nth)
{
    if (fault == Fault::Late)
        return QStringLiteral("late %1 %2 %3").arg(TarnConfig::scaledMs(lateAnswerMs)).arg(type).arg(subtype);
    if (fault == Fault::Silent)
        return QStringLiteral("silencefor %1 %2 %3 %4").arg(TarnConfig::scaledMs(silentMs)).arg(type).arg(subtype).arg(nth);
    const char *command = fault == Fault::Lost ? "loseat" : fault == Fault::Dropped ? "dropat" : "doubleat";
    QString line = QStringLiteral("%1 %2 %3 %4").arg(QLatin1String(command)).arg(type).arg(subtype).arg(nth);
    if (fault == Fault::DoubledLate)
        line += QStringLiteral(" late");
    return line;
}

// The line the unit reports once the fault met its request.
inline QString firedLine(Fault fault, int type, int subtype)
{
    if (fault == Fault::Late)
        return QStringLiteral("late %1 %2 %3").arg(type).arg(subtype).arg(TarnConfig::scaledMs(lateAnswerMs));
    if (fault == Fault::Silent)
        return QStringLiteral("silent %1 %2 %3").arg(type).arg(subtype).arg(TarnConfig::scaledMs(silentMs));
    const char *report = fault == Fault::Lost ? "lost" : fault == Fault::Dropped ? "dropped" : "doubled";
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(report)).arg(type).arg(subtype);
}

} // namespace onefault
