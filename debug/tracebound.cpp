/*
 * Keeps a running byte count of a trace and drops lines from its front after each append until
 * both limits hold.
 */
#include "debug/tracebound.h"

TraceBound::TraceBound(int lines, qint64 bytes)
    : maxLines(lines)
    , maxBytes(bytes)
{
}

void TraceBound::append(QStringList &trace, const QStringList &lines)
{
    if (trace.size() != countedLines) {
        countedBytes = 0;
        for (const QString &line : qAsConst(trace))
            countedBytes += sizeOf(line);
    }
    for (const QString &line : lines)
        countedBytes += sizeOf(line);
    trace.append(lines);

    int drop = 0;
    // With maxBytes 10, three lines of two characters count 12, so one goes. A single line over
    // maxBytes goes too, leaving the list empty.
    while (drop < trace.size() && (trace.size() - drop > maxLines || countedBytes > maxBytes))
        countedBytes -= sizeOf(trace.at(drop++));
    trace.erase(trace.begin(), trace.begin() + drop);
    countedLines = trace.size();
}
