#pragma once
// Counts what a channel carries, so that the log can tell it at most once a second: a
// flood of messages, datagrams or connections must not become a flood of log lines.
#include <QElapsedTimer>
#include <QtGlobal>

class TrafficCount
{
public:
    // Counts one piece of `size` bytes; true when a log line is due: the first piece, and
    // then the first after a second without a line. pieces() and bytes() then tell what
    // came since the line before, this piece included.
    bool add(qint64 size = 0);
    qint64 pieces() const { return duePieces; }
    qint64 bytes() const { return dueBytes; }

private:
    QElapsedTimer sinceLine;
    qint64 countedPieces = 0;
    qint64 countedBytes = 0;
    qint64 duePieces = 0;
    qint64 dueBytes = 0;
};
