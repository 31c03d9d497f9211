// The machine createStateMachine builds: its state tree and transition table as built, and
// the way events move it. The routes run on a copy of the built tree made of plain states,
// because the real states open sockets, start timers and broadcast on entry.
#include "statemachinetestsupport.h"

#include "frame/commandlineoptions.h"
#include "frame/tarnconstants.h"
#include "session/unitsession.h"
#include "statemachine/tarnevent.h"
#include "statemachine/tarnstate.h"
#include "statemachine/tarnstatemachine.h"
#include "statemachine/tarntransition.h"

#include <QHash>
#include <QTest>

#include <iterator>
#include <memory>

using namespace statemachinetest;

namespace {

// A null state gives an empty name, so a state without an initial state compares equal to an empty
// entry in the expected tables.
QString nameOf(const QAbstractState *state)
{
    return state ? state->objectName() : QString();
}

// The search is limited to direct children because findChildren descends through the whole tree by
// default. Qt keeps children in the order they were added, so the result also shows the creation
// order.
QList<QAbstractState *> childStates(const QState *parent)
{
    return parent->findChildren<QAbstractState *>(QString(), Qt::FindDirectChildrenOnly);
}

class BuiltMachineTest : public DebugLogTest
{
protected:
    // The base fixture is set up first, then the machine is built against the session. Nothing is
    // started here, so building alone triggers no state's entry code.
    void SetUp() override
    {
        DebugLogTest::SetUp();
        machine.reset(createStateMachine(&session, nullptr, nullptr));
    }

    // Searches the whole tree, not just the top level, and gives null when no state has the name.
    // That the names are unique is checked by the state tree test, on which the other lookups
    // rely.
    QState *state(const QString &name) const
    {
        return machine->findChild<QState *>(name);
    }

    // Declared before the machine so that it is destroyed after it: the machine keeps a pointer to
    // the session.
    UnitSession session{CommandLineOptions()};
    std::unique_ptr<TarnStateMachine> machine;
};

TEST_F(BuiltMachineTest, RegistersWithTheSessionWithoutStarting)
{
    EXPECT_EQ(machine->objectName(), QStringLiteral("TarnStMach"));
    EXPECT_EQ(session.stateMachine, machine.get());
    EXPECT_EQ(machine->session, &session);
    EXPECT_FALSE(machine->isRunning());
    // The poster reaches the machine, which takes nothing while stopped.
    EXPECT_FALSE(session.postMachineEvent(StartNewDiscover, true));
}

TEST_F(BuiltMachineTest, StateTreeInCreationOrder)
{
    // One expected state. The rows of one parent stand in creation order, since their order is
    // compared too.
    struct Node
    {
        QString name;
        QString parent; // empty: the machine
        QString initial;
    };
    const Node tree[] = {
        {"SelectNetworkInterface", "", ""},
        {"SetupBroadcastNetwork", "", "CheckNetworkCable"},
        {"DiscoverKLNs", "", "WaitSelectKLN"},
        {"CheckNetworkCable", "SetupBroadcastNetwork", ""},
        {"CableDisconnected", "SetupBroadcastNetwork", ""},
        {"CheckStaticInterface", "SetupBroadcastNetwork", ""},
        {"CheckDhcpInterface", "SetupBroadcastNetwork", ""},
        {"IntfStaticDhcpSrvRunning", "SetupBroadcastNetwork", ""},
        {"WaitSelectKLN", "DiscoverKLNs", ""},
        {"KL_Failed", "DiscoverKLNs", ""},
        {"KL_ProgInit", "DiscoverKLNs", ""},
        {"KLN_Login", "DiscoverKLNs", "CheckLogin"},
        {"CheckSwUpdate", "DiscoverKLNs", ""},
        {"DoSwUpdate", "DiscoverKLNs", ""},
        {"KL_EditSettings", "DiscoverKLNs", ""},
        {"KL_ProgSettings", "DiscoverKLNs", ""},
        {"CheckLogin", "KLN_Login", ""},
        {"LoginOtherUser", "KLN_Login", ""},
        {"LoginTempPwd", "KLN_Login", ""},
    };

    // The machine is itself a QState, so its initial state is read like that of any compound
    // state, but it has no row of its own in the table.
    EXPECT_EQ(nameOf(machine->initialState()), QStringLiteral("SelectNetworkInterface"));
    // Counts every descendant at any depth, without the machine itself. With the check below that
    // each listed name occurs exactly once, it proves that no state exists beyond the 19 rows.
    EXPECT_EQ(machine->findChildren<QAbstractState *>().size(), int(std::size(tree)));
    QHash<QString, QStringList> children;
    for (const Node &node : tree) {
        SCOPED_TRACE(node.name.toStdString());
        // Looks for all matches rather than the first, so a second state of the same name is
        // noticed. The assertion also keeps first() from running on an empty list.
        const auto found = machine->findChildren<QState *>(node.name);
        ASSERT_EQ(found.size(), 1);
        QState *s = found.first();
        EXPECT_NE(dynamic_cast<TarnState *>(s), nullptr);
        // Top-level states have the machine as their parent state, which the table writes as an
        // empty parent.
        EXPECT_EQ(s->parentState(), node.parent.isEmpty() ? machine.get() : state(node.parent));
        EXPECT_EQ(nameOf(s->initialState()), node.initial);
        EXPECT_EQ(s->childMode(), QState::ExclusiveStates);
        // Gathers the expected child names by parent in row order. The empty key, for example,
        // collects SelectNetworkInterface, SetupBroadcastNetwork and DiscoverKLNs.
        children[node.parent].append(node.name);
    }
    // The hash visits the parents in no fixed order, which does no harm as each parent's list is
    // compared by itself. Parents without children have no key here, but an unexpected child under
    // one would already break the total above.
    for (auto it = children.cbegin(); it != children.cend(); ++it) {
        const QState *parent = it.key().isEmpty() ? machine.get() : state(it.key());
        QStringList built;
        for (const QAbstractState *child : childStates(parent))
            built.append(child->objectName());
        EXPECT_EQ(built, it.value()) << it.key().toStdString();
    }
}

// One expected transition, with the states given by name. The target is the state named in the
// transition, which can be a compound one; where the machine comes to rest then depends on initial
// states.
struct Route
{
    QString source;
    QString event;
    QString target;
};

// The transition table: number n is row n - 1.
const Route transitionTable[] = {
    {"SelectNetworkInterface", "SelectNwDone", "SetupBroadcastNetwork"},
    {"SelectNetworkInterface", "NewNwIntfAccepted", "SelectNetworkInterface"},
    {"SetupBroadcastNetwork", "GatewayIsAlive", "DiscoverKLNs"},
    {"SetupBroadcastNetwork", "StaticCfgKlnIsAlive", "DiscoverKLNs"},
    {"SetupBroadcastNetwork", "KlnViaDhcpDiscoverd", "DiscoverKLNs"},
    {"SetupBroadcastNetwork", "NewNwIntfAccepted", "SelectNetworkInterface"},
    {"DiscoverKLNs", "NewNwIntfAccepted", "SelectNetworkInterface"},
    {"DiscoverKLNs", "NoNetworkCable", "SetupBroadcastNetwork"},
    {"CheckNetworkCable", "CableConnected", "CheckStaticInterface"},
    {"CheckNetworkCable", "NoNetworkCable", "CableDisconnected"},
    {"CableDisconnected", "CableConnected", "CheckStaticInterface"},
    {"CheckStaticInterface", "InterfaceIsDhcp", "CheckDhcpInterface"},
    {"CheckStaticInterface", "StartDhcpServer", "IntfStaticDhcpSrvRunning"},
    {"CheckStaticInterface", "NoNetworkCable", "CableDisconnected"},
    {"CheckDhcpInterface", "GatewayNotAlive", "IntfStaticDhcpSrvRunning"},
    {"WaitSelectKLN", "FixedSettingsEmpty", "KL_ProgInit"},
    {"WaitSelectKLN", "SettingsEmpty", "KL_ProgInit"},
    {"KL_ProgInit", "ProgramFactorySettings", "KL_ProgSettings"},
    {"WaitSelectKLN", "KlSelect_FlashCorrupt", "KL_Failed"},
    {"WaitSelectKLN", "KlSelected", "KLN_Login"},
    {"KLN_Login", "LoginOk", "CheckSwUpdate"},
    {"KLN_Login", "LoginPwdEmpty", "CheckSwUpdate"},
    {"KLN_Login", "LoginTempPwdOk", "CheckSwUpdate"},
    {"KLN_Login", "LoggedIn_1", "WaitSelectKLN"},
    {"KLN_Login", "StartNewDiscover", "WaitSelectKLN"},
    {"KLN_Login", "NoResponse", "WaitSelectKLN"},
    {"CheckSwUpdate", "StartSwUpdate", "DoSwUpdate"},
    {"CheckSwUpdate", "NoSwUpdate", "KL_EditSettings"},
    {"CheckSwUpdate", "StartNewDiscover", "WaitSelectKLN"},
    {"DoSwUpdate", "StartNewDiscover", "WaitSelectKLN"},
    {"DoSwUpdate", "FinishedSwUpdate", "KL_EditSettings"},
    {"KL_EditSettings", "StartNewDiscover", "WaitSelectKLN"},
    {"KL_EditSettings", "Logout", "WaitSelectKLN"},
    {"KL_EditSettings", "ProgramSettings", "KL_ProgSettings"},
    {"KL_EditSettings", "ProgramFactorySettings", "KL_ProgSettings"},
    {"KL_ProgSettings", "StartNewDiscover", "WaitSelectKLN"},
    {"KL_ProgSettings", "ProgramDone", "WaitSelectKLN"},
    {"LoginOtherUser", "LoggedIn_0", "CheckLogin"},
    {"CheckLogin", "LoginForgotPwd", "LoginTempPwd"},
    {"KL_ProgInit", "StartNewDiscover", "WaitSelectKLN"},
    {"CheckSwUpdate", "Logout", "WaitSelectKLN"},
    {"DoSwUpdate", "Logout", "WaitSelectKLN"},
    {"KL_ProgSettings", "Logout", "WaitSelectKLN"},
};

TEST_F(BuiltMachineTest, TransitionTableAsBuilt)
{
    // Only the order within a state decides which transition fires, so each state's list
    // is compared in order.
    QHash<QString, QList<Route>> expected;
    // Grouping keeps the row order within a source and drops the order between sources.
    // WaitSelectKLN gets numbers 16, 17, 19 and 20 in that order, and number 18, which belongs to
    // KL_ProgInit, has no influence on it.
    for (const Route &route : transitionTable)
        expected[route.source].append(route);

    QHash<QString, QList<Route>> built;
    int count = 0;
    for (QState *source : machine->findChildren<QState *>()) {
        for (QAbstractTransition *transition : source->transitions()) {
            // Qt returns the base type, while the event name and the selector are fields of
            // TarnTransition. The assertion comes before these fields are read, as the cast gives
            // null for any other kind of transition.
            const auto *tarn = dynamic_cast<TarnTransition *>(transition);
            ASSERT_NE(tarn, nullptr) << source->objectName().toStdString();
            // The table has no column for the selector or for further targets because every
            // transition is held to selector 1 and a single target here.
            EXPECT_EQ(tarn->_selector, 1);
            EXPECT_EQ(tarn->targetStates().size(), 1);
            built[source->objectName()].append({source->objectName(), tarn->_name, nameOf(tarn->targetState())});
            ++count;
        }
    }
    // The loop below walks the built states, so a table row whose source does not exist would
    // never be looked at there. The total exposes such a row.
    EXPECT_EQ(count, int(std::size(transitionTable)));
    // States without outgoing transitions are visited too: for KL_Failed or LoginTempPwd both
    // lists are empty, and a transition added to them would show up as a size difference.
    for (QState *source : machine->findChildren<QState *>()) {
        const QString name = source->objectName();
        const QList<Route> want = expected.value(name);
        const QList<Route> got = built.value(name);
        // Must stop the test on a mismatch, since the loop indexes both lists by the length of the
        // expected one.
        ASSERT_EQ(got.size(), want.size()) << name.toStdString();
        for (int i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].event, want[i].event) << name.toStdString() << " #" << i;
            EXPECT_EQ(got[i].target, want[i].target) << name.toStdString() << " #" << i;
        }
    }
}

// A state that only logs and tracks activeState, standing in for a real one.
class PlainState : public TarnState
{
public:
    using TarnState::TarnState;

protected:
    // Every plain state logs under app_d, whatever category the real state of that name uses. The
    // expected lines of the copied machine depend on this.
    void onEntry(QEvent *) override { enterCommon(app_d()); }
    void onExit(QEvent *) override { exitCommon(app_d()); }
};

// The built tree and transitions copied onto plain states, started in any state.
class CopiedMachine
{
public:
    // Works in two passes. All states are copied first, and only then are initial states and
    // transitions set, because a transition can lead to a state that comes later in the tree. The
    // built machine is only read and never started.
    CopiedMachine()
        : built(createStateMachine(&builtSession, nullptr, nullptr))
        , copy(&copySession, nullptr)
    {
        // Entering the machine itself in the map lets its top-level children find their parent
        // like any others, and has its initial state copied by the same loop.
        copies[built.get()] = &copy;
        copyChildren(built.get());
        // The hash order of the states does not matter, but the transitions of one state are added
        // in their original order, which decides between transitions that match the same event.
        for (auto it = copies.cbegin(); it != copies.cend(); ++it) {
            auto *original = qobject_cast<QState *>(it.key());
            auto *copied = qobject_cast<QState *>(it.value());
            // States without an initial state are skipped, so the copy stays without one as well.
            if (original->initialState())
                copied->setInitialState(copies.value(original->initialState()));
            for (QAbstractTransition *transition : original->transitions()) {
                // Every transition is a TarnTransition; the table test checks that.
                if (const auto *tarn = dynamic_cast<TarnTransition *>(transition))
                    addTrans(copied, copies.value(tarn->targetState()), tarn->_name);
            }
        }
    }

    // Stopping only takes effect when the event loop runs, so events are processed once before the
    // members are destroyed.
    ~CopiedMachine()
    {
        copy.stop();
        QCoreApplication::processEvents();
    }

    // Starts with `name` as the innermost state, the initial states pointing there.
    bool startIn(const QString &name)
    {
        // Searched in the copy, because the built machine has a state of the same name. An unknown
        // name returns false, which fails the assertion in the calling test.
        QAbstractState *target = copy.findChild<QAbstractState *>(name);
        if (!target)
            return false;
        // Climbs from the target and makes each state the initial state of its parent, ending at
        // the machine, which has no parent state. For LoginTempPwd this sets KLN_Login to
        // LoginTempPwd, DiscoverKLNs to KLN_Login and the machine to DiscoverKLNs. These changes
        // stay: a route that leaves one of these ancestors and enters it again would arrive at the
        // start state and not at the built initial state.
        for (QAbstractState *s = target; s->parentState(); s = s->parentState())
            s->parentState()->setInitialState(s);
        copy.start();
        // The start is carried out by the event loop, so it has to be waited for. The name must be
        // that of a state without children: with KLN_Login its child is entered right after it,
        // and the wait would run out.
        return QTest::qWaitFor([&] { return copySession.activeState == target; }, 2000);
    }

    // Empty while no state is active.
    QString active() const { return nameOf(copySession.activeState); }

    // Posts the event and lets the machine take it; a dropped event leaves no other trace.
    void deliver(const QString &event, quint8 value = 1)
    {
        // The value becomes the selector of the event. The default of 1 is what all built
        // transitions ask for, so another value gives an event with a known name that no
        // transition takes.
        copy.postTarnEvent(new TarnEvent(event, value, false));
        // There is no condition to wait for when an event is dropped, so the loop simply gives the
        // machine several turns to take it.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Returns at once if the state is already active. For an event that should be dropped this
    // holds from the beginning, so the result means something only after deliver() has let the
    // machine handle the event.
    bool reaches(const QString &name)
    {
        return QTest::qWaitFor([&] { return active() == name; }, 2000);
    }

private:
    // Copies depth first, a parent always before its children. The original passed in must already
    // be in the map, or its children would get no parent. Direct children are taken in creation
    // order, so the copy keeps that order.
    void copyChildren(QState *original)
    {
        for (QAbstractState *child : childStates(original)) {
            copies[child] = new PlainState(child->objectName(), qobject_cast<QState *>(copies.value(original)));
            copyChildren(qobject_cast<QState *>(child));
        }
    }

    // The order of these members matters: each machine is built from the session declared before
    // it and is destroyed ahead of that session.
    UnitSession builtSession{CommandLineOptions()};
    std::unique_ptr<TarnStateMachine> built;
    UnitSession copySession{CommandLineOptions()};
    TarnStateMachine copy;
    // Leads from each built state to its copy, with the two machines as one of the pairs. It owns
    // nothing; the copied states belong to their parents in the copy.
    QHash<QAbstractState *, QAbstractState *> copies;
};

class CopiedMachineTest : public DebugLogTest
{
};

// One route as seen from outside: where the machine rests before the event and where it rests
// afterwards. The target can therefore differ from the one in the transition table.
struct Step
{
    QString from;
    QString event;
    QString to; // the innermost active state afterwards; from itself when the event is dropped
    // Left out in most rows; 1 matches the transitions.
    quint8 value = 1;
};

TEST_F(CopiedMachineTest, EventsLeadToTheirInnermostState)
{
    // The number behind a row is that of the transition it takes. Rows without one either repeat a
    // transition from another child or expect the event to be dropped. An event that the innermost
    // state does not take is offered to its ancestors: CheckDhcpInterface has no transition for
    // GatewayIsAlive, so number 3 of SetupBroadcastNetwork fires, leads to DiscoverKLNs and comes
    // to rest in its initial state WaitSelectKLN. A self-transition would look like a dropped
    // event here, so number 2 is left to the test of the exit and entry order.
    const Step steps[] = {
        // Network set-up.
        {"SelectNetworkInterface", "SelectNwDone", "CheckNetworkCable"},                // 1
        {"CheckDhcpInterface", "GatewayIsAlive", "WaitSelectKLN"},                      // 3
        {"CableDisconnected", "StaticCfgKlnIsAlive", "WaitSelectKLN"},                  // 4
        {"CheckStaticInterface", "KlnViaDhcpDiscoverd", "WaitSelectKLN"},               // 5
        {"IntfStaticDhcpSrvRunning", "NewNwIntfAccepted", "SelectNetworkInterface"},    // 6
        {"CheckNetworkCable", "CableConnected", "CheckStaticInterface"},                // 9
        {"CheckNetworkCable", "NoNetworkCable", "CableDisconnected"},                   // 10
        {"CableDisconnected", "CableConnected", "CheckStaticInterface"},                // 11
        {"CheckStaticInterface", "InterfaceIsDhcp", "CheckDhcpInterface"},              // 12
        {"CheckStaticInterface", "StartDhcpServer", "IntfStaticDhcpSrvRunning"},        // 13
        {"CheckStaticInterface", "NoNetworkCable", "CableDisconnected"},                // 14
        {"CheckDhcpInterface", "GatewayNotAlive", "IntfStaticDhcpSrvRunning"},          // 15
        {"CableDisconnected", "NoNetworkCable", "CableDisconnected"},
        {"CheckDhcpInterface", "NoNetworkCable", "CheckDhcpInterface"},
        // Leaving the discovery from any of its states.
        {"KL_Failed", "NewNwIntfAccepted", "SelectNetworkInterface"},                   // 7
        {"LoginTempPwd", "NewNwIntfAccepted", "SelectNetworkInterface"},                // 7
        {"WaitSelectKLN", "NoNetworkCable", "CheckNetworkCable"},                       // 8
        {"KL_Failed", "NoNetworkCable", "CheckNetworkCable"},
        {"KL_ProgInit", "NoNetworkCable", "CheckNetworkCable"},
        {"CheckLogin", "NoNetworkCable", "CheckNetworkCable"},
        {"LoginTempPwd", "NoNetworkCable", "CheckNetworkCable"},
        {"CheckSwUpdate", "NoNetworkCable", "CheckNetworkCable"},
        {"DoSwUpdate", "NoNetworkCable", "CheckNetworkCable"},
        {"KL_EditSettings", "NoNetworkCable", "CheckNetworkCable"},
        {"KL_ProgSettings", "NoNetworkCable", "CheckNetworkCable"},
        // Selection and login.
        {"WaitSelectKLN", "FixedSettingsEmpty", "KL_ProgInit"},                         // 16
        {"WaitSelectKLN", "SettingsEmpty", "KL_ProgInit"},                              // 17
        {"KL_ProgInit", "ProgramFactorySettings", "KL_ProgSettings"},                   // 18
        {"WaitSelectKLN", "KlSelect_FlashCorrupt", "KL_Failed"},                        // 19
        {"WaitSelectKLN", "KlSelected", "CheckLogin"},                                  // 20
        {"CheckLogin", "LoginOk", "CheckSwUpdate"},                                     // 21
        {"LoginTempPwd", "LoginPwdEmpty", "CheckSwUpdate"},                             // 22
        {"LoginTempPwd", "LoginTempPwdOk", "CheckSwUpdate"},                            // 23
        {"CheckLogin", "LoggedIn_1", "WaitSelectKLN"},                                  // 24
        {"CheckLogin", "StartNewDiscover", "WaitSelectKLN"},                            // 25
        {"LoginTempPwd", "StartNewDiscover", "WaitSelectKLN"},                          // 25
        {"LoginOtherUser", "NoResponse", "WaitSelectKLN"},                              // 26
        {"LoginOtherUser", "LoggedIn_0", "CheckLogin"},                                 // 38
        {"CheckLogin", "LoginForgotPwd", "LoginTempPwd"},                               // 39
        {"LoginTempPwd", "LoginForgotPwd", "LoginTempPwd"},
        {"CheckLogin", "LoggedIn_0", "CheckLogin"},
        {"KL_Failed", "KlSelected", "KL_Failed"},
        {"KL_Failed", "KlSelect_FlashCorrupt", "KL_Failed"},
        {"KL_ProgInit", "ProgramDone", "KL_ProgInit"},
        // Firmware, editing and programming.
        {"CheckSwUpdate", "StartSwUpdate", "DoSwUpdate"},                               // 27
        {"CheckSwUpdate", "NoSwUpdate", "KL_EditSettings"},                             // 28
        {"CheckSwUpdate", "StartNewDiscover", "WaitSelectKLN"},                         // 29
        {"DoSwUpdate", "StartNewDiscover", "WaitSelectKLN"},                            // 30
        {"DoSwUpdate", "FinishedSwUpdate", "KL_EditSettings"},                          // 31
        {"KL_EditSettings", "StartNewDiscover", "WaitSelectKLN"},                       // 32
        {"KL_EditSettings", "Logout", "WaitSelectKLN"},                                 // 33
        {"KL_EditSettings", "ProgramSettings", "KL_ProgSettings"},                      // 34
        {"KL_EditSettings", "ProgramFactorySettings", "KL_ProgSettings"},               // 35
        {"KL_ProgSettings", "StartNewDiscover", "WaitSelectKLN"},                       // 36
        {"KL_ProgSettings", "ProgramDone", "WaitSelectKLN"},                            // 37
        {"KL_ProgInit", "StartNewDiscover", "WaitSelectKLN"},                           // 40
        {"CheckSwUpdate", "Logout", "WaitSelectKLN"},                                   // 41
        {"DoSwUpdate", "Logout", "WaitSelectKLN"},                                      // 42
        {"KL_ProgSettings", "Logout", "WaitSelectKLN"},                                 // 43
        {"KL_EditSettings", "KlSelected", "KL_EditSettings"},
        {"KL_EditSettings", "LogoutUser", "KL_EditSettings"},
        {"DoSwUpdate", "NoSwUpdate", "DoSwUpdate"},
        // The discovery button changes nothing while no unit is in work.
        {"WaitSelectKLN", "StartNewDiscover", "WaitSelectKLN"},
        {"KL_Failed", "StartNewDiscover", "KL_Failed"},
        // Only the exact name with selector 1 is taken.
        {"SelectNetworkInterface", "SelectNwDone", "SelectNetworkInterface", 0},
        {"SelectNetworkInterface", "SelectNwDone", "SelectNetworkInterface", 2},
        {"KL_EditSettings", "NoNetworkCable", "KL_EditSettings", 2},
        {"CheckLogin", "LoginOk", "CheckLogin", 255},
        {"CheckLogin", "loginok", "CheckLogin"},
        {"SelectNetworkInterface", "GatewayIsAlive", "SelectNetworkInterface"},
        {"SelectNetworkInterface", "", "SelectNetworkInterface"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE((step.from + " + " + step.event + "/" + QString::number(step.value)).toStdString());
        // A new machine for each step, because startIn() rewrites initial states and the previous
        // step has moved the machine on.
        CopiedMachine machine;
        ASSERT_TRUE(machine.startIn(step.from));
        machine.deliver(step.event, step.value);
        // Only an expectation, so one wrong route does not hide the results of the steps after it.
        EXPECT_TRUE(machine.reaches(step.to)) << machine.active().toStdString();
    }
}

TEST_F(CopiedMachineTest, ExitsInnermostFirstAndEntersOutermostFirst)
{
    // The state reached does not show which states were left and entered on the way, so each case
    // also lists the log lines that the route must leave.
    struct Case
    {
        Step step;
        QStringList lines; // the onExit and onEntry lines, in order
    };
    // The category is fixed because all copied states log under app_d.
    const auto exit = [](const char *s) { return exitLine("app_d", s); };
    const auto entry = [](const char *s) { return entryLine("app_d", s); };
    // Only states below the closest common ancestor of source and target are left and entered.
    // From LoginTempPwd to CheckSwUpdate that ancestor is DiscoverKLNs, so KLN_Login is exited
    // while DiscoverKLNs writes no line. On NoNetworkCable only the machine is common, which gives
    // three exits followed by two entries.
    const Case cases[] = {
        // A transition to itself leaves and enters again.
        {{"SelectNetworkInterface", "NewNwIntfAccepted", "SelectNetworkInterface"},
         {exit("SelectNetworkInterface"), entry("SelectNetworkInterface")}},
        // Between children of DiscoverKLNs, DiscoverKLNs stays.
        {{"KL_EditSettings", "StartNewDiscover", "WaitSelectKLN"}, {exit("KL_EditSettings"), entry("WaitSelectKLN")}},
        {{"CheckLogin", "LoginForgotPwd", "LoginTempPwd"}, {exit("CheckLogin"), entry("LoginTempPwd")}},
        {{"LoginTempPwd", "LoginOk", "CheckSwUpdate"},
         {exit("LoginTempPwd"), exit("KLN_Login"), entry("CheckSwUpdate")}},
        {{"WaitSelectKLN", "KlSelected", "CheckLogin"}, {exit("WaitSelectKLN"), entry("KLN_Login"), entry("CheckLogin")}},
        // Out of the discovery into the set-up's initial state.
        {{"LoginTempPwd", "NoNetworkCable", "CheckNetworkCable"},
         {exit("LoginTempPwd"), exit("KLN_Login"), exit("DiscoverKLNs"), entry("SetupBroadcastNetwork"),
          entry("CheckNetworkCable")}},
        {{"CheckDhcpInterface", "GatewayIsAlive", "WaitSelectKLN"},
         {exit("CheckDhcpInterface"), exit("SetupBroadcastNetwork"), entry("DiscoverKLNs"), entry("WaitSelectKLN")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.step.from + " + " + c.step.event).toStdString());
        CopiedMachine machine;
        ASSERT_TRUE(machine.startIn(c.step.from));
        // Created after the start, so the entries that lead into the first state are not part of
        // the recorded lines.
        tarntest::LogCapture capture;
        machine.deliver(c.step.event);
        ASSERT_TRUE(machine.reaches(c.step.to)) << machine.active().toStdString();
        QStringList lines;
        // Other messages, such as the trace of the event, are left out. What remains is compared
        // as a whole, so an additional exit or entry fails just as a missing one does.
        for (const QString &line : capture.lines()) {
            if (line.endsWith(QStringLiteral("::onEntry():")) || line.endsWith(QStringLiteral("::onExit():")))
                lines.append(line);
        }
        EXPECT_EQ(lines, c.lines);
    }
}

// The real states, kept where they do nothing yet: with no adapter chosen,
// SelectNetworkInterface waits for one.
class RealMachineTest : public BuiltMachineTest
{
protected:
    // The machine runs in these tests, so it is stopped and given a turn of the event loop while
    // the fixture is still complete.
    void TearDown() override
    {
        machine->stop();
        QCoreApplication::processEvents();
        BuiltMachineTest::TearDown();
    }
};

TEST_F(RealMachineTest, WaitsForAnAdapterAndReentersOnANewOne)
{
    // Fetched before the start and checked for null, because a null pointer could equal an
    // activeState that is not set yet and end the wait too early.
    QState *select = state("SelectNetworkInterface");
    ASSERT_NE(select, nullptr);
    machine->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.activeState == select; }, 2000));

    // Events the state does not take, including its own with another selector, change nothing.
    for (const char *name : {"KlSelected", "StartNewDiscover", "LoggedIn_0"})
        EXPECT_TRUE(session.postMachineEvent(QString::fromLatin1(name), false)) << name;
    // With selector 1 this event would lead to SetupBroadcastNetwork. Posting still succeeds, as
    // the result tells whether the running machine accepted the event and not whether a transition
    // took it.
    EXPECT_TRUE(machine->postTarnEvent(new TarnEvent(SelectNwDone, 2, false)));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // The turns of the event loop above are needed for this check; without them the events could
    // still be queued and the state unchanged for that reason alone.
    EXPECT_EQ(session.activeState, select);

    tarntest::LogCapture capture;
    EXPECT_TRUE(session.postMachineEvent(NewNwIntfAccepted, true));
    // The same state is active before and after this event, so waiting for activeState would
    // succeed at once. The new entry line is the sign that the state was left and entered again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture.contains(entryLine("app_d", "SelectNetworkInterface")); }, 2000));
    const QStringList lines = capture.lines();
    // A missing line gives -1. Requiring the trace at 0 or later and each next index to be greater
    // therefore checks both that all three lines exist and that they come in the order of trace,
    // exit and entry.
    const int traced = lines.indexOf(QStringLiteral("app_d evt=NewNwIntfAccepted"));
    const int exited = lines.indexOf(exitLine("app_d", "SelectNetworkInterface"));
    const int entered = lines.indexOf(entryLine("app_d", "SelectNetworkInterface"));
    EXPECT_GE(traced, 0);
    EXPECT_GT(exited, traced);
    EXPECT_GT(entered, exited);
    EXPECT_EQ(session.activeState, select);
}

} // namespace
