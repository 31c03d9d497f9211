/*
 * Sets up the surroundings of a unit-state benchmark: the simulated unit as a child process, and a
 * session wired to a state machine on the loopback adapter. Both rely on the Qt event loop of the
 * calling thread, which waitFor keeps turning while it checks a condition.
 */
#include "bench/support/unitbench.h"

#include "frame/commandlineoptions.h"
#include "statemachine/states/discoverklns.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QState>

namespace benchunit {

LoopbackAdapter::LoopbackAdapter(QString toolAddress, QString broadcastAddress)
    : tool(std::move(toolAddress))
    , broadcast(std::move(broadcastAddress))
{
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        // Checked only between rounds of events, so a slow handler can overrun the timeout.
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

SimUnit::~SimUnit()
{
    process.closeWriteChannel();
    // Closing its input comes first, giving the unit 3 seconds to exit by itself before it is
    // killed.
    if (!process.waitForFinished(3000))
        process.kill();
}

bool SimUnit::start(const QStringList &arguments)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("simunit")), arguments);
    return process.waitForStarted(5000)
        && waitFor([this] { return process.readAllStandardOutput().contains("ready"); }, 10000);
}

IdleMachine::IdleMachine(const QString &toolAddress, const QString &broadcastAddress, const QString &unitAddress)
    : adapter(toolAddress, broadcastAddress)
    , session(CommandLineOptions())
    , machine(&session, &ui)
{
    session.setUi(&ui);
    session.setAdapter(&adapter);
    session.stateMachine = &machine;
    session.selectedIp = unitAddress;
    session.setEventPoster([this](const QString &name, bool trace, const QString &ip) {
        return machine.postTarnEvent(name, trace, ip);
    });
    discover = new DiscoverKLNs(&machine);
    idle = new QState(discover);
    idle->setObjectName(QStringLiteral("Idle"));
    discover->setInitialState(idle);
    // The nested initial states lead the machine through discover into idle once the caller starts
    // it.
    machine.setInitialState(discover);
}

IdleMachine::~IdleMachine()
{
    machine.stop();
    // stop() only takes effect in the event loop, so a round is run while the members still exist.
    QCoreApplication::processEvents();
}

} // namespace benchunit
