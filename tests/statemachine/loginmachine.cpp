/*
 * Builds and drives a small state machine around the login states, for tests that log in to
 * simulated units. The constructor creates the nested states and wires their transitions, start()
 * brings the machine to the waiting state, and select() lists a unit and chooses it. reach() and
 * passwordVerdict() then wait for an outcome, while the lists of entered states and events record
 * the course for comparison. The fixture prepares folder, store, timer scale and logging
 * beforehand and puts folder and logging back afterwards.
 */
#include "tests/statemachine/loginmachine.h"

#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"
#include "statemachine/states/checklogin.h"
#include "statemachine/states/discoverklns.h"
#include "statemachine/states/klnlogin.h"
#include "statemachine/states/loginotheruser.h"
#include "statemachine/states/logintemppwd.h"
#include "statemachine/states/waitselectkln.h"
#include "statemachine/tarnevent.h"
#include "store/dbstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>

#include <memory>
#include <optional>

namespace tarntest {

namespace {


// Where the firmware check would run: passes the unit on at once with NoSwUpdate.
class FirmwareCheckStandIn : public TarnState
{
public:
    explicit FirmwareCheckStandIn(QState *parent)
        : TarnState(QStringLiteral("CheckSwUpdate"), parent)
    {
    }

protected:
    void onEntry(QEvent *event) override
    {
        // The address travels on with the event that led here; an entry caused by anything but a
        // TarnEvent posts an empty address.
        enterCommon(cswupd_d());
        const TarnEvent *trigger = tarnEvent(event);
        post(NoSwUpdate, true, cswupd_d(), trigger ? trigger->_ipAddr : QString());
    }
    void onExit(QEvent *) override { exitCommon(cswupd_d()); }
};

} // namespace

QStringList LoginUnit::arguments() const
{
    QStringList list{"--address", loopbackAddress(host), "--serial", serial, "--mac", mac, "--settings-version",
                     QString::number(settingsVersion), "--dbstatus", "8"};
    // Tests for null, not for empty: an empty password still goes on the command line, a null one
    // leaves the option out.
    if (!password.isNull())
        list << "--login-password" << password;
    return list + moreArguments;
}

LoginMachine::LoginMachine(bool otherUserRoad)
    : session(std::make_unique<UnitSession>(CommandLineOptions()))
{
    machine = recordingMachineOn(*session, adapter, ui, events);

    discover = new DiscoverKLNs(machine.get());
    machine->setInitialState(discover);
    waitSelect = new WaitSelectKLN(discover);
    login = new KLN_Login(discover);
    checkSwUpdate = new FirmwareCheckStandIn(discover);
    discover->setInitialState(waitSelect);
    // Transitions set on login hold in whichever of its children is active, unless that child has
    // its own for the same event.
    addTrans(waitSelect, login, KlSelected);
    addTrans(login, checkSwUpdate, LoginOk);
    addTrans(login, checkSwUpdate, LoginPwdEmpty);
    addTrans(login, checkSwUpdate, LoginTempPwdOk);
    addTrans(login, waitSelect, LoggedIn_1);
    addTrans(login, waitSelect, StartNewDiscover);
    addTrans(login, waitSelect, NoResponse);
    addTrans(checkSwUpdate, waitSelect, StartNewDiscover);

    checkLogin = new CheckLogin(login);
    otherUser = new LoginOtherUser(login);
    tempPwd = new LoginTempPwd(login);
    login->setInitialState(checkLogin);
    // Qt searches from the innermost active state outwards, so this transition takes LoggedIn_1
    // ahead of the one from login to waitSelect.
    if (otherUserRoad)
        addTrans(checkLogin, otherUser, LoggedIn_1);
    addTrans(otherUser, checkLogin, LoggedIn_0);
    addTrans(checkLogin, tempPwd, LoginForgotPwd);

    // Comes last because findChildren sees just the states made so far; it searches the whole
    // tree, so nested states are recorded too.
    for (QAbstractState *state : machine->findChildren<QAbstractState *>())
        QObject::connect(state, &QAbstractState::entered, [this, state] { entered << state->objectName(); });
}

LoginMachine::~LoginMachine()
{
    // The session is cut off first, so that it posts nothing to a machine on its way out. stop()
    // takes effect in the event loop, hence processEvents(). The explicit reset destroys the
    // states while entered and events, declared after the machine, still exist.
    session->setEventPoster(nullptr);
    session->stateMachine = nullptr;
    machine->stop();
    QCoreApplication::processEvents();
    machine.reset();
}

bool LoginMachine::start()
{
    // QStateMachine enters its initial state from the event loop, so the result has to be waited
    // for.
    machine->start();
    return reach(QStringLiteral("WaitSelectKLN"));
}

void LoginMachine::select(const LoginUnit &unit)
{
    QString loc = QStringLiteral("Unit %1").arg(unit.host), type = QStringLiteral("KLQ8"), serial = unit.serial,
            ip = loopbackAddress(unit.host), mac = unit.mac, port = QStringLiteral("80");
    // The selection goes by MAC address, so the unit is listed first. Null and empty passwords
    // both report no password here.
    session->dialerDiscovered(loc, type, serial, ip, mac, port, !unit.password.isEmpty(), 8);
    session->macAddressSelected(mac);
}

bool LoginMachine::reach(const QString &stateName, int timeoutMs)
{
    return waitFor([&] { return active() == stateName; }, timeoutMs);
}

QString LoginMachine::active() const
{
    return session->activeState ? session->activeState->objectName() : QString();
}

QStringList LoginMachine::eventNames() const
{
    return eventNamesOf(events);
}

bool LoginMachine::post(const QString &event, const QString &ipAddr)
{
    return machine->postTarnEvent(event, true, ipAddr);
}

void LoginStateTest::SetUp()
{
    NetworkStateTest::SetUp();
    // A fatal failure in the base set-up returns from that function alone, so it is asked for
    // here.
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(work.isValid());
    savedCwd = QDir::currentPath();
    QDir::setCurrent(work.path()); // the units' settings images land here
    DbStoreResetForTest();
    TarnConfig::setTimerScale(scale);
    // The discovery broadcasts of the waiting state go to a loopback address nobody uses.
    TarnConfig::setBroadcastAddress(loopbackAddress(254));
    // Every trace on, the endpoint's byte traces too: the tests read the log.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true\nqt.*.debug=false"));
}

void LoginStateTest::TearDown()
{
    QLoggingCategory::setFilterRules(QString());
    // Moves out of the temporary folder before the fixture's destructor deletes it.
    QDir::setCurrent(savedCwd);
    NetworkStateTest::TearDown();
}

bool LoginStateTest::startUnit(SimUnitProcess &process, const LoginUnit &unit)
{
    const bool started = process.start(unit.arguments());
    // EXPECT, as an ASSERT cannot return from a function with a bool result; the caller decides
    // whether to go on.
    EXPECT_TRUE(started) << process.lastError().toStdString();
    return started;
}

} // namespace tarntest

namespace tarntest {

LoginTry LoginMachine::passwordVerdict(const QString &password, int timeoutMs)
{
    // Shared with the callback, so a verdict that comes after the time-out still writes to living
    // memory.
    auto verdict = std::make_shared<std::optional<LoginTry>>();
    const LoginTry now = checkLogin->tryPasswd(password, [verdict](LoginTry v) { *verdict = v; });
    if (now != LoginTry::Checking)
        return now;
    waitFor([&] { return verdict->has_value(); }, timeoutMs);
    return verdict->value_or(LoginTry::Checking);
}

} // namespace tarntest
