// Choosing and logging in to a unit through the REST interface alone, where timing and
// persistence decide: a unit chosen in the first seconds after the start, before the tool
// waits for a choice, is logged in to all the same; guessing the password or the
// temporary code is bounded: after a few wrong tries each further try waits longer, so
// hammering the routes gets only a handful of tries compared per minute; the count stays
// with the unit when it comes back at another address, and a right try at another unit
// leaves it. A script that does what the answers tell it gets on: "412: try again" is never
// followed by a "wrong password" for the right one while the unit is slow to answer, and
// choosing a unit while one is being edited never leaves a session that nothing can use:
// the same unit keeps its session, another one is chosen once the edited one has been let
// go as by a logout; a login still waiting for a password is left by a logout or by
// choosing another unit. A unit whose login another user holds is answered 403, not "try
// again", once Tarn has asked it, and is logged in to once that user lets it go.
#include "app/tarnapp.h"
#include "frame/tarnconfig.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "statemachine/login/loginguard.h"
#include "statemachine/states/checklogin.h"
#include "tests/app/restroad.h"
#include "tests/support/logcapture.h"
#include "tests/support/networkisolation.h"
#include "tests/support/simunitprocess.h"

#include <QElapsedTimer>
#include <QTest>

#include <iostream>
#include <ostream>

namespace {

using restroad::passwordBody;
using restroad::Rest;
using restroad::selectTarget;

const QString password = QStringLiteral("Pw-4711");

// Long enough steps at the start that a unit is listed a while before the tool waits for a
// choice (the adapter check lists it at its first step and moves on at its next).
class RestEarlySelectionTest : public RestAppTest
{
protected:
    RestEarlySelectionTest() { timerScale = 0.5; }
};

TEST_F(RestEarlySelectionTest, AUnitChosenBeforeTheToolWaitsForAChoiceIsLoggedIn)
{
    const QString mac = QStringLiteral("02:AB:00:00:00:5D");
    ASSERT_NE(startUnitAs(93, mac, 5), nullptr);
    const std::unique_ptr<TarnApp> app = startTool(false);
    const UnitSession &session = *app->session;
    Rest rest(httpPort);

    ASSERT_TRUE(QTest::qWaitFor([&] { return session.dialerList.contains(mac); }, 10000));
    const QString stateAtChoice = approad::activeState(session);
    ASSERT_NE(stateAtChoice, "WaitSelectKLN") << "the choice must come before the tool waits for it";
    EXPECT_EQ(rest.post(selectTarget(mac)).status, 200) << "chosen in " << stateAtChoice.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest.ready(); }, 20000))
        << "stuck in " << approad::activeState(session).toStdString();
}

// One scaled minute is 3 s here; the unit answers well within the scaled time-outs.
class RestLoginBoundTest : public RestAppTest
{
protected:
    RestLoginBoundTest() { timerScale = 0.05; }

    struct Tally
    {
        int compared = 0; // answered 401 (351 on the wire): the try was compared
        int unseen = 0;   // answered 429 (379): refused within the pause, not compared
        int other = 0;
        QStringList comparedTexts;
    };

    // Sends wrong secrets through the routes in turn, as fast as they are answered, for
    // `ms`; every text is a new one.
    Tally hammer(Rest &rest, const QList<QByteArray> &targets, int ms)
    {
        Tally tally;
        QElapsedTimer clock;
        clock.start();
        for (int n = 0; clock.elapsed() < ms; ++n) {
            const QString text = QStringLiteral("guess-%1").arg(n);
            const int status = rest.post(targets.at(n % targets.size()), passwordBody(text)).status;
            if (status == 351) {
                ++tally.compared;
                tally.comparedTexts << text;
            } else if (status == 379) {
                ++tally.unseen;
            } else {
                ++tally.other;
            }
        }
        return tally;
    }

    // The first few wrong tries are compared at once.
    void useTheFreeTries(Rest &rest, const QByteArray &target)
    {
        for (int i = 0; i < LoginGuard::freeTries; ++i)
            EXPECT_EQ(rest.post(target, passwordBody(QStringLiteral("free-%1").arg(i))).status, 351) << i;
    }

    // After the free tries, the pauses 1, 2, 4, 8, 16 and 32 s end within the first minute
    // at 1, 3, 7, 15 and 31 s: five tries compared, against thousands sent.
    static constexpr int triesInTheFirstMinute = 5;
};

TEST_F(RestLoginBoundTest, GuessingThePasswordOrTheTemporaryCodeIsBoundedPerMinute)
{
    const QString mac = QStringLiteral("02:AB:00:00:00:5E");
    SimUnitProcess *unit = startUnitAs(94, mac, 4, password);
    ASSERT_NE(unit, nullptr);
    const std::unique_ptr<TarnApp> app = startTool();
    UnitSession &session = *app->session;
    Rest rest(httpPort);
    ASSERT_TRUE(rest.searchUntilListed(mac));
    EXPECT_EQ(rest.post(selectTarget(mac), passwordBody(password)).status, 362);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto *checkLogin = qobject_cast<CheckLogin *>(session.activeState);
        return checkLogin && checkLogin->systemSettingsKnown();
    }, 5000));

    const int minuteMs = TarnConfig::scaledMs(60000);
    tarntest::LogCapture log;
    // The password, through both routes that take it.
    useTheFreeTries(rest, "/login/passwd");
    const Tally passwd = hammer(rest, {"/login/passwd", selectTarget(mac)}, minuteMs);
    std::cout << "[ measured ] password: " << passwd.compared << " tries compared in the first minute after the "
              << "limit, " << passwd.unseen << " refused unseen\n";
    EXPECT_LE(passwd.compared, triesInTheFirstMinute + 1);
    EXPECT_GE(passwd.compared, triesInTheFirstMinute - 2) << "the pauses end";
    EXPECT_GT(passwd.unseen, 20 * passwd.compared);
    EXPECT_EQ(passwd.other, 0);
    EXPECT_EQ(approad::activeState(session), "CheckLogin");

    // The temporary code: a code of its own for this visit, and a count of its own.
    const tarntest::HttpAnswer forgot = rest.post("/login/forgotpasswd");
    ASSERT_EQ(forgot.status, 200);
    QString code;
    ASSERT_TRUE(unit->waitForTempCode(5000, &code));
    ASSERT_TRUE(QTest::qWaitFor([&] { return approad::activeState(session) == "LoginTempPwd"; }, 5000));
    useTheFreeTries(rest, "/login/tempPasswd");
    const Tally temp = hammer(rest, {"/login/tempPasswd"}, minuteMs);
    std::cout << "[ measured ] temporary code: " << temp.compared << " tries compared in the first minute after "
              << "the limit, " << temp.unseen << " refused unseen\n";
    EXPECT_LE(temp.compared, triesInTheFirstMinute + 1);
    EXPECT_GT(temp.unseen, 20 * temp.compared);
    EXPECT_EQ(temp.other, 0);

    // The log names the unit (by its MAC address) and the count, never a tried text.
    EXPECT_TRUE(log.contains(QStringLiteral("wrong password for unit %1 - wrong tries: %2")
                                 .arg(mac)
                                 .arg(LoginGuard::freeTries + passwd.compared)))
        << log.lines().filter("wrong").join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("wrong temporary code for unit %1").arg(mac)));
    for (const QString &text : passwd.comparedTexts + temp.comparedTexts + QStringList{"free-0", "guess-1"})
        EXPECT_EQ(log.count(text), 0) << text.toStdString();

    // The right code is taken once its pause has passed.
    QElapsedTimer clock;
    clock.start();
    tarntest::HttpAnswer right;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        right = rest.post("/login/tempPasswd", passwordBody(code));
        return right.status != 379;
    }, minuteMs + 2000));
    EXPECT_EQ(right.status, 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest.ready(); }, 20000));
    EXPECT_EQ(log.count(code), 0);
}

TEST_F(RestLoginBoundTest, TheCountStaysWithTheUnitAtANewAddressAndPastAnotherUnitsLogin)
{
    const QString targetMac = QStringLiteral("02:AB:00:00:00:61");
    const QString otherMac = QStringLiteral("02:AB:00:00:00:62");
    const QString otherPassword = QStringLiteral("Other-1");
    SimUnitProcess *target = startUnitAs(97, targetMac, 4, password);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(startUnitAs(98, otherMac, 4, otherPassword), nullptr);
    const std::unique_ptr<TarnApp> app = startTool();
    UnitSession &session = *app->session;
    Rest rest(httpPort);
    tarntest::LogCapture log;
    // Back at the unit list (a new search, as the window's search starts it from the login),
    // the unit is chosen, with no password, and its login has the unit's password to compare
    // with. Searches and choices are sent only while the tool waits for a choice, so that no
    // search waits to start until after the choice.
    auto atTheUnitList = [&] { return approad::activeState(session) == "WaitSelectKLN"; };
    auto waitForPasswordCheck = [&](const QString &mac) {
        if (!atTheUnitList())
            session.startNewDiscovery();
        return QTest::qWaitFor([&] {
            if (atTheUnitList()) {
                if (rest.listed(mac))
                    rest.post(selectTarget(mac), "{}");
                else
                    rest.post("/searchLocations");
                return false;
            }
            auto *checkLogin = qobject_cast<CheckLogin *>(session.activeState);
            return checkLogin && checkLogin->systemSettingsKnown() && session.selectedMac == mac;
        }, 20000);
    };
    auto wrongTriesLogged = [&](int count) {
        return log.contains(QStringLiteral("wrong password for unit %1 - wrong tries: %2").arg(targetMac).arg(count));
    };

    // Two wrong tries at the target.
    ASSERT_TRUE(waitForPasswordCheck(targetMac));
    EXPECT_EQ(rest.post("/login/passwd", passwordBody("guess-1")).status, 351);
    EXPECT_EQ(rest.post("/login/passwd", passwordBody("guess-2")).status, 351);
    ASSERT_TRUE(wrongTriesLogged(2)) << log.lines().filter("wrong").join('\n').toStdString();

    // The right password at another unit, and a logout.
    ASSERT_TRUE(waitForPasswordCheck(otherMac));
    EXPECT_EQ(rest.post("/login/passwd", passwordBody(otherPassword)).status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest.ready(); }, 20000));
    EXPECT_EQ(rest.post("/login/logoutUser").status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rest.ready(); }, 15000));

    // The target back with another IP address, as DHCP may give it: its count goes on.
    target->stop();
    ASSERT_NE(startUnitAs(99, targetMac, 4, password), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return session.dialerList.getIp(targetMac) == loopbackAddress(99)
            || (atTheUnitList() && (rest.post("/searchLocations"), false));
    }, 20000));
    ASSERT_TRUE(waitForPasswordCheck(targetMac));
    ASSERT_EQ(session.selectedIp, loopbackAddress(99));
    EXPECT_EQ(rest.post("/login/passwd", passwordBody("guess-3")).status, 351);
    EXPECT_TRUE(wrongTriesLogged(3)) << log.lines().filter("wrong").join('\n').toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("matched after")));
}

// The login's response time-out (1.5 s here) stays well above a unit 300 ms late.
class RestRetryRoadTest : public RestToolTest
{
protected:
    RestRetryRoadTest() { timerScale = 0.25; }

    void startWithUnitsListed(const QStringList &macs)
    {
        app = startTool();
        rest = std::make_unique<Rest>(httpPort);
        ASSERT_TRUE(rest->searchUntilAllListed(macs)) << macs.join(' ').toStdString();
    }

    // The login of the unit has its password to compare with.
    bool passwordKnown(const QString &mac) const
    {
        auto *checkLogin = qobject_cast<CheckLogin *>(app->session->activeState);
        return checkLogin && checkLogin->systemSettingsKnown() && app->session->selectedMac == mac;
    }

    // Chosen from the unit list and logged in to; true once its settings are read.
    bool chooseAndLogIn(const QString &mac, const QString &unitPassword)
    {
        if (unitPassword.isEmpty()) {
            EXPECT_EQ(rest->post(selectTarget(mac)).status, 200);
        } else {
            EXPECT_EQ(rest->post(selectTarget(mac), passwordBody(unitPassword)).status, 362);
            if (!QTest::qWaitFor([&] { return passwordKnown(mac); }, 10000))
                return false;
            EXPECT_EQ(rest->post(selectTarget(mac), passwordBody(unitPassword)).status, 200);
        }
        return QTest::qWaitFor([&] { return rest->ready(); }, 20000);
    }
};

TEST_F(RestRetryRoadTest, TheRightPasswordIsNeverWrongWhileTheUnitAnswersLate)
{
    const QString mac = QStringLiteral("02:AB:00:00:00:65");
    SimUnitProcess *unit = startUnitAs(101, mac, 4, password);
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(unit->command(QStringLiteral("delay 300")));
    startWithUnitsListed({mac});
    tarntest::LogCapture log;

    EXPECT_EQ(rest->post(selectTarget(mac), passwordBody(password)).status, 362) << "handed over, the login starts";
    // Sent again at once, through both routes that take it, while the unit's fixed and system
    // settings are still on their way: "try again", not "wrong".
    for (const QByteArray &target : {selectTarget(mac), QByteArray("/login/passwd")}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_EQ(rest->post(target, passwordBody(password)).status, 362);
    }
    ASSERT_FALSE(passwordKnown(mac)) << "the tries must come before the unit's password is read";
    EXPECT_FALSE(log.contains(QStringLiteral("wrong password for unit"))) << "no guess was counted";

    ASSERT_TRUE(QTest::qWaitFor([&] { return passwordKnown(mac); }, 10000));
    EXPECT_EQ(rest->post(selectTarget(mac), passwordBody(password)).status, 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, 20000));
    EXPECT_FALSE(log.contains(QStringLiteral("wrong password for unit")));
}

// Right after its programming the unit restarts and its session is about to end: choosing it
// again then keeps no session. The unit is chosen anew, at once or once it is back in the
// list, and its settings are read again.
TEST_F(RestRetryRoadTest, TheUnitChosenAgainAfterItsProgrammingIsReadAnew)
{
    const QString mac = QStringLiteral("02:AB:00:00:00:68");
    SimUnitProcess *unit = startUnitAs(104, mac, 4);
    ASSERT_NE(unit, nullptr);
    startWithUnitsListed({mac});
    ASSERT_TRUE(chooseAndLogIn(mac, QString()));
    EXPECT_EQ(rest->put("/settings/system", R"({"locationName":"Programmed"})").status, 200);
    EXPECT_EQ(rest->post("/program/settings").status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest->getObject("/program/result").value("programResult").toBool(); },
                                10000));
    ASSERT_TRUE(rest->ready()) << "the session ends only once the unit list's check has run";

    unit->clearFrames();
    const int again = rest->post(selectTarget(mac)).status;
    if (again == 362) {
        // Not listed while it restarts: chosen once it is back.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rest->listed(mac) || (rest->post("/searchLocations"), false); },
                                    30000));
        EXPECT_EQ(rest->post(selectTarget(mac)).status, 200);
    } else {
        EXPECT_EQ(again, 200);
    }
    EXPECT_TRUE(unit->waitForFrame(TP_SETTINGS, GET_FIXED, 20000)) << "its login starts anew";
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, 20000));
    EXPECT_EQ(rest->getObject("/settings/system").value("locationName").toString(), "Programmed");
}

// The unit being edited is chosen again (with the password body its unit list entry calls
// for), or another unit is chosen: either way the chosen unit is ready and takes a change.
struct ChoiceWhileEditing
{
    const char *name;
    QString password; // of the unit being edited
    bool anotherUnit;
};

void PrintTo(const ChoiceWhileEditing &choice, std::ostream *out)
{
    *out << choice.name;
}

class RestChoiceWhileEditingTest : public RestRetryRoadTest, public ::testing::WithParamInterface<ChoiceWhileEditing>
{
};

TEST_P(RestChoiceWhileEditingTest, LeavesAUsableSession)
{
    const ChoiceWhileEditing &c = GetParam();
    const QString mac = QStringLiteral("02:AB:00:00:00:66");
    const QString otherMac = QStringLiteral("02:AB:00:00:00:67");
    SimUnitProcess *edited = startUnitAs(102, mac, 4, c.password);
    ASSERT_NE(edited, nullptr);
    if (c.anotherUnit) {
        ASSERT_NE(startUnitAs(103, otherMac, 4), nullptr);
    }
    startWithUnitsListed(c.anotherUnit ? QStringList{mac, otherMac} : QStringList{mac});
    ASSERT_TRUE(chooseAndLogIn(mac, c.password));
    edited->clearFrames();

    const QString chosen = c.anotherUnit ? otherMac : mac;
    const QByteArray body = c.password.isEmpty() || c.anotherUnit ? QByteArray("{}") : passwordBody(c.password);
    EXPECT_EQ(rest->post(selectTarget(chosen), body).status, 200);
    if (c.anotherUnit) {
        EXPECT_TRUE(edited->waitForFrame(TP_COMMAND, CMD_STOP_CONFIG, 5000)) << "the edited unit is let go";
    } else {
        EXPECT_TRUE(rest->ready()) << "the session goes on";
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, 20000));
    EXPECT_EQ(app->session->selectedMac, chosen);
    EXPECT_EQ(rest->put("/settings/system", R"({"locationName":"Chosen again"})").status, 200);
    if (!c.anotherUnit) {
        EXPECT_EQ(edited->countFrames(TP_COMMAND, CMD_STOP_CONFIG), 0) << "the unit is not let go";
    }
}

INSTANTIATE_TEST_SUITE_P(RestRetryRoad, RestChoiceWhileEditingTest,
                         ::testing::Values(ChoiceWhileEditing{"SameUnitWithoutPassword", QString(), false},
                                           ChoiceWhileEditing{"SameUnitWithPassword", password, false},
                                           ChoiceWhileEditing{"AnotherUnit", password, true}),
                         [](const ::testing::TestParamInfo<ChoiceWhileEditing> &info) { return info.param.name; });

// A login that waits for the unit's password is left the way an editing session is: a logout
// takes the tool back to the unit list, and choosing another unit ends the login first and
// logs in to the chosen one; neither waits for a password that a script no longer sends.
TEST_F(RestRetryRoadTest, ALoginWaitingForThePasswordIsLeftByALogout)
{
    const QString mac = QStringLiteral("02:AB:00:00:00:69");
    ASSERT_NE(startUnitAs(105, mac, 4, password), nullptr);
    startWithUnitsListed({mac});
    EXPECT_EQ(rest->post(selectTarget(mac), passwordBody(password)).status, 362);
    ASSERT_TRUE(QTest::qWaitFor([&] { return passwordKnown(mac); }, 10000));

    EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->session->waitsForSelection(); }, 5000)) << "the login goes on";
    // The password the script would send next opens no session: the unit is chosen anew.
    EXPECT_EQ(rest->post(selectTarget(mac), passwordBody(password)).status, 362);
    EXPECT_FALSE(rest->ready());
}

TEST_F(RestRetryRoadTest, ALoginWaitingForThePasswordEndsWhenAnotherUnitIsChosen)
{
    const QString mac = QStringLiteral("02:AB:00:00:00:6A");
    const QString otherMac = QStringLiteral("02:AB:00:00:00:6B");
    ASSERT_NE(startUnitAs(106, mac, 4, password), nullptr);
    ASSERT_NE(startUnitAs(107, otherMac, 4), nullptr);
    startWithUnitsListed({mac, otherMac});
    EXPECT_EQ(rest->post(selectTarget(mac), passwordBody(password)).status, 362);
    ASSERT_TRUE(QTest::qWaitFor([&] { return passwordKnown(mac); }, 10000));

    EXPECT_EQ(rest->post(selectTarget(otherMac)).status, 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, 20000));
    EXPECT_EQ(app->session->selectedMac, otherMac);
    EXPECT_EQ(rest->put("/settings/system", R"({"locationName":"Chosen instead"})").status, 200);
}

// Held by another user: each selection asks the unit anew and is answered 403 (353 on the
// wire) within the selection's wait, with or without the password its unit list entry
// calls for; so is the password sent for it. Once the other user lets go, it is chosen.
struct HeldUnit
{
    const char *name;
    QString password;
    int host;
};

void PrintTo(const HeldUnit &held, std::ostream *out)
{
    *out << held.name;
}

class RestHeldUnitTest : public RestRetryRoadTest, public ::testing::WithParamInterface<HeldUnit>
{
};

TEST_P(RestHeldUnitTest, ItsSelectionIsAnsweredForbidden)
{
    const HeldUnit &held = GetParam();
    const QString mac = QStringLiteral("02:AB:00:00:00:%1").arg(held.host, 2, 16, QLatin1Char('0'));
    SimUnitProcess *unit = startUnitAs(held.host, mac, 5, held.password);
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(unit->command("otheruser hold"));
    startWithUnitsListed({mac});
    const QByteArray body = held.password.isEmpty() ? QByteArray("{}") : passwordBody(held.password);

    // The first selection may come before Tarn has asked the unit ("try again"), never later.
    QList<int> answers{rest->post(selectTarget(mac), body).status};
    if (answers.first() == 362) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->session->otherUserLoggedIn; }, 10000));
        answers << rest->post(selectTarget(mac), body).status;
    }
    for (int again = 0; again < 3; ++again)
        answers << rest->post(selectTarget(mac), body).status;
    QStringList shown;
    for (int status : answers)
        shown << QString::number(status);
    EXPECT_EQ(answers.count(353), answers.size() - (answers.first() == 362 ? 1 : 0)) << shown.join(' ').toStdString();
    if (!held.password.isEmpty()) {
        EXPECT_EQ(rest->post("/login/passwd", body).status, 353);
    }
    EXPECT_EQ(rest->get("/location/ready").status, 359);

    // Let go by the other user: the unit is chosen and logged in to.
    ASSERT_TRUE(unit->command("otheruser off"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest->post(selectTarget(mac), body).status == 200; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, 20000));
}

INSTANTIATE_TEST_SUITE_P(RestRetryRoad, RestHeldUnitTest,
                         ::testing::Values(HeldUnit{"WithoutPassword", QString(), 0x6C},
                                           HeldUnit{"WithPassword", password, 0x6D}),
                         [](const ::testing::TestParamInfo<HeldUnit> &info) { return info.param.name; });

} // namespace
