#pragma once
// One fault of the network, armed in the simulated unit for one request of a road: its
// answer lost, the request lost, or the answer doubled right behind it or late (after the
// tool's next request has gone out, as a copy that took a slower way).
#include <QString>

namespace onefault {

enum class Fault { Lost, Dropped, Doubled, DoubledLate };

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
    }
    return "";
}

// How late a late copy comes.
constexpr int lateCopyMs = 40;

// The simulated unit's command that arms the fault for the nth request of that type and
// subtype.
inline QString armLine(Fault fault, int type, int subtype, int nth)
{
    const char *command = fault == Fault::Lost ? "loseat" : fault == Fault::Dropped ? "dropat" : "doubleat";
    QString line = QStringLiteral("%1 %2 %3 %4").arg(QLatin1String(command)).arg(type).arg(subtype).arg(nth);
    if (fault == Fault::DoubledLate)
        line += QStringLiteral(" %1").arg(lateCopyMs);
    return line;
}

// The line the unit reports once the fault met its request.
inline QString firedLine(Fault fault, int type, int subtype)
{
    const char *report = fault == Fault::Lost ? "lost" : fault == Fault::Dropped ? "dropped" : "doubled";
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(report)).arg(type).arg(subtype);
}

} // namespace onefault
