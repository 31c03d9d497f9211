#pragma once
// The login states in a machine of their own, in front of simulated units on loopback:
// DiscoverKLNs (with the schema library and the endpoint on the loopback adapter) holding
// WaitSelectKLN, KLN_Login with its three children, and CheckSwUpdate, wired with the
// transitions of the real tree between them. CheckSwUpdate is a stand-in that passes each
// unit on at once (the firmware check has tests of its own, swupdate_test.cpp); its
// NoSwUpdate leads nowhere here, so the machine stays where a login ends.
#include "statemachine/login/loginguard.h"
#include "tests/statemachine/statetestsupport.h"
#include "tests/support/simunitprocess.h"

#include <QStringList>
#include <QTemporaryDir>

class CheckLogin;
class KLN_Login;
class LoginOtherUser;
class LoginTempPwd;

namespace tarntest {

class LoginUi : public FakeSessionUi
{
public:
    int reloads = 0;
    void reloadWebView() override { ++reloads; }
};

// What a simulated unit is for one login.
struct LoginUnit
{
    int settingsVersion = 5;
    // Stored as the login password unless null; an empty text stores the scrambled empty
    // password, a null one leaves the factory's twelve zero bytes.
    QString password;
    int host = 20; // the unit's loopback address: loopbackAddress(host)
    QString serial = QStringLiteral("KL0000001");
    QString mac = QStringLiteral("02:00:00:00:00:01");
    QStringList moreArguments;

    QStringList arguments() const;
};

class LoginMachine
{
public:
    // With otherUserRoad, CheckLogin's LoggedIn_1 leads to LoginOtherUser, a road that the
    // real tree has no transition for.
    explicit LoginMachine(bool otherUserRoad = false);
    ~LoginMachine();

    // Starts the machine in WaitSelectKLN.
    bool start();
    // Lists the unit and selects it, as a click in the unit list does.
    void select(const LoginUnit &unit);
    bool reach(const QString &stateName, int timeoutMs = 5000);
    QString active() const;
    bool post(const QString &event, const QString &ipAddr = QString());
    // Hands the password to CheckLogin and waits for its verdict (Checking when none came).
    LoginTry passwordVerdict(const QString &password, int timeoutMs = 5000);

    LoginUi ui;
    FakeAdapter adapter;
    std::unique_ptr<UnitSession> session;
    std::unique_ptr<TarnStateMachine> machine;
    QStringList entered; // object names in the order the states were entered
    using Event = MachineEvent;
    QList<Event> events; // every TarnEvent the machine took up, in order
    QStringList eventNames() const;

    DiscoverKLNs *discover = nullptr;
    WaitSelectKLN *waitSelect = nullptr;
    KLN_Login *login = nullptr;
    CheckLogin *checkLogin = nullptr;
    LoginOtherUser *otherUser = nullptr;
    LoginTempPwd *tempPwd = nullptr;
    QState *checkSwUpdate = nullptr; // the stand-in
};

// Network state tests of the login: the settings images land in a temporary folder, the
// store starts empty and the timers run at `scale`.
class LoginStateTest : public NetworkStateTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a simulated unit; false (with the reason in the test output) when it does not run.
    bool startUnit(SimUnitProcess &process, const LoginUnit &unit);

    // The response time-outs become 1 s, which a busy machine keeps (the login's first
    // 600 ms are followed by a pause of 1 s in which its answer is still taken).
    double scale = 0.1;
    QTemporaryDir work;
    QString savedCwd;
};

} // namespace tarntest
