#pragma once
// Units whose flash is still empty. "--empty fixed": a unit fresh from the factory, which
// knows only what its firmware brings (settings version, software version and special);
// it announces DbStatus "fixed settings empty" and takes a PUT_FIXED while its fixed
// settings are empty, whatever the write-allow flag of the frame says. "--empty settings":
// a unit with its fixed settings but no other settings, announcing "settings empty".
// The programming itself is taken by SimUnitProgram.
#include "simunitconfig.h"
#include "simunitdispatcher.h"

#include <QString>

#include <functional>

class SimUnitEmpty
{
public:
    explicit SimUnitEmpty(std::function<void(const QString &)> report);

    // Empties the open image at path as config.empty says and sets the offer's DbStatus.
    // Nothing to do without --empty. False and *error when the image cannot be rewritten.
    bool apply(SimUnitConfig &config, const QString &imagePath, QString *error);

    // The PUT_FIXED of a unit without fixed settings; registered before SimUnitProgram's.
    void addHandlers(SimUnitDispatcher &dispatcher);

private:
    SimReplies putFixed(const SimRequest &request);

    std::function<void(const QString &)> report;
    bool fixedEmpty = false;
};
