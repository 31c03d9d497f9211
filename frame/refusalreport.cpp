/*
 * Counts events in an interval that opens with its first event, hands the early lines to the sink
 * and sums up the rest when the timer fires.
 */
#include "frame/refusalreport.h"

#include "frame/tarnconfig.h"

#include <utility>

RefusalReport::RefusalReport(const QString &what, Sink sink, QObject *parent)
    : QObject(parent)
    , what(what)
    , sink(std::move(sink))
{
    interval.setSingleShot(true);
    connect(&interval, &QTimer::timeout, this, &RefusalReport::intervalEnded);
}

void RefusalReport::report(const QString &line)
{
    ++events;
    if (!interval.isActive())
        interval.start(TarnConfig::scaledMs(intervalMs));
    if (++inInterval <= fullPerInterval)
        sink(line);
}

void RefusalReport::intervalEnded()
{
    interval.stop();
    // Twelve events leave 12 - 5 = 7 to count; three give -2, and nothing is logged.
    const int held = std::exchange(inInterval, 0) - fullPerInterval;
    if (held > 0)
        sink(QStringLiteral("%1: %2 more in the last %3 s, not logged one by one")
                 .arg(what)
                 .arg(held)
                 .arg(TarnConfig::scaledMs(intervalMs) / 1000.0));
}
