// The states of the login, firmware, editing and programming steps in their present form:
// the common state shape, and CheckSwUpdate passing every unit on to editing.
#include "statemachinetestsupport.h"

#include "frame/commandlineoptions.h"
#include "frame/tarnconstants.h"
#include "session/unitsession.h"
#include "statemachine/states/checklogin.h"
#include "statemachine/states/checkswupdate.h"
#include "statemachine/states/doswupdate.h"
#include "statemachine/states/kleditsettings.h"
#include "statemachine/states/klnlogin.h"
#include "statemachine/states/klproginit.h"
#include "statemachine/states/klprogsettings.h"
#include "statemachine/states/loginotheruser.h"
#include "statemachine/states/logintemppwd.h"
#include "statemachine/tarnevent.h"
#include "statemachine/tarnstatemachine.h"

#include <QTest>

#include <functional>

using namespace statemachinetest;

namespace {

// Serves as the neutral start and end around the real states under test: entering it logs and
// updates activeState but does no work.
class PlainState : public TarnState
{
public:
    using TarnState::TarnState;

protected:
    void onEntry(QEvent *) override { enterCommon(app_d()); }
    void onExit(QEvent *) override { exitCommon(app_d()); }
};

// Remembers the event it was entered with.
class ProbeState : public PlainState
{
public:
    using PlainState::PlainState;
    bool entered = false;
    QString eventName;
    QString ipAddr;

protected:
    // The event name and address are copied because the machine deletes the event once it has been
    // handled. On entry through the machine's start there is no TarnEvent, and both strings stay
    // empty.
    void onEntry(QEvent *event) override
    {
        PlainState::onEntry(event);
        entered = true;
        if (const TarnEvent *trigger = tarnEvent(event)) {
            eventName = trigger->_name;
            ipAddr = trigger->_ipAddr;
        }
    }
};

class StateTest : public DebugLogTest
{
protected:
    // Also fits tests that never start the machine, since stopping an idle QStateMachine does
    // nothing.
    void TearDown() override
    {
        machine.stop();
        QCoreApplication::processEvents();
        DebugLogTest::TearDown();
    }

    // The selector is 1, which the transitions need. A failed assertion in this helper ends only
    // the helper, so the calling test goes on and fails at its next wait.
    void post(const QString &name, const QString &ipAddr = QString())
    {
        auto *event = new TarnEvent(name, 1, false);
        event->_ipAddr = ipAddr;
        ASSERT_TRUE(machine.postTarnEvent(event));
    }

    // Runs the event loop while waiting, which is also what makes the machine handle posted
    // events.
    bool activeIs(const QAbstractState *state)
    {
        return QTest::qWaitFor([&] { return session.activeState == state; }, 2000);
    }

    // Declared before the machine, which refers to it and must be destroyed first.
    UnitSession session{CommandLineOptions()};
    TarnStateMachine machine{&session, nullptr};
};

// Arranges the states as spokes around a plain lobby, so each is entered and left on its own and
// without the neighbours it has in the full machine.
TEST_F(StateTest, CommonShape)
{
    struct Case
    {
        QString name;
        QString category;
        // Creates the state under the given parent, which then owns it.
        std::function<TarnState *(QState *)> make;
    };
    const Case cases[] = {
        {"KLN_Login", "app_d", [](QState *p) { return new KLN_Login(p); }},
        {"CheckLogin", "app_d", [](QState *p) { return new CheckLogin(p); }},
        {"LoginOtherUser", "app_d", [](QState *p) { return new LoginOtherUser(p); }},
        {"LoginTempPwd", "app_d", [](QState *p) { return new LoginTempPwd(p); }},
        {"KL_ProgInit", "prini_d", [](QState *p) { return new KL_ProgInit(p); }},
        {"KL_EditSettings", "edset_d", [](QState *p) { return new KL_EditSettings(p); }},
        {"KL_ProgSettings", "prset_d", [](QState *p) { return new KL_ProgSettings(p); }},
        {"CheckSwUpdate", "cswupd_d", [](QState *p) { return new CheckSwUpdate(p); }},
        {"DoSwUpdate", "doupd_d", [](QState *p) { return new DoSwUpdate(p); }},
    };
    auto *lobby = new PlainState(QStringLiteral("Lobby"), &machine);
    machine.setInitialState(lobby);
    for (const Case &c : cases) {
        TarnState *state = c.make(&machine);
        EXPECT_EQ(state->objectName(), c.name);
        // Each way out of the lobby needs its own event name, such as GoCheckLogin, because all of
        // them start from the same state. Back can be shared, since only the active state's
        // transition reacts. It is also the only way out of the tested state, so an event that a
        // state posts by itself does not move the machine here.
        addTrans(lobby, state, QStringLiteral("Go") + c.name);
        addTrans(state, lobby, QStringLiteral("Back"));
    }
    machine.start();
    ASSERT_TRUE(activeIs(lobby));

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const auto *state = machine.findChild<QState *>(c.name);
        // A new capture for each state covers both its entry and its exit.
        tarntest::LogCapture capture;
        post(QStringLiteral("Go") + c.name);
        ASSERT_TRUE(activeIs(state));
        // Looks for the line among all others, as a real state may log more on entry. The category
        // differs between states: KL_ProgInit, for example, has to log under prini_d.
        EXPECT_TRUE(capture.lines().contains(entryLine(c.category, c.name)));
        post(QStringLiteral("Back"));
        ASSERT_TRUE(activeIs(lobby));
        EXPECT_TRUE(capture.lines().contains(exitLine(c.category, c.name)));
    }
}

TEST_F(StateTest, EditSettingsRegistersWithTheSession)
{
    // Owned by the machine, which is not started in this test, so registering is checked without
    // entering the state.
    auto *edit = new KL_EditSettings(&machine);
    tarntest::LogCapture capture;
    session.setEditSettingsState(edit);
    EXPECT_EQ(session.editSettingsState, edit);
    EXPECT_TRUE(capture.lines(QtWarningMsg).isEmpty()) << capture.lines(QtWarningMsg).join('\n').toStdString();
    // Null clears the registration, so the session keeps no pointer to a state that the machine
    // will delete.
    session.setEditSettingsState(nullptr);
    EXPECT_EQ(session.editSettingsState, nullptr);
}

TEST_F(StateTest, CheckSwUpdatePassesTheUnitOnToEditing)
{
    struct Case
    {
        const char *what;
        bool enteredByEvent; // else the machine's start enters it
        QString ipAddr;
    };
    const Case cases[] = {
        {"after a login", true, QStringLiteral("127.0.0.9")},
        {"after a login without address", true, QString()},
        {"at the start", false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Hides the fixture's machine of the same name but shares its session, so activeIs() still
        // works. post() would reach the fixture's machine, which is why the login event is posted
        // directly below.
        TarnStateMachine machine(&session, nullptr);
        // The firmware check answers for the selected unit; without an endpoint it asks
        // nothing and passes the unit on.
        session.selectedIp = c.ipAddr;
        auto *login = new PlainState(QStringLiteral("Login"), &machine);
        auto *check = new CheckSwUpdate(&machine);
        auto *edit = new ProbeState(QStringLiteral("Edit"), &machine);
        addTrans(login, check, LoginOk);
        addTrans(check, edit, NoSwUpdate);
        // The cast is needed because the two pointer types are siblings and the conditional
        // operator finds no common type by itself.
        machine.setInitialState(c.enteredByEvent ? static_cast<QState *>(login) : check);

        tarntest::LogCapture capture;
        machine.start();
        if (c.enteredByEvent) {
            ASSERT_TRUE(activeIs(login));
            auto *event = new TarnEvent(LoginOk, 1, false);
            // Login event and session carry the same address, so the check at the end shows that
            // the address arrives but not which of the two it was taken from.
            event->_ipAddr = c.ipAddr;
            machine.postTarnEvent(event);
        }
        ASSERT_TRUE(activeIs(edit));
        // The probe keeps the event that led into it. This proves that CheckSwUpdate was left
        // through its own NoSwUpdate, which the test never posts.
        EXPECT_EQ(edit->eventName, NoSwUpdate);
        // In the case entered by the machine's start there is no login event and the selected
        // address is empty, so an empty address is expected.
        EXPECT_EQ(edit->ipAddr, c.ipAddr);
        EXPECT_TRUE(capture.lines().contains(QStringLiteral("cswupd_d evt=NoSwUpdate")));
        // This machine ends with the loop pass, so it is stopped here; the fixture's TearDown only
        // handles its own.
        machine.stop();
        QCoreApplication::processEvents();
    }
}

} // namespace
