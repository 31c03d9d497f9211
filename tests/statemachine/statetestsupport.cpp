/*
 * Builds the network set-up and discovery part of the state tree by hand and drives it on
 * loopback. Waiting means running the Qt event loop, because the states, timers and sockets make
 * progress only there. The session gets its adapter and desktop first, then the states and their
 * transitions are added, and only then is the machine started and sent events. TarnConfig's
 * overrides, the network shell runner and the discovery counters are program-wide, so the fixture
 * sets them afresh for each test.
 */
#include "tests/statemachine/statetestsupport.h"

#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "session/executenetsh.h"
#include "statemachine/tarnevent.h"
#include "statemachine/tarnstate.h"
#include "statemachine/states/cabledisconnected.h"
#include "statemachine/states/checkdhcpinterface.h"
#include "statemachine/states/checknetworkcable.h"
#include "statemachine/states/checkstaticinterface.h"
#include "statemachine/states/discoverklns.h"
#include "statemachine/states/intfstaticdhcpsrvrunning.h"
#include "statemachine/states/klfailed.h"
#include "statemachine/states/selectnetworkinterface.h"
#include "statemachine/states/setupbroadcastnetwork.h"
#include "statemachine/states/waitselectkln.h"
#include "store/boardflash.h"
#include "store/dbschema.h"
#include "tests/support/eventwait.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QSettings>
#include <QThread>
#include <QTimer>

namespace tarntest {

bool waitFor(const std::function<bool()> &pred, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > timeoutMs) {
            // The test may have slept past the deadline: what fell due meanwhile runs first.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            return pred();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents returns as soon as nothing is pending, so the pause keeps the wait from
        // taking a whole core.
        QThread::msleep(1);
    }
    return true;
}

void spin(int ms)
{
    runEventsFor(ms);
}

// Build the catcher before a NetworkMachine, whose constructor copies the broadcast address into
// its adapter; a later catcher would leave the earlier address there.
BroadcastCatcher::BroadcastCatcher(int host)
{
    const QString address = loopbackAddress(host);
    TarnConfig::setBroadcastAddress(address);
    socket.bind(QHostAddress(address), KLCP_SEND_PORT);
    QObject::connect(&socket, &QUdpSocket::readyRead, [this] { drain(); });
}

BroadcastCatcher::~BroadcastCatcher() = default;

bool BroadcastCatcher::bound() const
{
    return socket.state() == QAbstractSocket::BoundState;
}

// Datagrams read in one pass share the stamp of that pass: two that came in at 40 and 50 ms and
// are read at 55 ms both count as 55.
void BroadcastCatcher::drain()
{
    QElapsedTimer now;
    now.start();
    while (socket.hasPendingDatagrams()) {
        socket.receiveDatagram();
        stamps.append(now.msecsSinceReference());
    }
}

// Both clocks count from the same reference, so a clock started at 1000 and a stamp of 1250 give
// 250. Datagrams stamped before the clock was started come out negative.
QList<qint64> BroadcastCatcher::arrivals(const QElapsedTimer &since)
{
    drain();
    QList<qint64> result;
    for (qint64 stamp : stamps)
        result.append(stamp - since.msecsSinceReference());
    return result;
}

// Drains first, so datagrams already at the socket count even when the event loop has not run
// since, as in WatchdogChecks.
int BroadcastCatcher::count()
{
    drain();
    return stamps.size();
}

WatchdogChecks::WatchdogChecks(DiscoverKLNs *discover, BroadcastCatcher &catcher)
    : catcher(catcher)
{
    // The state's one timer of its own.
    const QList<QTimer *> timers = discover->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    // With no timer or several there is no telling which one is the watchdog's, so no filter is
    // set and the list stays empty.
    if (timers.size() == 1)
        timers.first()->installEventFilter(this);
}

bool WatchdogChecks::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Timer)
        before.append(catcher.count());
    // False lets the event go on to the timer, which emits timeout only on receiving it.
    return false;
}

void NetworkStateTest::SetUp()
{
    NetworkIsolatedTest::SetUp();
    QCoreApplication::setOrganizationName("Velkor");
    QCoreApplication::setApplicationName("Tarn");
    // A plain QSettings finds its store by the organization and application names, so both must be
    // set before this clears it.
    QSettings().clear();
    TarnConfig::resetOverrides();
    setNetshRunner(&netsh);
    altSettingsResetForTest();
    DiscoverKLNs::discoveryCount = 0;
    DiscoverKLNs::lastDiscoveryCount = 0;
}

void NetworkStateTest::TearDown()
{
    // The runner is a member of this fixture, so the program's pointer to it must go before the
    // fixture does.
    setNetshRunner(nullptr);
    Board_Flash_Close();
    altSettingsResetForTest();
    TarnConfig::resetOverrides();
}

NetworkMachine::NetworkMachine(bool dhcpServerFirst)
    : session(std::make_unique<UnitSession>(CommandLineOptions()))
{
    adapter.ip = loopbackAddress(1);
    adapter.broadcast = TarnConfig::broadcastAddress();
    session->setAdapter(&adapter);
    session->setUi(&ui);
    machine = std::make_unique<TarnStateMachine>(session.get(), &ui);

    select = new SelectNetworkInterface(machine.get());
    setup = new SetupBroadcastNetwork(machine.get());
    discover = new DiscoverKLNs(machine.get());
    machine->setInitialState(dhcpServerFirst ? static_cast<QState *>(setup) : select);
    addTrans(select, setup, SelectNwDone);
    addTrans(select, select, NewNwIntfAccepted);
    addTrans(setup, discover, GatewayIsAlive);
    addTrans(setup, discover, KlnViaDhcpDiscoverd);
    addTrans(setup, select, NewNwIntfAccepted);
    addTrans(discover, select, NewNwIntfAccepted);
    addTrans(discover, setup, NoNetworkCable);

    // These are children of setup, so its transitions hold in them too: GatewayIsAlive in
    // checkDhcp leaves for discover, while NoNetworkCable in checkStatic moves only to cableDown.
    checkCable = new CheckNetworkCable(setup);
    cableDown = new CableDisconnected(setup);
    checkStatic = new CheckStaticInterface(setup);
    checkDhcp = new CheckDhcpInterface(setup);
    dhcpServer = new IntfStaticDhcpSrvRunning(setup);
    setup->setInitialState(dhcpServerFirst ? static_cast<QState *>(dhcpServer) : checkCable);
    addTrans(checkCable, checkStatic, CableConnected);
    addTrans(checkCable, cableDown, NoNetworkCable);
    addTrans(cableDown, checkStatic, CableConnected);
    addTrans(checkStatic, checkDhcp, InterfaceIsDhcp);
    addTrans(checkStatic, dhcpServer, StartDhcpServer);
    addTrans(checkStatic, cableDown, NoNetworkCable);
    addTrans(checkDhcp, dhcpServer, GatewayNotAlive);

    waitSelect = new WaitSelectKLN(discover);
    failed = new KL_Failed(discover);
    discover->setInitialState(waitSelect);
    addTrans(waitSelect, failed, KlSelect_FlashCorrupt);

    // findChildren also reaches the nested states, but only those that exist by now, so this comes
    // after the last one is made.
    for (QAbstractState *state : machine->findChildren<QAbstractState *>())
        QObject::connect(state, &QAbstractState::entered, [this, state] { entered << state->objectName(); });
}

NetworkMachine::~NetworkMachine()
{
    // stop takes effect in the event loop, hence the processEvents before anything is taken apart.
    machine->stop();
    QCoreApplication::processEvents();
    // A DHCP server started by a test ends with it; the adapter is not put back.
    session->adapterSetup.sessionEnding = true;
    session->adapterSetup.stopDhcpServer();
    machine.reset(); // the states' endpoints are hosted by the session, so they go first
}

bool NetworkMachine::startAndReach(const QString &stateName, int timeoutMs)
{
    machine->start();
    return reach(stateName, timeoutMs);
}

bool NetworkMachine::reach(const QString &stateName, int timeoutMs)
{
    return waitFor([&] { return active() == stateName; }, timeoutMs);
}

QString NetworkMachine::active() const
{
    return session->activeState ? session->activeState->objectName() : QString();
}

bool NetworkMachine::post(const QString &event)
{
    return machine->postTarnEvent(event, true);
}

void NetworkMachine::listUnit(const QString &mac)
{
    QString loc = "Loc", type = "KLR7500Q", serial = "KL1", ip = loopbackAddress(9), unitMac = mac, port = "80";
    session->dialerDiscovered(loc, type, serial, ip, unitMac, port, false, 8);
}

QStringList eventNamesOf(const QList<MachineEvent> &events)
{
    QStringList names;
    for (const MachineEvent &event : events)
        names << event.name;
    return names;
}

// The machine comes back without states and not started. It writes into events, and the session
// holds plain pointers to it, so events must outlive the machine and the session must not post
// once the machine is gone.
std::unique_ptr<TarnStateMachine> recordingMachineOn(UnitSession &session, FakeAdapter &adapter, SessionUi &ui,
                                                     QList<MachineEvent> &events)
{
    adapter.ip = loopbackAddress(1);
    adapter.broadcast = TarnConfig::broadcastAddress();
    session.setAdapter(&adapter);
    session.setUi(&ui);
    auto machine = std::make_unique<EventRecordingMachine>(&session, &ui, events);
    session.stateMachine = machine.get();
    TarnStateMachine *poster = machine.get();
    session.setEventPoster([poster](const QString &name, bool trace, const QString &ipAddr) {
        return poster->postTarnEvent(name, trace, ipAddr);
    });
    return machine;
}

EventRecordingMachine::EventRecordingMachine(UnitSession *session, SessionUi *ui, QList<MachineEvent> &events)
    : TarnStateMachine(session, ui)
    , events(events)
{
}

void EventRecordingMachine::beginSelectTransitions(QEvent *event)
{
    if (const TarnEvent *tarn = TarnState::tarnEvent(event))
        events.append({tarn->_name, tarn->_ipAddr});
}

} // namespace tarntest
