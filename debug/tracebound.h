#pragma once
// Keeps the trace lines that wait for the web application within a line count and a size,
// dropping the oldest. The web route takes the lines away, so the size it keeps count of
// is counted anew whenever the list is no longer the one it last saw.
#include <QStringList>
#include <QtGlobal>

class TraceBound
{
public:
    TraceBound(int maxLines, qint64 maxBytes);

    // Appends lines to trace and drops its oldest lines past either limit.
    void append(QStringList &trace, const QStringList &lines);

    // The size that counts: two bytes a character.
    static qint64 sizeOf(const QString &line) { return qint64(line.size()) * qint64(sizeof(QChar)); }

private:
    int maxLines;
    qint64 maxBytes;
    int countedLines = 0;
    qint64 countedBytes = 0;
};
