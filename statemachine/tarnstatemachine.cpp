/*
 * Builds the nested state machine and queues the named events that drive it. createStateMachine
 * makes the states in four steps, parents before children, and after each step adds the rows of
 * transitionTable whose states then exist. At run time a state or the session posts a TarnEvent,
 * and the machine follows a matching transition of the active state or of a state around it. The
 * session and desktop pointers sit on the machine, where enterCommon fetches them on each entry.
 */
#include "statemachine/tarnstatemachine.h"

#include "frame/tarnconstants.h"
#include "session/unitsession.h"
#include "statemachine/tarnevent.h"
#include "statemachine/tarntransition.h"

#include "statemachine/states/cabledisconnected.h"
#include "statemachine/states/checkdhcpinterface.h"
#include "statemachine/states/checklogin.h"
#include "statemachine/states/checknetworkcable.h"
#include "statemachine/states/checkstaticinterface.h"
#include "statemachine/states/checkswupdate.h"
#include "statemachine/states/discoverklns.h"
#include "statemachine/states/doswupdate.h"
#include "statemachine/states/intfstaticdhcpsrvrunning.h"
#include "statemachine/states/kleditsettings.h"
#include "statemachine/states/klfailed.h"
#include "statemachine/states/klnlogin.h"
#include "statemachine/states/klproginit.h"
#include "statemachine/states/klprogsettings.h"
#include "statemachine/states/loginotheruser.h"
#include "statemachine/states/logintemppwd.h"
#include "statemachine/states/selectnetworkinterface.h"
#include "statemachine/states/setupbroadcastnetwork.h"
#include "statemachine/states/waitselectkln.h"

#include <QPointer>

#include <iterator>

TarnStateMachine::TarnStateMachine(UnitSession *session, SessionUi *ui, QObject *parent)
    : QStateMachine(parent)
    , session(session)
    , ui(ui)
{
    setObjectName(QStringLiteral("TarnStMach"));
}

// True means that the event was queued, not that a transition took it: a name that no active state
// waits for passes without effect.
bool TarnStateMachine::postTarnEvent(const QString &name, bool trace, const QString &ipAddr)
{
    auto *event = new TarnEvent(name, 1, trace);
    event->_ipAddr = ipAddr;
    return postTarnEvent(event);
}

// Takes ownership of event whatever the outcome, so the caller must not touch the pointer
// afterwards.
bool TarnStateMachine::postTarnEvent(TarnEvent *event)
{
    // QStateMachine refuses events while stopped without freeing them.
    if (!isRunning()) {
        delete event;
        return false;
    }
    // The event is only queued, so a state may post from its own onEntry: the transition under way
    // completes first.
    postEvent(event, NormalPriority);
    return true;
}

// The source state owns the new transition. Its selector 1 is the value that postTarnEvent and
// TarnState::post put on their events. With a null target the event is taken while the state stays
// active.
void addTrans(QState *source, QAbstractState *target, QString name)
{
    auto *transition = new TarnTransition(name, 1);
    if (target)
        transition->setTargetState(target);
    source->addTransition(transition);
}

namespace {

// Finds the states while the machine is built and owns none of them: each belongs to its parent
// state or the machine. A member is null until its step in createStateMachine has run.
struct StateTree
{
    QState *selectNetworkInterface = nullptr;
    QState *setupBroadcastNetwork = nullptr;
    QState *discoverKlns = nullptr;
    QState *checkNetworkCable = nullptr;
    QState *cableDisconnected = nullptr;
    QState *checkStaticInterface = nullptr;
    QState *checkDhcpInterface = nullptr;
    QState *intfStaticDhcpSrvRunning = nullptr;
    QState *waitSelectKln = nullptr;
    QState *klFailed = nullptr;
    QState *klProgInit = nullptr;
    QState *klnLogin = nullptr;
    QState *checkSwUpdate = nullptr;
    QState *doSwUpdate = nullptr;
    QState *klEditSettings = nullptr;
    QState *klProgSettings = nullptr;
    QState *checkLogin = nullptr;
    QState *loginOtherUser = nullptr;
    QState *loginTempPwd = nullptr;
};

// One transition, with its states given as members of StateTree because no state exists yet when
// the table is set up. A row of a compound state also serves its children where they have no match
// of their own: LoginTempPwd posts LoginTempPwdOk, no row of loginTempPwd takes it, so row 23 of
// klnLogin leads to checkSwUpdate.
struct TransitionRow
{
    QState *StateTree::*source;
    // An address, not a copy: the name is read when the row is added, so the table does not depend
    // on the names being constructed before it.
    const QString *event;
    QState *StateTree::*target;
};

using T = StateTree;

// Transitions 1 to 43 in the order they are added. Within a state the first added that
// accepts an event fires, so the order is part of the behaviour.
const TransitionRow transitionTable[] = {
    {&T::selectNetworkInterface, &SelectNwDone, &T::setupBroadcastNetwork},         // 1
    {&T::selectNetworkInterface, &NewNwIntfAccepted, &T::selectNetworkInterface},   // 2
    {&T::setupBroadcastNetwork, &GatewayIsAlive, &T::discoverKlns},                 // 3
    {&T::setupBroadcastNetwork, &StaticCfgKlnIsAlive, &T::discoverKlns},            // 4
    {&T::setupBroadcastNetwork, &KlnViaDhcpDiscoverd, &T::discoverKlns},            // 5
    {&T::setupBroadcastNetwork, &NewNwIntfAccepted, &T::selectNetworkInterface},    // 6
    {&T::discoverKlns, &NewNwIntfAccepted, &T::selectNetworkInterface},             // 7
    {&T::discoverKlns, &NoNetworkCable, &T::setupBroadcastNetwork},                 // 8
    {&T::checkNetworkCable, &CableConnected, &T::checkStaticInterface},             // 9
    {&T::checkNetworkCable, &NoNetworkCable, &T::cableDisconnected},                // 10
    {&T::cableDisconnected, &CableConnected, &T::checkStaticInterface},             // 11
    {&T::checkStaticInterface, &InterfaceIsDhcp, &T::checkDhcpInterface},           // 12
    {&T::checkStaticInterface, &StartDhcpServer, &T::intfStaticDhcpSrvRunning},     // 13
    {&T::checkStaticInterface, &NoNetworkCable, &T::cableDisconnected},             // 14
    {&T::checkDhcpInterface, &GatewayNotAlive, &T::intfStaticDhcpSrvRunning},       // 15
    {&T::waitSelectKln, &FixedSettingsEmpty, &T::klProgInit},                       // 16
    {&T::waitSelectKln, &SettingsEmpty, &T::klProgInit},                            // 17
    {&T::klProgInit, &ProgramFactorySettings, &T::klProgSettings},                  // 18
    {&T::waitSelectKln, &KlSelect_FlashCorrupt, &T::klFailed},                      // 19
    {&T::waitSelectKln, &KlSelected, &T::klnLogin},                                 // 20
    {&T::klnLogin, &LoginOk, &T::checkSwUpdate},                                    // 21
    {&T::klnLogin, &LoginPwdEmpty, &T::checkSwUpdate},                              // 22
    {&T::klnLogin, &LoginTempPwdOk, &T::checkSwUpdate},                             // 23
    {&T::klnLogin, &LoggedIn_1, &T::waitSelectKln},                                 // 24
    {&T::klnLogin, &StartNewDiscover, &T::waitSelectKln},                           // 25
    {&T::klnLogin, &NoResponse, &T::waitSelectKln},                                 // 26
    {&T::checkSwUpdate, &StartSwUpdate, &T::doSwUpdate},                            // 27
    {&T::checkSwUpdate, &NoSwUpdate, &T::klEditSettings},                           // 28
    {&T::checkSwUpdate, &StartNewDiscover, &T::waitSelectKln},                      // 29
    {&T::doSwUpdate, &StartNewDiscover, &T::waitSelectKln},                         // 30
    {&T::doSwUpdate, &FinishedSwUpdate, &T::klEditSettings},                        // 31
    {&T::klEditSettings, &StartNewDiscover, &T::waitSelectKln},                     // 32
    {&T::klEditSettings, &Logout, &T::waitSelectKln},                               // 33
    {&T::klEditSettings, &ProgramSettings, &T::klProgSettings},                     // 34
    {&T::klEditSettings, &ProgramFactorySettings, &T::klProgSettings},              // 35
    {&T::klProgSettings, &StartNewDiscover, &T::waitSelectKln},                     // 36
    {&T::klProgSettings, &ProgramDone, &T::waitSelectKln},                          // 37
    {&T::loginOtherUser, &LoggedIn_0, &T::checkLogin},                              // 38
    {&T::checkLogin, &LoginForgotPwd, &T::loginTempPwd},                            // 39
    {&T::klProgInit, &StartNewDiscover, &T::waitSelectKln},                         // 40
    // Every state that holds the unit's login lets it go on a logout, the exit's first.
    {&T::checkSwUpdate, &Logout, &T::waitSelectKln},                                // 41
    {&T::doSwUpdate, &Logout, &T::waitSelectKln},                                   // 42
    {&T::klProgSettings, &Logout, &T::waitSelectKln},                               // 43
};
// This checks the count alone. createStateMachine adds the rows in the ranges 1-8, 9-15, 16-37 and
// 38-43, so a new row also needs a range that reaches it.
static_assert(std::size(transitionTable) == 43, "one row per transition");

// Adds the table's transitions first..last (numbered from 1); their states exist by then.
void addTransitions(const StateTree &tree, int first, int last)
{
    // Both ends are included: 9 to 15 reads the indexes 8 to 14, seven rows.
    for (int number = first; number <= last; ++number) {
        const TransitionRow &row = transitionTable[number - 1];
        // The source must exist, since addTrans calls it directly; a target still null would raise
        // no error and give a transition that leads nowhere.
        addTrans(tree.*row.source, tree.*row.target, *row.event);
    }
}

} // namespace

// Returns the machine complete but not started; an event posted before the start is deleted and
// reported as false. A null session is accepted and only skips the links to it.
TarnStateMachine *createStateMachine(UnitSession *session, SessionUi *ui, QObject *parent)
{
    auto *machine = new TarnStateMachine(session, ui, parent);
    if (session)
        session->stateMachine = machine;

    // Each step adds only the transitions whose states exist by then; the states' own
    // constructors run here too (DiscoverKLNs loads the schema library).
    StateTree tree;
    tree.selectNetworkInterface = new SelectNetworkInterface(machine);
    tree.setupBroadcastNetwork = new SetupBroadcastNetwork(machine);
    tree.discoverKlns = new DiscoverKLNs(machine);
    machine->setInitialState(tree.selectNetworkInterface);
    addTransitions(tree, 1, 8);

    // As children of setupBroadcastNetwork these states change among themselves by rows 9 to 15
    // without leaving it, and its rows 3 to 6 apply whichever of them is active.
    tree.checkNetworkCable = new CheckNetworkCable(tree.setupBroadcastNetwork);
    tree.cableDisconnected = new CableDisconnected(tree.setupBroadcastNetwork);
    tree.checkStaticInterface = new CheckStaticInterface(tree.setupBroadcastNetwork);
    tree.checkDhcpInterface = new CheckDhcpInterface(tree.setupBroadcastNetwork);
    tree.intfStaticDhcpSrvRunning = new IntfStaticDhcpSrvRunning(tree.setupBroadcastNetwork);
    // A transition to the compound state itself begins here, as with row 8 when the cable is lost.
    // Without an initial state QStateMachine would stop with an error on entering it.
    tree.setupBroadcastNetwork->setInitialState(tree.checkNetworkCable);
    addTransitions(tree, 9, 15);

    // Rows 7 and 8 of discoverKlns cover its children too: a newly accepted adapter leads even
    // from klEditSettings back to selectNetworkInterface.
    tree.waitSelectKln = new WaitSelectKLN(tree.discoverKlns);
    tree.klFailed = new KL_Failed(tree.discoverKlns);
    tree.klProgInit = new KL_ProgInit(tree.discoverKlns);
    tree.klnLogin = new KLN_Login(tree.discoverKlns);
    tree.checkSwUpdate = new CheckSwUpdate(tree.discoverKlns);
    tree.doSwUpdate = new DoSwUpdate(tree.discoverKlns);
    tree.klEditSettings = new KL_EditSettings(tree.discoverKlns);
    tree.klProgSettings = new KL_ProgSettings(tree.discoverKlns);
    addTransitions(tree, 16, 37);
    tree.discoverKlns->setInitialState(tree.waitSelectKln);

    tree.checkLogin = new CheckLogin(tree.klnLogin);
    tree.loginOtherUser = new LoginOtherUser(tree.klnLogin);
    tree.loginTempPwd = new LoginTempPwd(tree.klnLogin);
    // KlSelected enters klnLogin by row 20 and so starts at checkLogin.
    tree.klnLogin->setInitialState(tree.checkLogin);
    addTransitions(tree, 38, 43);

    if (session) {
        // The QPointer turns null when the machine is destroyed, so a session that posts after
        // that gets false instead of a call into freed memory.
        QPointer<TarnStateMachine> guarded(machine);
        session->setEventPoster([guarded](const QString &name, bool trace, const QString &ipAddr) {
            return guarded && guarded->postTarnEvent(name, trace, ipAddr);
        });
    }
    return machine;
}
