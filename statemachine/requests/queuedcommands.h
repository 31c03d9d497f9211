#pragma once
// The commands of the editing session (a CLI line, an output, the pulse counters) from the
// moment they join its request queue until the unit has answered them or the session has
// dropped them unanswered, oldest first: whoever asked for one learns which it was.
#include <QList>

#include <functional>

class QueuedCommands
{
public:
    // true: the unit answered the command; false: it was dropped unanswered.
    using Done = std::function<void(bool reached)>;

    // A command joined the queue.
    void add() { commands.append(Done()); }
    // The command added last reports to `done`.
    void follow(const Done &done);
    bool waiting() const { return !commands.isEmpty(); }
    // The oldest command was answered by the unit (the queue sends them in order).
    void answered();
    // None of the commands waiting will be answered any more.
    void dropAll();

private:
    QList<Done> commands;
};
