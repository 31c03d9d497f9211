// Every way out, taken at every box and moment where Tarn holds a unit or is letting one
// go: the firmware check's question box, the update's activation box, a warning box, the
// wait for a password, a release the unit answers only to its second send, a release owed
// and being paid at the unit's offer, and right after a silent unit was given up. The ways
// out: SIGTERM, the window's close (alone and followed by SIGTERM), a logout, a new search
// and the selection of another unit. Afterwards the unit's login flag is clear or the user
// was told, an exit ends within its bound, and a new Tarn logs in to the unit. An exit ends
// the program's event loop, so each case runs as a case of its own.
#include "app/tarnapp.h"
#include "desktop/messagebox.h"
#include "desktop/tarnmainwindow.h"
#include "frame/tarnconfig.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "session/unitsession.h"
#include "statemachine/login/unitrelease.h"
#include "statemachine/states/checklogin.h"
#include "web/postroutes.h"
#include "tests/app/exitroads.h"
#include "tests/app/restroad.h"
#include "tests/app/swupdateroad.h"
#include "tests/support/logcapture.h"
#include "tests/support/statusline.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStatusBar>
#include <QTest>

#include <iostream>
#include <ostream>

namespace {

using approad::activeState;
using restroad::Rest;

enum class Way { Sigterm, WindowClosed, WindowClosedThenSigterm, Logout, NewSearch, SelectOther };

// UpdateBox: "Software update !" open; ActivationBox: "CRC OK" open; WarningBox: "New
// software not verified!" open (the version file's signature is broken); PasswordWait: the
// login waits for the password of a unit that has one; SilentRelease: editing, and the
// release the way out asks for is lost, so that it needs its second send; ReleaseAsked: a
// logout's release waits for its second send; ClaimLeft: a unit given up after its claim's
// answer was lost answers again (the flag it keeps may be this Tarn's or another tool's, and
// nothing is sent to clear it);
// GivenUp: the editing session has just given up a unit silent for good; GivenUpAtTheCheck:
// the firmware check has.
enum class Moment { UpdateBox, ActivationBox, WarningBox, PasswordWait, SilentRelease, ReleaseAsked, ClaimLeft,
                    GivenUp, GivenUpAtTheCheck };

struct Row
{
    const char *name;
    Way way;
    Moment moment;
    // The program's time-outs at full length: an answer left unread while a box is open
    // then outlasts a release's comparison.
    bool fullTime = false;
    // How long the unit takes no release, from the first one on (SilentRelease, ReleaseAsked).
    int releaseSilentMs = 1500;
};

void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.name;
}

const QString otherMac = QStringLiteral("02:AB:00:00:00:61");
const char *const givenUpSaid = "is given up";
const char *const notLetGoSaid = "was not let go";
const char *const notLetGoLogged = "is not let go";

class ExitEveryBoxTest : public SwUpdateRoadTest, public ::testing::WithParamInterface<Row>
{
protected:
    ExitEveryBoxTest()
    {
        if (GetParam().fullTime)
            timerScale = 1.0;
    }

    void SetUp() override
    {
        SwUpdateRoadTest::SetUp();
        ASSERT_TRUE(takeHttpPort());
        rest = std::make_unique<Rest>(httpPort);
        // A selection waits for the login, a logout for the release's second send.
        rest->answerWithinMs = 20000;
    }

    void TearDown() override
    {
        if (HasFailure()) {
            // The program's own account of the case, its chatter on the wire aside.
            for (const QString &line : log.lines()) {
                if (!line.startsWith(QLatin1String("klnbp_l")) && !line.contains(QLatin1String("SelectNetworkDlg")))
                    std::cerr << line.toStdString() << "\n";
            }
        }
        TarnMessageBox::clearHook();
        SwUpdateRoadTest::TearDown();
    }

    static bool exits(Way way) { return way == Way::Sigterm || way == Way::WindowClosed || way == Way::WindowClosedThenSigterm; }

    static bool heldBox(Moment moment, QString *title)
    {
        switch (moment) {
        case Moment::UpdateBox:
            *title = QStringLiteral("Software update !");
            return true;
        case Moment::ActivationBox:
            *title = QStringLiteral("CRC OK");
            return true;
        case Moment::WarningBox:
            *title = QStringLiteral("New software not verified!");
            return true;
        default:
            return false;
        }
    }

    // The release of the unit (settings version 5): lost for ms from its first send on.
    bool releaseSilentFor(int ms)
    {
        return unit->command(QStringLiteral("silencefor %1 %2 %3").arg(ms).arg(int(TP_COMMAND)).arg(int(CMD_STOP_CONFIG)));
    }

    int unitReports(const char *prefix) { return unit->unparsedLines().filter(QLatin1String(prefix)).size(); }

    // The unit of the case and Tarn, with no firmware offered; a second unit for the
    // selection of another.
    bool startPlain(const QStringList &extra = QStringList())
    {
        unit = startUnit(95, QStringList{"--serial", "KL0000095", "--mac", unitMac} + extra);
        other = startUnit(97, {"--serial", "KL0000097", "--mac", otherMac});
        if (!unit || !other)
            return false;
        boxes = std::make_unique<BoxRecorder>(QMessageBox::Ok);
        app = std::make_unique<TarnApp>(QStringList{"Tarn", "-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
        return QTest::qWaitFor([&] { return activeState(*app->session) == "WaitSelectKLN"; }, 20000);
    }

    // Takes the way; an exit is only started (runUntilTheProgramEnds ends it).
    void take(Way way, ExitRoads &roads)
    {
        switch (way) {
        case Way::Sigterm:
            roads.take(ExitRoad::Sigterm);
            return;
        case Way::WindowClosed:
            roads.take(ExitRoad::WindowClosed);
            return;
        case Way::WindowClosedThenSigterm:
            roads.take(ExitRoad::WindowClosedThenSigterm);
            return;
        case Way::Logout:
            logout = rest->post("/login/logoutUser");
            return;
        case Way::NewSearch:
            // More than the 10 s after the last search within which a search only empties
            // the unit list.
            EXPECT_TRUE(QTest::qWaitFor([&] { return app->session->allowWebviewReload; }, 20000));
            searchStatus = rest->post("/searchLocations").status;
            return;
        case Way::SelectOther:
            selectStatus = rest->post(restroad::selectTarget(otherMac)).status;
            return;
        }
    }

    // Said to the user that the unit may keep the login: the log, the status line, or the
    // logout's answer.
    bool told(const tarntest::LogCapture &log)
    {
        QString status;
        if (app && app->window)
            status = tarntest::statusLineText(app->window->findChild<QStatusBar *>());
        return log.contains(notLetGoLogged) || log.contains(givenUpSaid) || status.contains(notLetGoSaid)
            || status.contains(givenUpSaid)
            || (logout.status == 504 && logout.body.contains(notLetGoSaid));
    }

    // A new Tarn logs in to the unit (with its password, when it has one) and edits it.
    void expectANewTarnLogsIn()
    {
        app.reset();
        app = std::make_unique<TarnApp>(QStringList{"Tarn", "-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->window->httpSrv != nullptr; }, 10000));
        const QByteArray body = password.isEmpty() ? QByteArray() : restroad::passwordBody(password);
        QStringList seen;
        EXPECT_TRUE(restroad::chooseUntilReady(*rest, "new Tarn", unitMac, body, 40000, &seen))
            << "answers: " << seen.join(", ").toStdString() << ", in " << activeState(*app->session).toStdString();
        EXPECT_FALSE(app->session->otherUserLoggedIn);
    }

    tarntest::LogCapture log;
    QString password; // the unit's login password, none when empty
    SimUnitProcess *other = nullptr;
    std::unique_ptr<Rest> rest;
    tarntest::HttpAnswer logout;
    int searchStatus = 0;
    int selectStatus = 0;
};

TEST_P(ExitEveryBoxTest, TheUnitIsLetGoOrTheUserToldAndTarnEndsInTime)
{
    const Row row = GetParam();
    QString box;
    const bool atBox = heldBox(row.moment, &box);
    bool boxOpen = false;
    bool wayTaken = false;
    int releasesBefore = 0;

    if (atBox) {
        ASSERT_TRUE(startRoad(firmware(8 * 1024)));
        other = startUnit(97, {"--serial", "KL0000097", "--mac", otherMac});
        ASSERT_NE(other, nullptr);
        if (row.moment == Moment::WarningBox) {
            QFile signature(applDataDir + "/std_VersionInfo.txt.sig");
            ASSERT_TRUE(signature.open(QIODevice::WriteOnly));
            signature.write("not a signature");
        }
    } else {
        if (row.moment == Moment::PasswordWait)
            password = QStringLiteral("secret-1");
        ASSERT_TRUE(startPlain(password.isEmpty() ? QStringList() : QStringList{"--login-password", password}));
    }
    UnitSession &session = *app->session;
    ExitRoads roads(*app, httpPort);
    ASSERT_TRUE(rest->searchUntilAllListed({unitMac, otherMac}));
    const auto state = [&] { return activeState(session).toStdString(); };

    if (atBox) {
        // The box holds the program in an event loop of its own, as the real one does; the
        // way out is taken while it is open.
        TarnMessageBox::setHook([&](const TarnMessageBox::Request &request) {
            // On the way to the box, Yes; once the way is taken, no further update.
            if (wayTaken)
                return QMessageBox::No;
            if (request.title != box)
                return QMessageBox::Yes;
            boxOpen = true;
            wayTaken = true;
            take(row.way, roads);
            if (row.way == Way::NewSearch) {
                // The user reads the box a while: longer than a search waits for a busy state.
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] { return log.count("checkStartSearchLocsTimeout") > PostRoutes::searchTicks; }, 20000));
            }
            if (exits(row.way)) {
                QEventLoop held;
                held.exec(); // the program's end ends it
            }
            boxOpen = false;
            return QMessageBox::No;
        });
        rest->post(restroad::selectTarget(unitMac));
        ASSERT_TRUE(QTest::qWaitFor([&] { return wayTaken; }, 30000)) << "no box, in " << state();
    } else if (row.moment == Moment::PasswordWait) {
        rest->post(restroad::selectTarget(unitMac));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto *login = qobject_cast<CheckLogin *>(session.activeState);
                return login && login->systemSettingsKnown();
            },
            20000))
            << "no password wait, in " << state();
    } else if (row.moment == Moment::ClaimLeft) {
        // The claim is taken, its answer lost, and the unit silent until the login gave up.
        const int silentMs = TarnConfig::scaledMs(40000);
        ASSERT_TRUE(unit->command(QStringLiteral("loseat %1 %2 1 %3").arg(int(TP_COMMAND)).arg(int(CMD_START_CONFIG)).arg(silentMs)));
        QElapsedTimer silence;
        rest->post(restroad::selectTarget(unitMac));
        ASSERT_TRUE(QTest::qWaitFor([&] { return unitReports("lost ") > 0; }, 15000));
        silence.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(session) == "WaitSelectKLN"; }, silentMs)) << state();
        ASSERT_EQ(unitLoginFlag(*unit), 1) << "the unit did not take the claim";
        ASSERT_FALSE(session.ownLoginLeftOn(unitMac).isEmpty());
        // It answers again, and offers itself to a search.
        QTest::qWait(int(std::max<qint64>(0, silentMs - silence.elapsed())) + 100);
        ASSERT_EQ(rest->post("/searchLocations").status, 200);
        ASSERT_TRUE(QTest::qWaitFor([&] { return session.dialerList.contains(unitMac); }, 15000));
        releasesBefore = unit->countFrames(TP_COMMAND, CMD_STOP_CONFIG);
    } else if (row.moment == Moment::GivenUpAtTheCheck) {
        // The login asks for the fixed settings first, the firmware check second.
        ASSERT_TRUE(unit->command(QStringLiteral("silencefor 600000 %1 %2 2").arg(int(TP_SETTINGS)).arg(int(GET_FIXED))));
        rest->post(restroad::selectTarget(unitMac));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return tarntest::statusLineText(app->window->findChild<QStatusBar *>()).contains(givenUpSaid); },
            TarnConfig::scaledMs(90000)))
            << "not given up, in " << state();
    } else {
        ASSERT_TRUE(rest->chooseListed(unitMac)) << state();
        ASSERT_EQ(unitLoginFlag(*unit), 1);
        if (row.moment == Moment::SilentRelease) {
            ASSERT_TRUE(releaseSilentFor(row.releaseSilentMs));
        } else if (row.moment == Moment::ReleaseAsked) {
            ASSERT_TRUE(releaseSilentFor(row.releaseSilentMs));
            session.logoutUser();
            ASSERT_TRUE(QTest::qWaitFor([&] { return unitReports("silent ") > 0; }, 15000)) << "no release";
            ASSERT_TRUE(unitrelease::pending(session.klnBp));
        } else if (row.moment == Moment::GivenUp) {
            ASSERT_TRUE(unit->command(QStringLiteral("silencefor 600000 %1 %2").arg(int(TP_ALL_STATUS)).arg(int(ALLSTAT_IOCHANNEL_GET))));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return tarntest::statusLineText(app->window->findChild<QStatusBar *>()).contains(givenUpSaid); },
                TarnConfig::scaledMs(90000)))
                << "not given up, in " << state();
        }
    }

    // A unit silent through both of the release's sends may keep the login: the user is told.
    // (Silent past the first send's wait of 2.5 s, the comparison before the second goes
    // unanswered too.)
    const bool silentPastTheRelease = row.releaseSilentMs >= 2500;
    QElapsedTimer exitTook;
    exitTook.start();
    if (!atBox)
        take(row.way, roads);
    if (exits(row.way)) {
        // The exit's own wait, a release's two sends, and the README's 10 s more for a silent unit.
        const int boundMs = 750 + unitrelease::boundMs() + 10000;
        ASSERT_TRUE(ExitRoads::runUntilTheProgramEnds(boundMs + 10000)) << "the program did not end, in " << state();
        EXPECT_LE(exitTook.elapsed(), boundMs);
        if (atBox) {
            EXPECT_FALSE(boxOpen);
        }
        const bool toldUser = told(log);
        app.reset();
        // What the unit gets now was sent before the end.
        const bool letGo = QTest::qWaitFor([&] { return unitLoginFlag(*unit) == 0; }, 3000);
        if (row.moment == Moment::ClaimLeft) {
            // Whose flag it is cannot be told: it is left as it is, and the user was told.
            EXPECT_TRUE(toldUser);
            EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_STOP_CONFIG), releasesBefore) << "a release went out";
            return;
        }
        if (row.moment == Moment::GivenUp || row.moment == Moment::GivenUpAtTheCheck
            || row.moment == Moment::PasswordWait || silentPastTheRelease) {
            // Never claimed (the password wait), or silent for good: nothing more asked of it.
            EXPECT_TRUE(letGo || toldUser);
            if (row.moment == Moment::PasswordWait) {
                EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_START_CONFIG), 0);
            }
            return;
        }
        EXPECT_TRUE(letGo) << "the unit keeps the login flag; told: " << toldUser;
        EXPECT_FALSE(log.contains(notLetGoLogged));
        ASSERT_NO_FATAL_FAILURE(expectANewTarnLogsIn());
        return;
    }

    // The ways that leave Tarn running.
    if (row.way == Way::Logout) {
        EXPECT_TRUE(logout.status == 200 || logout.status == 504) << logout.status;
        if (logout.status == 200) {
            EXPECT_NE(unitLoginFlag(*unit), 1) << "the logout said 200, the unit keeps the login flag";
        }
    } else if (row.way == Way::NewSearch) {
        EXPECT_EQ(searchStatus, 200);
        // The search took place: no unit is worked with any more.
        EXPECT_TRUE(QTest::qWaitFor([&] { return session.waitsForSelection(); }, 20000))
            << "the search did not end the road, in " << state();
    }
    if (row.way == Way::SelectOther && selectStatus != 200) {
        // Answered "try again" while a box or a release held the machine: the web page
        // chooses again.
        EXPECT_TRUE(selectStatus == 412 || selectStatus == 362) << selectStatus;
        EXPECT_TRUE(rest->chooseListed(otherMac)) << "not ready, in " << state();
    }
    if (row.way == Way::SelectOther) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, 20000)) << "the other unit is not ready, in " << state();
    }
    if (silentPastTheRelease) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return unitLoginFlag(*unit) == 0 || told(log); }, 20000))
            << "the unit keeps the login flag and nobody was told, in " << state();
        return;
    }
    if (row.moment == Moment::GivenUp || row.moment == Moment::GivenUpAtTheCheck) {
        // Silent for good: it cannot be let go, and the user was told.
        EXPECT_TRUE(told(log));
        return;
    }
    if (row.moment == Moment::ClaimLeft) {
        EXPECT_TRUE(told(log));
        EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_STOP_CONFIG), releasesBefore) << "a release went out";
        EXPECT_EQ(unitLoginFlag(*unit), 1);
        return;
    }
    if (row.way == Way::NewSearch && atBox) {
        // The search waits for the box: the session goes on once the box is answered, and
        // the search then ends it.
        EXPECT_FALSE(boxOpen);
    }
    const bool letGo = QTest::qWaitFor([&] { return unitLoginFlag(*unit) == 0; }, 20000);
    EXPECT_TRUE(letGo || told(log)) << "the unit keeps the login flag and nobody was told, in " << state();
    EXPECT_TRUE(letGo) << "the unit keeps the login flag, in " << state();
    ASSERT_NO_FATAL_FAILURE(expectANewTarnLogsIn());
}

using W = Way;
using M = Moment;

INSTANTIATE_TEST_SUITE_P(
    Ways, ExitEveryBoxTest,
    ::testing::Values(Row{"WindowClosedAtTheUpdateBox", W::WindowClosed, M::UpdateBox},
                      Row{"LogoutAtTheUpdateBox", W::Logout, M::UpdateBox},
                      Row{"NewSearchAtTheUpdateBox", W::NewSearch, M::UpdateBox},
                      Row{"SelectOtherAtTheUpdateBox", W::SelectOther, M::UpdateBox},
                      Row{"WindowClosedThenSigtermAtTheActivationBox", W::WindowClosedThenSigterm, M::ActivationBox},
                      Row{"LogoutAtTheActivationBox", W::Logout, M::ActivationBox},
                      Row{"NewSearchAtTheActivationBox", W::NewSearch, M::ActivationBox},
                      Row{"SelectOtherAtTheActivationBox", W::SelectOther, M::ActivationBox},
                      Row{"SigtermAtAWarningBox", W::Sigterm, M::WarningBox},
                      Row{"WindowClosedThenSigtermAtAWarningBox", W::WindowClosedThenSigterm, M::WarningBox},
                      Row{"LogoutAtAWarningBox", W::Logout, M::WarningBox},
                      Row{"NewSearchAtAWarningBox", W::NewSearch, M::WarningBox},
                      Row{"SigtermAtAWarningBoxFullTime", W::Sigterm, M::WarningBox, true},
                      Row{"WindowClosedThenSigtermAtTheActivationBoxFullTime", W::WindowClosedThenSigterm,
                          M::ActivationBox, true},
                      Row{"LogoutAtTheUpdateBoxFullTime", W::Logout, M::UpdateBox, true},
                      Row{"LogoutAtAWarningBoxFullTime", W::Logout, M::WarningBox, true},
                      Row{"WindowClosedAtAWarningBox", W::WindowClosed, M::WarningBox},
                      Row{"SelectOtherAtAWarningBox", W::SelectOther, M::WarningBox},
                      Row{"LogoutAtTheActivationBoxFullTime", W::Logout, M::ActivationBox, true},
                      Row{"SigtermAtThePasswordWait", W::Sigterm, M::PasswordWait},
                      Row{"WindowClosedThenSigtermAtThePasswordWait", W::WindowClosedThenSigterm, M::PasswordWait},
                      Row{"LogoutAtThePasswordWait", W::Logout, M::PasswordWait},
                      Row{"NewSearchAtThePasswordWait", W::NewSearch, M::PasswordWait},
                      Row{"SelectOtherAtThePasswordWait", W::SelectOther, M::PasswordWait},
                      Row{"SigtermWithTheReleaseLostOnce", W::Sigterm, M::SilentRelease},
                      Row{"WindowClosedThenSigtermWithTheReleaseLostOnce", W::WindowClosedThenSigterm,
                          M::SilentRelease},
                      Row{"SelectOtherWithTheReleaseLostOnce", W::SelectOther, M::SilentRelease},
                      Row{"SigtermWithTheUnitSilentNearly3s", W::Sigterm, M::SilentRelease, false, 2800},
                      Row{"LogoutWithTheUnitSilentNearly3s", W::Logout, M::SilentRelease, false, 2800},
                      Row{"SelectOtherWithTheUnitSilentNearly3s", W::SelectOther, M::SilentRelease, false, 2800},
                      Row{"SigtermWhileALogoutsReleaseMeetsNearly3s", W::Sigterm, M::ReleaseAsked, false, 2800},
                      Row{"SigtermWhileALogoutsReleaseIsAsked", W::Sigterm, M::ReleaseAsked},
                      Row{"LogoutWhileALogoutsReleaseIsAsked", W::Logout, M::ReleaseAsked},
                      Row{"NewSearchWhileALogoutsReleaseIsAsked", W::NewSearch, M::ReleaseAsked},
                      Row{"SelectOtherWhileALogoutsReleaseIsAsked", W::SelectOther, M::ReleaseAsked},
                      Row{"SigtermWithAClaimLeft", W::Sigterm, M::ClaimLeft},
                      Row{"WindowClosedThenSigtermWithAClaimLeft", W::WindowClosedThenSigterm,
                          M::ClaimLeft},
                      Row{"LogoutWithAClaimLeft", W::Logout, M::ClaimLeft},
                      Row{"NewSearchWithAClaimLeft", W::NewSearch, M::ClaimLeft},
                      Row{"SelectOtherWithAClaimLeft", W::SelectOther, M::ClaimLeft},
                      Row{"SigtermRightAfterAUnitWasGivenUp", W::Sigterm, M::GivenUp},
                      Row{"LogoutRightAfterAUnitWasGivenUp", W::Logout, M::GivenUp},
                      Row{"NewSearchRightAfterAUnitWasGivenUp", W::NewSearch, M::GivenUp},
                      Row{"SelectOtherRightAfterAUnitWasGivenUp", W::SelectOther, M::GivenUp},
                      Row{"WindowClosedThenSigtermRightAfterAUnitWasGivenUp", W::WindowClosedThenSigterm, M::GivenUp},
                      Row{"SigtermRightAfterTheFirmwareCheckGaveUp", W::Sigterm, M::GivenUpAtTheCheck},
                      Row{"LogoutRightAfterTheFirmwareCheckGaveUp", W::Logout, M::GivenUpAtTheCheck},
                      Row{"NewSearchRightAfterTheFirmwareCheckGaveUp", W::NewSearch, M::GivenUpAtTheCheck},
                      Row{"SelectOtherRightAfterTheFirmwareCheckGaveUp", W::SelectOther, M::GivenUpAtTheCheck}),
    [](const ::testing::TestParamInfo<Row> &info) { return info.param.name; });

} // namespace
