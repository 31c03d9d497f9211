// The login's road and the release against the weather of a LAN, through the REST interface
// alone: one answer lost after the login (the firmware check's), a temporary code lost on its
// way, a claim the unit took whose answer was lost while the unit stayed silent until the
// login gave up, and a release lost once at a logout or a new search. The session still
// starts and the unit is let go, but a flag left by a claim given up is only said: Tarn cannot
// tell it from another tool's.
#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "frame/tarnconfig.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"
#include "protocol/settingsmessages.h"
#include "session/unitsession.h"
#include "statemachine/login/unitlogin.h"
#include "statemachine/login/unitrelease.h"
#include "tests/app/restroad.h"
#include "tests/support/simunitprocess.h"
#include "tests/support/statusline.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>

#include <ostream>
#include <string>

namespace {

using restroad::Rest;

struct VersionCase
{
    const char *name;
    int version;
    int host;
    bool newSearch = false; // the release: at a new search, else at a logout
};

void PrintTo(const VersionCase &c, std::ostream *out)
{
    *out << c.name;
}

std::string caseName(const ::testing::TestParamInfo<VersionCase> &info)
{
    return info.param.name;
}

QString macOf(int host)
{
    return QStringLiteral("02:AB:00:00:01:%1").arg(host, 2, 16, QLatin1Char('0')).toUpper();
}

// The claim and the release of a unit of that settings version: a command from version 3
// on, PUT_SYSTEM before.
QString kindOf(int version, uint8_t command)
{
    return version > 2 ? QStringLiteral("%1 %2").arg(TP_COMMAND).arg(command)
                       : QStringLiteral("%1 %2").arg(TP_SETTINGS).arg(PUT_SYSTEM);
}

class LostLoginRoadTest : public RestToolTest, public ::testing::WithParamInterface<VersionCase>
{
protected:
    LostLoginRoadTest() { timerScale = 0.25; }

    bool loginFlagHeld(SimUnitProcess &unit) { return unitDump(unit).value(keyLoginActive) != QByteArray(1, '\0'); }

    // The unit of the case, after command (a fault armed) when given, and the program.
    SimUnitProcess *startRoad(const VersionCase &c, const QString &command = QString())
    {
        SimUnitProcess *unit = startUnitAs(c.host, macOf(c.host), c.version);
        if (!unit || (!command.isEmpty() && !unit->command(command)))
            return nullptr;
        app = startTool();
        rest = std::make_unique<Rest>(httpPort);
        return unit;
    }

    bool lost(SimUnitProcess &unit) { return !unit.unparsedLines().filter(QRegularExpression("^lost ")).isEmpty(); }

    // The unit takes the claim, its answer is lost, and it stays silent until the login has
    // given up; returned once it answers again (null, with the failure, when that went
    // otherwise).
    SimUnitProcess *claimTakenAndGivenUp(const VersionCase &c)
    {
        const QString mac = macOf(c.host);
        const int silentMs = TarnConfig::scaledMs(40000);
        SimUnitProcess *unit =
            startRoad(c, QStringLiteral("loseat %1 1 %2").arg(kindOf(c.version, CMD_START_CONFIG)).arg(silentMs));
        if (!unit || !rest->searchUntilListed(mac))
            return nullptr;
        // The selection's answer waits for the claim's, which does not come.
        rest->post(restroad::selectTarget(mac));
        if (!QTest::qWaitFor([&] { return lost(*unit); }, 15000))
            return nullptr;
        QElapsedTimer silence;
        silence.start();
        // The login gives up while the unit is silent.
        const bool givenUp =
            QTest::qWaitFor([&] { return approad::activeState(*app->session) == "WaitSelectKLN"; }, silentMs);
        EXPECT_TRUE(givenUp) << "in " << approad::activeState(*app->session).toStdString();
        EXPECT_TRUE(loginFlagHeld(*unit)) << "the unit did not take the claim";
        if (!givenUp || !loginFlagHeld(*unit))
            return nullptr;
        QTest::qWait(int(std::max<qint64>(0, silentMs - silence.elapsed())) + 100);
        return unit;
    }
    QString statusLine() const { return tarntest::statusLineText(app->window->findChild<QStatusBar *>()); }
    bool silent(SimUnitProcess &unit) { return !unit.unparsedLines().filter(QRegularExpression("^silent ")).isEmpty(); }
};

using FirmwareCheckLostTest = LostLoginRoadTest;

// The firmware check's request, right after the login, is asked again: the session starts.
TEST_P(FirmwareCheckLostTest, TheSessionIsReadyAllTheSame)
{
    const VersionCase &c = GetParam();
    const QString mac = macOf(c.host);
    // The login asks for the fixed settings first, the firmware check second.
    SimUnitProcess *unit = startRoad(c, QStringLiteral("loseat %1 %2 2").arg(TP_SETTINGS).arg(GET_FIXED));
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(rest->searchUntilListed(mac));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest->post(restroad::selectTarget(mac)).status == 200; }, 15000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, TarnConfig::scaledMs(60000)))
        << "not ready, in " << approad::activeState(*app->session).toStdString();
    EXPECT_TRUE(lost(*unit)) << "no answer was lost";
}

INSTANTIATE_TEST_SUITE_P(Versions, FirmwareCheckLostTest,
                         ::testing::Values(VersionCase{"Version1", 1, 61}, VersionCase{"Version5", 5, 62}), caseName);

using TempCodeLostTest = LostLoginRoadTest;

// The temporary code is lost on its way to the unit once: it is sent again, and the login
// with it reaches the session.
TEST_P(TempCodeLostTest, TheCodeIsSentAgainAndTheLoginGoesOn)
{
    const VersionCase &c = GetParam();
    const QString mac = macOf(c.host);
    SimUnitProcess *unit = startUnitAs(c.host, mac, c.version, QStringLiteral("secret-1"));
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(unit->command(QStringLiteral("silencefor 200 %1 %2").arg(TP_COMMAND).arg(CMD_SEND_TEMPPWD)));
    app = startTool();
    rest = std::make_unique<Rest>(httpPort);
    QString code;
    ASSERT_TRUE(restroad::askTempCode(*rest, *unit, mac, &code)) << "the code never reached the unit";
    EXPECT_TRUE(silent(*unit)) << "no code was lost";
    EXPECT_EQ(rest->post("/login/tempPasswd", restroad::passwordBody(code)).status, 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, 20000));
}

INSTANTIATE_TEST_SUITE_P(Versions, TempCodeLostTest,
                         ::testing::Values(VersionCase{"Version1", 1, 70}, VersionCase{"Version5", 5, 71}), caseName);

using ClaimTakenTest = LostLoginRoadTest;

// The unit took the claim, its answer was lost and it stayed silent until the login gave up.
// The flag it keeps may be this Tarn's or, by now, another tool's: nothing tells them apart,
// so Tarn sends it nothing at its next offer or selection, and tells its user what it knows.
TEST_P(ClaimTakenTest, TheFlagStaysAndTheUserIsToldItMayBeThisTarns)
{
    const VersionCase &c = GetParam();
    const QString mac = macOf(c.host);
    SimUnitProcess *unit = claimTakenAndGivenUp(c);
    ASSERT_NE(unit, nullptr);
    EXPECT_FALSE(app->session->ownLoginLeftOn(mac).isEmpty());
    // The logout says the unit may keep the login.
    const tarntest::HttpAnswer logout = rest->post("/login/logoutUser");
    EXPECT_EQ(logout.status, 504);
    EXPECT_TRUE(logout.body.contains("may keep the login")) << logout.body.toStdString();

    const int releases = unit->countFrames(c.version > 2 ? TP_COMMAND : TP_SETTINGS,
                                           c.version > 2 ? int(CMD_STOP_CONFIG) : int(PUT_SYSTEM));
    ASSERT_TRUE(rest->searchUntilListed(mac));
    int status = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (status = rest->post(restroad::selectTarget(mac)).status) != 362; },
                                15000));
    EXPECT_EQ(status, 353);
    EXPECT_TRUE(app->session->otherUserLoggedIn);
    EXPECT_TRUE(loginFlagHeld(*unit));
    EXPECT_TRUE(statusLine().contains(QStringLiteral("may be this Tarn's"))) << statusLine().toStdString();
    EXPECT_EQ(unit->countFrames(c.version > 2 ? TP_COMMAND : TP_SETTINGS, c.version > 2 ? int(CMD_STOP_CONFIG) : int(PUT_SYSTEM)),
              releases)
        << "a release went to the unit";

    // Once the unit restarted, its selection reaches the session, and what Tarn knew is
    // forgotten.
    ASSERT_TRUE(unit->command(QStringLiteral("reboot")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest->post(restroad::selectTarget(mac)).status == 200; }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, 20000))
        << "not ready, in " << approad::activeState(*app->session).toStdString();
    EXPECT_TRUE(app->session->ownLoginLeftOn(mac).isEmpty());
    EXPECT_FALSE(statusLine().contains(QStringLiteral("this Tarn"))) << statusLine().toStdString();
    EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
}

INSTANTIATE_TEST_SUITE_P(Versions, ClaimTakenTest,
                         ::testing::Values(VersionCase{"Version1", 1, 63}, VersionCase{"Version2", 2, 64},
                                           VersionCase{"Version5", 5, 65}), caseName);

using ReleaseLostTest = LostLoginRoadTest;

// The release at a logout or a new search is lost once: it is asked again, and the unit's
// login flag is clear soon after.
TEST_P(ReleaseLostTest, TheReleaseIsAskedAgainUntilTheUnitHasIt)
{
    const VersionCase &c = GetParam();
    const QString mac = macOf(c.host);
    SimUnitProcess *unit = startRoad(c);
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(rest->logIn(mac));
    ASSERT_TRUE(loginFlagHeld(*unit));
    // The release itself is lost on its way (the unit takes nothing for a moment).
    ASSERT_TRUE(unit->command(QStringLiteral("silencefor 200 %1").arg(kindOf(c.version, CMD_STOP_CONFIG))));
    ASSERT_EQ(rest->post(c.newSearch ? "/searchLocations" : "/login/logoutUser").status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent(*unit); }, 15000)) << "the release did not reach the unit";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !loginFlagHeld(*unit); }, 15000)) << "the unit keeps the login flag";
    // The release went again only to the unit compared again.
    uint8_t packet[KLCP_MAX_PACKET_SIZE] = {};
    const quint16 length = unitrelease::build(packet, c.version);
    klcpUnscrambleIfEnabled(packet, length);
    const QByteArray releaseFrame(reinterpret_cast<const char *>(packet), length);
    const QList<SimUnitProcess::Frame> frames = unit->frames();
    int releases = 0;
    for (int i = 0; i < frames.size(); ++i) {
        if (frames[i].bytes != releaseFrame || ++releases < 2)
            continue;
        ASSERT_GT(i, 0);
        EXPECT_EQ(frames[i - 1].kind, "TP_SETTINGS/GET_FIXED") << "asked again without a comparison";
    }
    EXPECT_GE(releases, 2);
}

INSTANTIATE_TEST_SUITE_P(Versions, ReleaseLostTest,
                         ::testing::Values(VersionCase{"Version1AtLogout", 1, 66},
                                           VersionCase{"Version5AtLogout", 5, 67},
                                           VersionCase{"Version1AtNewSearch", 1, 68, true},
                                           VersionCase{"Version5AtNewSearch", 5, 69, true}), caseName);

} // namespace
