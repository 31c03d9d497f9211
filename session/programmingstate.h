#pragma once
// A state that programs the selected unit for as long as it is active: the production
// initialisation and the complete programming. The session asks through this interface
// whether a programming is under way.
#include <QString>

class ProgrammingState
{
public:
    virtual ~ProgrammingState() = default;

    virtual bool programmingUnderWay() const = 0;
    // What the unit may hold if its programming were broken off now, as a sentence; empty
    // when no programming that changes the unit is under way.
    virtual QString heldIfBrokenOff() const = 0;
};
