// The simulated unit: answers KLCP on a loopback address as a unit does, steered through
// its standard input (see simunitcontrol.h). Options: see simunitconfig.h.
#include "simunit.h"
#include "simunitconfig.h"
#include "simunitcontrol.h"
#include "simunitempty.h"
#include "simunithandlers.h"
#include "simunitimage.h"
#include "simunitlogin.h"
#include "simunitprogram.h"
#include "simunitsettings.h"
#include "simunitstatus.h"
#include "simunitupdate.h"

#include "store/dbsprint.h"

#include <QCoreApplication>

// Returns 2 for options that do not parse, 1 when a later setup step fails, and otherwise the
// event loop's own result. Each failure is also written as an "error" line.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Standard output is the control channel: the store's console lines stay off it.
    dbsPrintMask = 0;

    SimUnitConfig config;
    QString error;
    if (!config.parse(app.arguments().mid(1), &error)) {
        SimUnitControl::writeLine(QStringLiteral("error %1").arg(error));
        return 2;
    }
    SimUnitImage image;
    // markImage runs only after create has succeeded. An error text that is still empty therefore
    // points to markImage, which takes no error argument.
    if (!image.create(config, &error) || !SimUnitSettings::markImage()) {
        if (error.isEmpty())
            error = QStringLiteral("cannot name the channels and call-list entries");
        SimUnitControl::writeLine(QStringLiteral("error %1").arg(error));
        return 1;
    }

    SimUnitEmpty empty(&SimUnitControl::writeLine);
    if (!empty.apply(config, image.path(), &error)) {
        SimUnitControl::writeLine(QStringLiteral("error %1").arg(error));
        return 1;
    }

    // The objects below register on this unit's dispatcher and hand each other lambdas that
    // capture locals by reference, so they must all live until app.exec returns.
    SimUnit unit(config, &SimUnitControl::writeLine);
    empty.addHandlers(unit.dispatcher());
    addDiscoveryHandlers(unit.dispatcher(), config);
    addSettingsReadHandlers(unit.dispatcher());
    SimUnitLogin login(&SimUnitControl::writeLine);
    login.addHandlers(unit.dispatcher());
    // Called before a frame is dispatched, so login sees it even when the unit then stays silent
    // or answers with a NACK.
    unit.frameTaken = [&login](const uint8_t *frame) { login.witness(frame); };
    SimUnitSettings settings(&SimUnitControl::writeLine);
    settings.addHandlers(unit.dispatcher());
    SimUnitStatus status(&SimUnitControl::writeLine);
    status.addHandlers(unit.dispatcher());
    SimUnitProgram program(unit, &SimUnitControl::writeLine);
    program.rebootAfterStop = config.stopRestarts;
    program.restarted = [&status](bool powerCut, int reason) {
        status.restarted(powerCut, simstatus::ResetReason(reason));
    };
    program.addHandlers(unit.dispatcher());
    SimUnitUpdate update(&SimUnitControl::writeLine,
                         [&program] { program.reboot(false, simstatus::ResetSwUpdate); });
    update.addHandlers(unit.dispatcher());
    // The sockets are bound only once the handlers are registered, so no request can meet a
    // half-filled dispatcher.
    if (!unit.start(&error)) {
        SimUnitControl::writeLine(QStringLiteral("error %1").arg(error));
        return 1;
    }
    SimUnitControl control(unit, config, login, settings);
    control.setProgram(&program);
    control.setUpdate(&update);
    control.setStatus(&status);
    // Written last: whoever waits for this line can send at once, since the sockets are bound and
    // the control object is wired up.
    SimUnitControl::writeLine(
        QStringLiteral("ready %1 %2").arg(config.address.toString()).arg(config.listenPort));
    return app.exec();
}
