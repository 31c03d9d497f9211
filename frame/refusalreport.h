#pragma once
// Logs what outside clients cause (refused connections, bad requests) at a bounded rate:
// the first few events of an interval in full, the rest as one count when the interval
// ends. No client can then push the owner's lines out of a capped log, fill a disk, or
// cost the window a line per event.
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class RefusalReport : public QObject
{
public:
    // Where a due line goes: the owner logs it on its own category and level.
    using Sink = std::function<void(const QString &line)>;

    // Events told in full per interval; the interval is scaled with the program's timers.
    static constexpr int fullPerInterval = 5;
    static constexpr int intervalMs = 10000;

    // `what` names the events in the count line ("refused connections of port 8888").
    RefusalReport(const QString &what, Sink sink, QObject *parent = nullptr);

    // One event; `line` is its full text, logged when it is among the first of its interval.
    void report(const QString &line);

    // Events so far, logged or counted.
    qint64 total() const { return events; }

private:
    void intervalEnded();

    QString what;
    Sink sink;
    QTimer interval;
    int inInterval = 0;
    qint64 events = 0;
};
