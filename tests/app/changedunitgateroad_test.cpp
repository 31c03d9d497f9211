// Another unit at the selected one's address, come up while Tarn waited for the user: on
// the road of the temporary code (before the code is sent, or while the user waits for it)
// it is written nothing and not logged in to in the selected unit's place, nothing it
// answers is kept in the selected unit's image, and the login ends with its reason said
// (the request that met it answered 412); at a logout or a new search it is not let go, as
// it holds no login of this session, while the unit of the session still is. A write whose answer was
// lost goes again only to the unit it was meant for: the claim of the login, a command of
// the editing session.
#include "protocol/settingsmessages.h"
#include "statemachine/states/kleditsettings.h"
#include "tests/app/changedunitroad.h"
#include "tests/app/settingsfileimage.h"
#include "tests/support/logcapture.h"

#include <QRegularExpression>
#include <QState>
#include <QStateMachine>

#include <ostream>

namespace {

using namespace changedunitroad;
using approad::activeState;

bool writesTheUnit(const SimUnitProcess::Frame &frame)
{
    if (frame.type == TP_SETTINGS)
        return frame.subtype > GET_MODEM;
    return frame.type == TP_COMMAND || frame.type == TP_SW_UPDATE;
}

int writes(SimUnitProcess &unit)
{
    int count = 0;
    for (const SimUnitProcess::Frame &frame : unit.frames())
        count += writesTheUnit(frame) ? 1 : 0;
    return count;
}

// Who comes up at the address, and when.
struct TempCodeRow
{
    const char *name;
    bool sameSerial;       // only the MAC address differs
    bool beforeTheCode;    // before the user asks for the code, else while the code is awaited
    int host;
};

void PrintTo(const TempCodeRow &row, std::ostream *out)
{
    *out << row.name;
}

class TempCodeGateRoadTest : public ChangedUnitRoadTest, public ::testing::WithParamInterface<TempCodeRow>
{
};

TEST_P(TempCodeGateRoadTest, AnotherUnitIsNeitherWrittenNorLoggedInToAsTheSelectedOne)
{
    const TempCodeRow &row = GetParam();
    const QString password = QStringLiteral("Pw-A-4711");
    const QString selectedMac = QStringLiteral("02:AB:00:00:01:%1").arg(row.host, 2, 16, QLatin1Char('0'));
    const QString otherMac = QStringLiteral("02:AB:00:00:02:%1").arg(row.host, 2, 16, QLatin1Char('0'));
    SimUnitProcess *unit = startUnit(row.host, unitOptions(row.host, selectedMac, 4, "KLQ8-ETH", password));
    ASSERT_NE(unit, nullptr);
    startWithUnitListed(selectedMac);
    int edits = 0;
    QObject::connect(app->session->stateMachine->findChild<QState *>("KL_EditSettings"), &QState::entered,
                     [&edits] { ++edits; });
    rest->post(selectTarget(selectedMac));
    ASSERT_TRUE(QTest::qWaitFor([&] { return passwordKnown(selectedMac); }, 10000));

    // Another location and no password: the other unit's system settings are not the
    // selected one's.
    const QStringList otherOptions = unitOptions(row.sameSerial ? row.host : row.host + 1, otherMac, 4, "KLQ8-ETH",
                                                 QString(), QStringLiteral("Other unit"));
    tarntest::LogCapture log;
    QByteArray image;
    if (row.beforeTheCode) {
        image = settingsimage::readAll(app->session->settingsFile);
        unit = restart(unit, row.host, otherOptions);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(rest->post("/login/forgotpasswd").status, 362) << "answered as if a code went";
    } else {
        ASSERT_EQ(rest->post("/login/forgotpasswd").status, 200);
        QString code;
        ASSERT_TRUE(unit->waitForTempCode(10000, &code));
        ASSERT_TRUE(QTest::qWaitFor([&] { return activeState(*app->session) == "LoginTempPwd"; }, 5000));
        image = settingsimage::readAll(app->session->settingsFile);
        unit = restart(unit, row.host, otherOptions);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(rest->post("/login/tempPasswd", passwordBody(code)).status, 362) << "the code opened a session";
    }
    ASSERT_FALSE(image.isEmpty());

    EXPECT_TRUE(QTest::qWaitFor([&] { return activeState(*app->session) == "WaitSelectKLN"; }, 20000))
        << "still in " << activeState(*app->session).toStdString();
    QTest::qWait(500);
    EXPECT_EQ(edits, 0) << "a session was opened on the other unit as the selected one";
    EXPECT_FALSE(rest->ready());
    EXPECT_EQ(writes(*unit), 0) << "the other unit was written";
    EXPECT_TRUE(unit->tempCodes().isEmpty()) << "the other unit got a temporary code";
    EXPECT_TRUE(settingsimage::readAll(app->session->settingsFile) == image)
        << "the other unit's answer went into the selected unit's image";
    EXPECT_TRUE(log.contains(QStringLiteral("another dialer answers at the address of the one selected")))
        << "the reason is not said";
}

INSTANTIATE_TEST_SUITE_P(
    ChangedUnitRoad, TempCodeGateRoadTest,
    ::testing::Values(TempCodeRow{"AnotherUnitWhileTheCodeIsAwaited", false, false, 0x90},
                      TempCodeRow{"AnotherMacWhileTheCodeIsAwaited", true, false, 0x92},
                      TempCodeRow{"AnotherUnitBeforeTheCodeIsSent", false, true, 0x94}),
    [](const ::testing::TestParamInfo<TempCodeRow> &info) { return info.param.name; });

// How the session ends, with which unit at the address, and how it answers.
struct ReleaseRow
{
    const char *name;
    int version;
    bool newSearch;      // else a logout
    bool otherUnit;      // else the session's own unit, still there
    const char *control; // to the unit at the address once the session is open; may be empty
    bool letGo;          // the unit at the address gets the release
    int host;
};

void PrintTo(const ReleaseRow &row, std::ostream *out)
{
    *out << row.name;
}

class ReleaseGateRoadTest : public ChangedUnitRoadTest, public ::testing::WithParamInterface<ReleaseRow>
{
protected:
    static int releases(SimUnitProcess &unit)
    {
        return unit.countFrames(TP_COMMAND, CMD_STOP_CONFIG) + unit.countFrames(TP_SETTINGS, PUT_SYSTEM);
    }
};

TEST_P(ReleaseGateRoadTest, OnlyTheUnitOfTheSessionIsLetGo)
{
    const ReleaseRow &row = GetParam();
    const QString mac = QStringLiteral("02:AB:00:00:03:%1").arg(row.host, 2, 16, QLatin1Char('0'));
    const QString otherMac = QStringLiteral("02:AB:00:00:04:%1").arg(row.host, 2, 16, QLatin1Char('0'));
    SimUnitProcess *unit = startUnit(row.host, unitOptions(row.host, mac, row.version, "KLQ8-ETH", QString()));
    ASSERT_NE(unit, nullptr);
    startWithUnitListed(mac);
    ASSERT_TRUE(rest->logIn(mac));
    if (row.otherUnit) {
        unit = restart(unit, row.host, unitOptions(row.host + 1, otherMac, row.version, "KLQ8-ETH", QString()));
        ASSERT_NE(unit, nullptr);
    } else {
        unit->clearFrames();
    }
    if (*row.control) {
        ASSERT_TRUE(unit->command(QLatin1String(row.control)));
    }
    const int before = releases(*unit);
    tarntest::LogCapture log;

    // A logout's answer says whether the unit was let go; a search's does not wait for it.
    ASSERT_EQ(rest->post(row.newSearch ? "/searchLocations" : "/login/logoutUser").status,
              row.newSearch || row.letGo ? 200 : 504);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rest->ready(); }, 10000));
    // The unit is compared before it is let go; what is withheld is said.
    if (row.letGo) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return releases(*unit) > before; }, 8000))
            << "the unit of the session was not let go";
        QTest::qWait(300);
        EXPECT_EQ(releases(*unit), before + 1);
    } else {
        EXPECT_TRUE(QTest::qWaitFor([&] { return log.contains(QStringLiteral("is not let go")); }, 8000))
            << "the release withheld is not said";
        QTest::qWait(300);
        EXPECT_EQ(releases(*unit), before) << "a unit not known as the session's was let go"
                                           << log.lines()
                                                  .filter(QRegularExpression("unitrelease|UnitWriteGate|STOP_CONFIG"))
                                                  .join('\n')
                                                  .toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    ChangedUnitRoad, ReleaseGateRoadTest,
    ::testing::Values(ReleaseRow{"Version4LogoutAnotherUnit", 4, false, true, "", false, 0x96},
                      ReleaseRow{"Version1LogoutAnotherUnit", 1, false, true, "", false, 0x98},
                      ReleaseRow{"Version4NewSearchAnotherUnit", 4, true, true, "", false, 0x9a},
                      ReleaseRow{"Version4LogoutAnotherUnitAnsweringLate", 4, false, true, "delay 600", false, 0xa0},
                      ReleaseRow{"Version4LogoutTheSameUnit", 4, false, false, "", true, 0x9c},
                      ReleaseRow{"Version1NewSearchTheSameUnit", 1, true, false, "", true, 0x9e},
                      ReleaseRow{"Version4LogoutTheSameUnitAnsweringLate", 4, false, false, "delay 600", true, 0xa2},
                      ReleaseRow{"Version4LogoutTheSameUnitSilent", 4, false, false, "mode silent", false, 0xa4}),
    [](const ::testing::TestParamInfo<ReleaseRow> &info) { return info.param.name; });

// Where an answer is lost, with the unit replaced before the request goes again: the login's
// claim, the system settings whose answer leads to the claim, a command of the editing
// session, and a logout while that command's resend waits.
enum class Lost { Claim, SystemSettings, Command, CommandThenLogout };

struct ResendRow
{
    const char *name;
    Lost lost;
    int host;
};

void PrintTo(const ResendRow &row, std::ostream *out)
{
    *out << row.name;
}

class ResendGateRoadTest : public ChangedUnitRoadTest, public ::testing::WithParamInterface<ResendRow>
{
};

TEST_P(ResendGateRoadTest, AWriteGoesAgainOnlyToTheUnitItWasMeantFor)
{
    const ResendRow &row = GetParam();
    const QString mac = QStringLiteral("02:AB:00:00:05:%1").arg(row.host, 2, 16, QLatin1Char('0'));
    const QString otherMac = QStringLiteral("02:AB:00:00:06:%1").arg(row.host, 2, 16, QLatin1Char('0'));
    SimUnitProcess *unit = startUnit(row.host, unitOptions(row.host, mac, 5, "KLQ8-ETH", QString()));
    ASSERT_NE(unit, nullptr);
    startWithUnitListed(mac);
    const bool login = row.lost == Lost::Claim || row.lost == Lost::SystemSettings;
    const int type = row.lost == Lost::SystemSettings ? TP_SETTINGS : TP_COMMAND;
    const int kind = row.lost == Lost::Claim ? int(CMD_START_CONFIG)
        : row.lost == Lost::SystemSettings   ? int(GET_SYSTEM)
                                             : int(CMD_RESET_PULSE_COUNTERS);
    tarntest::LogCapture log;
    if (login) {
        // The unit on its way out hears nothing more after the claim: the claim's repeat,
        // which reads the unit as soon as the claim's answer is overdue, meets the unit
        // that came up, however long the replacement takes.
        const QString goingAway = row.lost == Lost::Claim ? QStringLiteral(" 1 60000") : QString();
        ASSERT_TRUE(unit->command(QStringLiteral("loseat %1 %2").arg(type).arg(kind) + goingAway));
        rest->post(selectTarget(mac));
    } else {
        ASSERT_TRUE(rest->logIn(mac));
        auto *edit = app->session->stateMachine->findChild<KL_EditSettings *>("KL_EditSettings");
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(unit->command(QStringLiteral("loseat %1 %2").arg(type).arg(kind)));
        ASSERT_TRUE(edit->resetPulseCounters());
    }
    ASSERT_TRUE(unit->waitForFrame(type, kind, 10000)) << "the request did not go out";
    if (row.lost == Lost::CommandThenLogout) {
        // Once the command's time-out has passed, before it goes again.
        log.whenLogged(QStringLiteral("pclResponseTimeout"), [&] {
            QMetaObject::invokeMethod(app->session.get(), [&] { app->session->logoutUser(); }, Qt::QueuedConnection);
        });
    }
    // Replaced before the time-out.
    unit = restart(unit, row.host, unitOptions(row.host + 1, otherMac, 5, "KLQ8-ETH", QString()));
    ASSERT_NE(unit, nullptr);

    const QString reason = login ? QStringLiteral("Login refused: another dialer answers")
        : row.lost == Lost::Command ? QStringLiteral("no longer the one whose settings were read")
                                    : QStringLiteral("is not let go");
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.contains(reason); }, 20000)) << "the reason is not said";
    QTest::qWait(500);
    EXPECT_FALSE(rest->ready());
    EXPECT_EQ(writes(*unit), 0) << "written to the unit that came up";
}

INSTANTIATE_TEST_SUITE_P(ChangedUnitRoad, ResendGateRoadTest,
                         ::testing::Values(ResendRow{"TheClaim", Lost::Claim, 0xa6},
                                           ResendRow{"TheSystemSettingsBeforeTheClaim", Lost::SystemSettings, 0xaa},
                                           ResendRow{"ACommand", Lost::Command, 0xa8},
                                           ResendRow{"ALogoutWhileACommandWaitsToGoAgain", Lost::CommandThenLogout,
                                                     0xac}),
                         [](const ::testing::TestParamInfo<ResendRow> &info) { return info.param.name; });

// A logout, and at once another unit chosen: the unit of the session is compared and let go
// before the next login asks anything, however late it answers.
class ReleaseBeforeTheNextLoginRoadTest : public ChangedUnitRoadTest
{
};

TEST_F(ReleaseBeforeTheNextLoginRoadTest, TheUnitLeftIsLetGoWhenAnotherIsChosenAtOnce)
{
    const QString macA = QStringLiteral("02:AB:00:00:07:B0");
    const QString macB = QStringLiteral("02:AB:00:00:07:B2");
    SimUnitProcess *unitA = startUnit(0xb0, unitOptions(0xb0, macA, 4, "KLQ8-ETH", QString()));
    SimUnitProcess *unitB = startUnit(0xb2, unitOptions(0xb2, macB, 4, "KLQ8-ETH", QString()));
    ASSERT_NE(unitA, nullptr);
    ASSERT_NE(unitB, nullptr);
    startWithUnitListed(macA);
    ASSERT_TRUE(rest->searchUntilAllListed({macA, macB}));
    ASSERT_TRUE(rest->chooseListed(macA));
    ASSERT_TRUE(unitA->command("delay 600"));
    unitA->clearFrames();

    ASSERT_EQ(rest->post("/login/logoutUser").status, 200);
    rest->post(selectTarget(macB));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest->ready() && app->session->selectedMac == macB; }, 20000))
        << "unit B is not edited";
    EXPECT_EQ(unitA->countFrames(TP_COMMAND, CMD_STOP_CONFIG), 1) << "the unit left was not let go";
    EXPECT_EQ(unitB->countFrames(TP_COMMAND, CMD_STOP_CONFIG), 0);
}

} // namespace
