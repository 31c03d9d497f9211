#pragma once
// The ways a user ends the running program, wired as its main() wires them: the window
// closed, Ctrl+C, SIGTERM, a closed terminal (SIGHUP) and GET "/quit". Each ends the
// program's event loop, which a later nested loop of the same test program would not
// outlive: a test takes one road only.
#include "app/exitsignals.h"

#include <QtGlobal>

#include <ostream>

class TarnApp;

// WindowClosedThenSigterm: the window's close, and before the program has ended, SIGTERM.
enum class ExitRoad { WindowClosed, Sigint, Sigterm, Sighup, Quit, WindowClosedThenSigterm };

// A case of a table of exits: the road, and where the program is when it is taken.
template <typename Moment>
struct ExitRow
{
    const char *name;
    ExitRoad road;
    Moment moment;
};

template <typename Moment>
void PrintTo(const ExitRow<Moment> &row, std::ostream *out)
{
    *out << row.name;
}

class ExitRoads
{
public:
    // The signals are caught from now on and reach the program's exit action; "/quit" is
    // asked at httpPort.
    ExitRoads(TarnApp &app, quint16 httpPort);

    void take(ExitRoad road);
    // Runs the program's event loop until the program ends it; false when it did not
    // within `ms`.
    static bool runUntilTheProgramEnds(int ms);

private:
    TarnApp &app;
    const quint16 httpPort;
    ExitSignals exitSignals;
};
