/*
 * Reports each command's outcome in queue order, taking entries off the list before their
 * callbacks run.
 */
#include "statemachine/requests/queuedcommands.h"

void QueuedCommands::follow(const Done &done)
{
    if (!commands.isEmpty())
        commands.last() = done;
}

void QueuedCommands::answered()
{
    if (commands.isEmpty())
        return;
    const Done done = commands.takeFirst();
    if (done)
        done(true);
}

void QueuedCommands::dropAll()
{
    // Iterating a copy keeps commands a callback adds meanwhile waiting.
    const QList<Done> dropped = commands;
    commands.clear();
    for (const Done &done : dropped) {
        if (done)
            done(false);
    }
}
