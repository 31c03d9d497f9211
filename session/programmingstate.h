#pragma once
// A state that programs the selected unit for as long as it is active: the production
// initialisation and the complete programming. The session asks through this interface
// whether a programming is under way.
class ProgrammingState
{
public:
    virtual ~ProgrammingState() = default;

    virtual bool programmingUnderWay() const = 0;
};
