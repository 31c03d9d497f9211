// The unit reply port is Tarn's while it works with the units. A process of another user
// that tries to bind it again and again, on every address and on the adapter's, never gets
// it while Tarn re-opens its sockets (while no unit answers, and after each lost answer in
// an editing session), and no datagram of the unit reaches it. A port that another process
// held before Tarn started is said, with its holder, and taken up once it is let go.
#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "endpoint/klnbp.h"
#include "frame/tarnconfig.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "statemachine/states/kleditsettings.h"
#include "tests/app/approadtest.h"
#include "tests/app/restroad.h"
#include "tests/support/forgedname.h"
#include "tests/support/logcapture.h"
#include "tests/support/otheruserclient.h"
#include "tests/support/otheruserport.h"
#include "tests/support/logwait.h"
#include "tests/support/statusline.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStateMachine>
#include <QStatusBar>
#include <QTest>

#include <iostream>

namespace {

using approad::activeState;
using tarntest::OtherUserPortTaker;

const QString unitMac = QStringLiteral("02:AB:00:00:00:5B");
const QString reopened = QStringLiteral("initialiseSockets(): bca=");
// Without a unit's answer Tarn re-opens its sockets about every 12 s: 90 s hold fewer than
// 10 re-opens. A lost answer in an editing session re-opens them once more.
constexpr int reopensWaiting = 12;
constexpr int lostAnswerRounds = 1;

class UnitPortRoadTest : public AppRoadTest
{
protected:
    UnitPortRoadTest() { timerScale = 0.05; }

    // Once Tarn has bound its unit sockets, takers try to bind the reply port on every
    // address and on the adapter's, as fast as they can.
    void startTakers(UnitSession &session, OtherUserPortTaker::Who who)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return session.klnBp && session.klnBp->socketsOk; }, 20000))
            << "no unit sockets in " << activeState(session).toStdString();
        const QHostAddress adapter = session.klnBp->nwBindAddr;
        ASSERT_TRUE(onEveryAddress.start(QHostAddress(QHostAddress::AnyIPv4), KLCP_RECEIVE_PORT,
                                         OtherUserPortTaker::TakeWhenFree, who));
        ASSERT_TRUE(onAdapter.start(adapter, KLCP_RECEIVE_PORT, OtherUserPortTaker::TakeWhenFree, who));
    }
    bool taken() { return onEveryAddress.holds() || onAdapter.holds(); }

    static bool editing(UnitSession &session, KL_EditSettings *edit)
    {
        return session.editSettingsState == edit && activeState(session) == "KL_EditSettings" && edit->settingsRead();
    }
    // The unit chosen (again, once a session has ended) until its editing session has read it.
    static bool chooseUntilEditing(UnitSession &session, KL_EditSettings *edit)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (editing(session, edit)
                || (approad::selectWhenFound(session, unitMac)
                    && QTest::qWaitFor([&] { return editing(session, edit); }, 20000)))
                return true;
        }
        return editing(session, edit);
    }

    OtherUserPortTaker onEveryAddress;
    OtherUserPortTaker onAdapter;
};

TEST_F(UnitPortRoadTest, AnotherUserNeverTakesTheUnitPortWhileTarnReopensIt)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    tarntest::LogCapture log;
    TarnApp app({"Tarn", "-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
    UnitSession &session = *app.session;
    // Without a unit Tarn searches on from the adapter's set-up.
    ASSERT_NO_FATAL_FAILURE(startTakers(session, OtherUserPortTaker::AnotherUser));

    // No unit answers: the search comes back to an empty list again and again.
    const int before = log.count(reopened);
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.count(reopened) >= before + reopensWaiting || taken(); }, 60000));
    EXPECT_GE(log.count(reopened), before + reopensWaiting);
    ASSERT_FALSE(taken()) << "another user took the unit port while no unit answered, after "
                          << log.count(reopened) - before << " re-opens";

    // Editing sessions whose status poll goes unanswered once.
    SimUnitProcess *started = startUnit(91, {"--serial", "KL0000091", "--mac", unitMac, "--settings-version", "5",
                                             "--swversion", "1.1.9"});
    ASSERT_NE(started, nullptr);
    SimUnitProcess &unit = *started;
    auto *edit = session.stateMachine->findChild<KL_EditSettings *>("KL_EditSettings");
    ASSERT_NE(edit, nullptr);
    // A lost poll waits out the response time-out (10 s) and goes again 2 s later, when the
    // unit answers again; a unit of older firmware may end its session on it.
    const int silentMs = int(6000 * timerScale);
    int lostReopens = 0;
    // After all those re-opens, the unit is Tarn's: a selection reaches ready.
    ASSERT_TRUE(chooseUntilEditing(session, edit)) << "stuck in " << activeState(session).toStdString();
    for (int round = 0; round < lostAnswerRounds && !taken(); ++round) {
        ASSERT_TRUE(round == 0 || chooseUntilEditing(session, edit)) << "stuck in " << activeState(session).toStdString();
        const int roundStart = log.count(reopened);
        const int lost = log.count(QStringLiteral("pclResponseTimeout(): no answer"));
        ASSERT_TRUE(unit.command(QStringLiteral("silencefor %1 %2 %3").arg(silentMs).arg(TP_ALL_STATUS).arg(ALLSTAT_GET)));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return log.count(QStringLiteral("pclResponseTimeout(): no answer")) > lost || taken(); }, 30000))
            << "the unit's silence cost no poll its answer";
        EXPECT_TRUE(QTest::qWaitFor([&] { return log.count(reopened) > roundStart || taken(); }, 5000))
            << "the sockets were not re-opened after the lost answer";
        lostReopens += log.count(QStringLiteral("pclResponseTimeout(): no answer")) > lost ? 1 : 0;
    }
    EXPECT_GE(lostReopens, lostAnswerRounds);

    const OtherUserPortTaker::Result everyAddress = onEveryAddress.stop();
    const OtherUserPortTaker::Result onAdapterAddress = onAdapter.stop();
    std::cerr << "re-opens covered: " << log.count(reopened) - before << " (" << lostReopens
              << " after lost answers in editing sessions); binds tried by the other user: "
              << everyAddress.attempts + onAdapterAddress.attempts << std::endl;
    EXPECT_FALSE(everyAddress.everBound) << "another user bound 0.0.0.0:57986";
    EXPECT_FALSE(onAdapterAddress.everBound) << "another user bound the adapter's unit port";
    EXPECT_EQ(everyAddress.received + onAdapterAddress.received, 0) << "the unit's datagrams reached another user";
    EXPECT_GT(everyAddress.attempts, 1000) << "the other user hardly tried";
}

// A program of the user's own that binds the unit reply port in a loop with every option
// that lets a socket share a port never gets in beside Tarn, also while another process
// holds the port on another address of the machine; the unit's answers reach Tarn alone and
// its session gets ready.
TEST_F(UnitPortRoadTest, AProgramOfTheUsersOwnNeverJoinsTheUnitPort)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    OtherUserPortTaker elsewhere;
    ASSERT_TRUE(elsewhere.start(QHostAddress(QStringLiteral("127.0.0.5")), KLCP_RECEIVE_PORT, OtherUserPortTaker::Hold));
    tarntest::LogCapture log;
    TarnApp app({"Tarn", "-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
    UnitSession &session = *app.session;
    ASSERT_NO_FATAL_FAILURE(startTakers(session, OtherUserPortTaker::ThisUserSharing));
    // Tarn binds again while it searches without a unit.
    const int before = log.count(reopened);
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.count(reopened) >= before + reopensWaiting / 2 || taken(); }, 60000))
        << "only " << log.count(reopened) - before << " re-opens";
    EXPECT_FALSE(taken()) << "a program of the user's own joined the unit port after "
                          << log.count(reopened) - before << " re-opens";

    // The unit's answers reach Tarn: a selection gets its editing session ready.
    ASSERT_NE(startUnit(93, {"--serial", "KL0000093", "--mac", unitMac, "--settings-version", "5"}), nullptr);
    auto *edit = session.stateMachine->findChild<KL_EditSettings *>("KL_EditSettings");
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(chooseUntilEditing(session, edit)) << "stuck in " << activeState(session).toStdString();

    const OtherUserPortTaker::Result everyAddress = onEveryAddress.stop();
    const OtherUserPortTaker::Result onAdapterAddress = onAdapter.stop();
    EXPECT_FALSE(everyAddress.everBound) << "a program of the user's own bound 0.0.0.0:57986 beside Tarn";
    EXPECT_FALSE(onAdapterAddress.everBound) << "a program of the user's own bound the adapter's unit port";
    EXPECT_EQ(everyAddress.received + onAdapterAddress.received, 0) << "the unit's datagrams reached it";
    EXPECT_GT(everyAddress.attempts, 1000) << "it hardly tried";
}

QString statusLine(const TarnMainWindow &window)
{
    return tarntest::statusLineText(window.findChild<QStatusBar *>());
}

// A held port stays on the status line while it is held, whatever ordinary texts come and
// go, and goes once it is free.
TEST_F(UnitPortRoadTest, AHeldPortStaysOnTheStatusLineUntilItIsFree)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    OtherUserPortTaker holder;
    ASSERT_TRUE(holder.start(QHostAddress(QHostAddress::AnyIPv4), KLCP_RECEIVE_PORT, OtherUserPortTaker::Hold));
    TarnApp app({"Tarn", "-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
    const QString held = QStringLiteral("Another program holds the unit port 57986");
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusLine(*app.window).contains(held); }, 20000))
        << statusLine(*app.window).toStdString();
    app.session->ui()->statusMessage(QStringLiteral("an ordinary text"), false, false);
    QTest::qWait(TarnConfig::scaledMs(10000)); // tries, searches and their texts
    EXPECT_TRUE(statusLine(*app.window).contains(held)) << statusLine(*app.window).toStdString();

    holder.stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !statusLine(*app.window).contains(held); }, 20000))
        << "still said once the port is free: " << statusLine(*app.window).toStdString();
}

// Tarn as the README's set-up runs it, started while another user holds the unit reply port.
class HeldUnitPortRoadTest : public TarnProcessTest
{
protected:
    QByteArray logText() const
    {
        QFile file(home + "/data/Velkor/Tarn/Tarn_log.txt");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Reads Tarn's standard error until `text` is among it.
    bool waitForError(const QByteArray &text, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!terminal.contains(text) && clock.elapsed() < ms && tarn.state() == QProcess::Running) {
            tarn.waitForReadyRead(50);
            terminal += tarn.readAllStandardError();
        }
        return terminal.contains(text);
    }
    QByteArray terminal;
};

// Where the holder has bound the port: on every address, or on the adapter's alone.
class HeldUnitPortCases : public HeldUnitPortRoadTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(HeldUnitPortCases, APortHeldBeforeTarnStartsIsSaidWithItsHolderAndTakenUpOnceFree)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    SimUnitProcess *unit = startUnit(92, {"--serial", "KL0000092", "--mac", unitMac, "--settings-version", "5"});
    ASSERT_NE(unit, nullptr);
    OtherUserPortTaker holder;
    ASSERT_TRUE(holder.start(QHostAddress(QString::fromLatin1(GetParam())), KLCP_RECEIVE_PORT, OtherUserPortTaker::Hold));

    tarn.setProcessChannelMode(QProcess::SeparateChannels);
    tarn.start(tarnProgram(), {"-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
    ASSERT_TRUE(tarn.waitForStarted(10000));
    const QByteArray said = "Another program holds the unit port 57986";
    const QByteArray who = QStringLiteral("(process %1 (").arg(holder.pid()).toLatin1();
    ASSERT_TRUE(waitForError(said, 30000)) << terminal.toStdString();
    EXPECT_TRUE(terminal.contains(who)) << terminal.toStdString();
    EXPECT_TRUE(terminal.contains("of user nobody")) << terminal.toStdString();
    EXPECT_FALSE(terminal.contains("(another program)")) << "a holder not named: " << terminal.toStdString();
    // The terminal is told first: the log's line may be on its way.
    EXPECT_TRUE(tarntest::readUntilItHolds([&] { return logText(); }, {said}, 5000).contains(said))
        << "the log says it too";

    const OtherUserPortTaker::Result held = holder.stop();
    EXPECT_TRUE(held.everBound);
    EXPECT_TRUE(waitForError("free again: this Tarn now works with the units", 60000)) << terminal.toStdString();
    // Read to the end of the hold, the terminal holds every try made while it lasted.
    EXPECT_EQ(terminal.count(said), 1) << "said once, not at every new try";
    restroad::Rest rest(8888);
    EXPECT_TRUE(rest.logIn(unitMac)) << "the unit was not taken up without a restart";
}

// The adapter's address of the loopback set-up.
INSTANTIATE_TEST_SUITE_P(Holders, HeldUnitPortCases, ::testing::Values("0.0.0.0", "127.0.0.1"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.index == 0 ? "OnEveryAddress" : "OnTheAdaptersAddress");
                         });

// A holder whose name holds a line break: the name is written escaped, within the one line
// of its message, on the terminal and in the log.
TEST_F(HeldUnitPortRoadTest, AHoldersNameWithALineBreakStaysInItsLine)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    tarntest::OtherUserUdpHold holder(QHostAddress(QHostAddress::AnyIPv4), KLCP_RECEIVE_PORT,
                                      tarntest::forgedProcessName);
    ASSERT_TRUE(holder.bound());

    tarn.setProcessChannelMode(QProcess::SeparateChannels);
    tarn.start(tarnProgram(), {"-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
    ASSERT_TRUE(tarn.waitForStarted(10000));
    ASSERT_TRUE(waitForError("Another program holds the unit port 57986", 30000)) << terminal.toStdString();
    // The terminal is told first: the log's line may be on its way.
    const QByteArray log = tarntest::readUntilItHolds([&] { return logText(); }, {"(a\\nFORGED\\rline)"}, 5000);
    for (const QByteArray &text : {terminal, log}) {
        EXPECT_TRUE(text.contains("(a\\nFORGED\\rline)")) << text.toStdString();
        for (const QString &line : QString::fromUtf8(text).split(QRegularExpression(QStringLiteral("[\r\n]"))))
            EXPECT_FALSE(line.startsWith(QLatin1String("FORGED")) || line.startsWith(QLatin1String("line")))
                << line.toStdString();
    }
}

// Held for a minute of the program's time, tried again every 2 s: the log tells of the port
// in a few lines, not in a line or two at each try.
TEST_F(HeldUnitPortRoadTest, APortHeldForAMinuteCostsTheLogAFewLines)
{
    const QString unavailable = tarntest::otherUserUnavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    OtherUserPortTaker holder;
    ASSERT_TRUE(holder.start(QHostAddress(QHostAddress::AnyIPv4), KLCP_RECEIVE_PORT, OtherUserPortTaker::Hold));
    tarn.setProcessChannelMode(QProcess::SeparateChannels);
    tarn.start(tarnProgram(), {"-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
    ASSERT_TRUE(tarn.waitForStarted(10000));
    ASSERT_TRUE(waitForError("Another program holds the unit port 57986", 30000)) << terminal.toStdString();
    QTest::qWait(int(60000 * timerScale));
    terminal += tarn.readAllStandardError();
    const QByteArray log = logText();
    int naming = 0;
    for (const QByteArray &line : log.split('\n'))
        naming += line.contains("57986") || line.contains("held by") || line.contains("Error! bind") ? 1 : 0;
    EXPECT_LE(naming, 4) << log.toStdString();
    EXPECT_EQ(terminal.count("Another program holds the unit port 57986"), 1);
}

} // namespace
