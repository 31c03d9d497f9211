#pragma once
// Waiting on what a program writes (its log file, its terminal): a test decides only from a
// reading taken once the program has written what the test looks for, or gave up waiting.
// A program writes its lines in an order of its own, and on a loaded machine a reading
// taken when an earlier line shows may end before a later one.
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace tarntest {

// Reads with `read` until a reading holds every one of texts, at most ms milliseconds,
// letting the event loop run meanwhile. That reading, or the last one when time ran out.
QByteArray readUntilItHolds(const std::function<QByteArray()> &read, const QList<QByteArray> &texts, int ms);

// The file at path once it holds every one of texts (empty while it cannot be read).
QByteArray fileOnceItHolds(const QString &path, const QList<QByteArray> &texts, int ms);

// Reads with `read` until a reading ends with a whole line, at most ms milliseconds: a
// reading taken while the program writes a line may end within it. That reading, or the
// last one when time ran out.
QByteArray readUntilItEndsWhole(const std::function<QByteArray()> &read, int ms);

// True when what holds holds every one of texts; for a check after readUntilItHolds.
bool holdsAll(const QByteArray &what, const QList<QByteArray> &texts);

} // namespace tarntest
