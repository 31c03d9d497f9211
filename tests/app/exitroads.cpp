/*
 * Takes one exit road from inside the test's own process, by closing the window, raising a real
 * signal or asking "/quit", then runs an event loop in which the exit can finish.
 */
#include "tests/app/exitroads.h"

#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "tests/app/restroad.h"

#include <QEventLoop>
#include <QTimer>

#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

ExitRoads::ExitRoads(TarnApp &app, quint16 httpPort)
    : app(app)
    , httpPort(httpPort)
{
    // Connected before start(), so that a caught signal already has its receiver.
    QObject::connect(&exitSignals, &ExitSignals::exitRequested, app.window.get(),
                     &TarnMainWindow::on_actionExit_triggered);
    exitSignals.start();
}

void ExitRoads::take(ExitRoad road)
{
    // The signals go to this very process: uncaught, their default action would end the test
    // program.
    switch (road) {
    case ExitRoad::WindowClosed:
        app.window->close();
        break;
    case ExitRoad::Sigint:
        ::kill(::getpid(), SIGINT);
        break;
    case ExitRoad::Sigterm:
        ::kill(::getpid(), SIGTERM);
        break;
    case ExitRoad::Sighup:
        ::kill(::getpid(), SIGHUP);
        break;
    case ExitRoad::WindowClosedThenSigterm:
        app.window->close();
        ::kill(::getpid(), SIGTERM);
        break;
    case ExitRoad::Quit:
        EXPECT_EQ(restroad::Rest(httpPort).get("/quit").status, 200);
        break;
    }
}

bool ExitRoads::runUntilTheProgramEnds(int ms)
{
    QEventLoop programLoop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &programLoop, &QEventLoop::quit);
    guard.start(ms);
    programLoop.exec(); // QCoreApplication::exit() ends it
    // A single-shot timer is inactive once it fires: with 20000 ms, an exit after 800 ms leaves it
    // active, giving true.
    return guard.isActive();
}
