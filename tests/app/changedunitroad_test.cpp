// A unit that restarts changed while Tarn works with it, through the REST interface alone:
// under the same address, MAC and serial number it comes back with another login password,
// another settings version or other hardware. A login that waited for the old password
// compares what the unit holds now: the old password is refused and the unit keeps its own;
// its own is taken. An edit whose values were staged for the old unit programs none of them
// into the new one: the programming fails with its reason and the session ends, and the unit
// chosen again is read and programmed as it is now. A session chosen again just after an
// import works on the unit's own image: its export and imports are of the unit as it is now.
#include "app/tarnapp.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "statemachine/states/checklogin.h"
#include "tests/app/changedunitroad.h"
#include "tests/app/restroad.h"
#include "tests/support/networkisolation.h"
#include "tests/support/simunitprocess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <ostream>

namespace {

using namespace changedunitroad;

// The password the unit holds once it restarted while the login waited for the old one.
struct PasswordChange
{
    const char *name;
    QString now; // empty: none
};

void PrintTo(const PasswordChange &change, std::ostream *out)
{
    *out << change.name;
}

class ChangedPasswordRoadTest : public ChangedUnitRoadTest, public ::testing::WithParamInterface<PasswordChange>
{
};

TEST_P(ChangedPasswordRoadTest, TheLoginComparesWhatTheUnitHoldsNow)
{
    const PasswordChange &c = GetParam();
    const QString before = QStringLiteral("Pw-A-4711");
    const int host = 0x70;
    const QString mac = QStringLiteral("02:AB:00:00:00:70");
    SimUnitProcess *unit = startUnit(host, unitOptions(host, mac, 4, "KLQ8-ETH", before));
    ASSERT_NE(unit, nullptr);
    startWithUnitListed(mac);
    EXPECT_EQ(rest->post(selectTarget(mac), passwordBody(before)).status, 362);
    ASSERT_TRUE(QTest::qWaitFor([&] { return passwordKnown(mac); }, 10000));

    unit = restart(unit, host, unitOptions(host, mac, 4, "KLQ8-ETH", c.now));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(rest->post("/login/passwd", passwordBody(before)).status, 351) << "the old password is refused";
    EXPECT_EQ(claims(*unit), 0) << "nothing of the old unit is written";
    EXPECT_TRUE(unit->command("password check " + c.now)) << "the unit keeps its own password";
    EXPECT_FALSE(rest->ready());

    EXPECT_EQ(rest->post("/login/passwd", passwordBody(c.now)).status, 200) << "its own password is taken";
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, 20000));
    EXPECT_EQ(claims(*unit), 1);
    EXPECT_TRUE(unit->command("password check " + c.now)) << "the claim carried the unit's own password";
}

INSTANTIATE_TEST_SUITE_P(ChangedUnitRoad, ChangedPasswordRoadTest,
                         ::testing::Values(PasswordChange{"AnotherPassword", QStringLiteral("Pw-B-0815")},
                                           PasswordChange{"NoPassword", QStringLiteral("")}),
                         [](const ::testing::TestParamInfo<PasswordChange> &info) { return info.param.name; });

// What the unit is before and after its restart during an edit.
struct UnitChange
{
    const char *name;
    int versionBefore;
    QString hwtypeBefore;
    int versionAfter;
    QString hwtypeAfter;
    int host;
};

void PrintTo(const UnitChange &change, std::ostream *out)
{
    *out << change.name;
}

class ChangedUnitEditRoadTest : public ChangedUnitRoadTest, public ::testing::WithParamInterface<UnitChange>
{
};

TEST_P(ChangedUnitEditRoadTest, TheValuesStagedForTheOldUnitNeverReachTheNewOne)
{
    const UnitChange &c = GetParam();
    const QString mac = QStringLiteral("02:AB:00:00:00:%1").arg(c.host, 2, 16, QLatin1Char('0'));
    SimUnitProcess *unit = startUnit(c.host, unitOptions(c.host, mac, c.versionBefore, c.hwtypeBefore, QString()));
    ASSERT_NE(unit, nullptr);
    startWithUnitListed(mac);
    ASSERT_TRUE(rest->logIn(mac));
    EXPECT_EQ(rest->put("/settings/system", R"({"locationName":"Staged for the old"})").status, 200);

    unit = restart(unit, c.host, unitOptions(c.host, mac, c.versionAfter, c.hwtypeAfter, QString()));
    ASSERT_NE(unit, nullptr);
    const QString nameBefore = locationName(*unit);
    EXPECT_EQ(rest->post("/program/settings").status, 200);
    // The programming ends without success, and so does the session.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rest->ready(); }, 30000)) << "the session goes on";
    EXPECT_FALSE(rest->getObject("/program/result").value("programResult").toBool());
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_START_SETTINGS), 0);
    EXPECT_EQ(unit->countFrames(TP_SETTINGS, PUT_SYSTEM), 0);
    EXPECT_EQ(locationName(*unit), nameBefore) << "the new unit holds a staged value";

    // Chosen again, the unit is read as it is now and takes a programming.
    ASSERT_TRUE(rest->logIn(mac));
    const QJsonObject fixed = rest->getObject("/settings/fixed");
    EXPECT_EQ(fixed.value("settingsVersion").toInt(), c.versionAfter) << QJsonDocument(fixed).toJson().toStdString();
    EXPECT_EQ(fixed.value("hwtype").toString(), c.hwtypeAfter);
    EXPECT_EQ(rest->put("/settings/system", R"({"locationName":"Staged for the new"})").status, 200);
    EXPECT_EQ(rest->post("/program/settings").status, 200);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return rest->getObject("/program/result").value("programResult").toBool(); }, 20000));
    EXPECT_EQ(locationName(*unit), "Staged for the new");
}

INSTANTIATE_TEST_SUITE_P(
    ChangedUnitRoad, ChangedUnitEditRoadTest,
    ::testing::Values(UnitChange{"Version1To5", 1, "KLQ8-ETH", 5, "KLQ8-ETH", 0x71},
                      UnitChange{"Version3To4", 3, "KLQ8-ETH", 4, "KLQ8-ETH", 0x72},
                      UnitChange{"OtherHardware", 5, "KLQ0440", 5, "KLQ8-ETH", 0x73}),
    [](const ::testing::TestParamInfo<UnitChange> &info) { return info.param.name; });

// An import, then the session ends and the unit, restarted changed, is chosen again at once:
// the new session shows, exports and imports the unit as it is now, not the copy the import
// before it left.
class ImportThenChosenAgainRoadTest : public ChangedUnitRoadTest
{
protected:
    // The copy an import leaves is removed a second after its session, at this scale; the
    // unit, still listed, is chosen again well within that.
    ImportThenChosenAgainRoadTest() { timerScale = 0.5; }

    static QByteArray fileBody(const char *name) { return QByteArray(R"({"file":")") + name + R"("})"; }

    // Logged out, and the listed unit chosen again without a search. The logout is 504 when
    // the unit answering is not the one whose login the session holds: it is not let go.
    void logOutAndChoose(const QString &mac, int logoutStatus = 200)
    {
        ASSERT_EQ(rest->post("/login/logoutUser").status, logoutStatus);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rest->ready(); }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rest->post(selectTarget(mac)).status == 200; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, 10000));
    }
};

class ChangedUnitImportRoadTest : public ImportThenChosenAgainRoadTest, public ::testing::WithParamInterface<UnitChange>
{
protected:
    void expectUnitAsItIsNow(const UnitChange &c, const char *when)
    {
        SCOPED_TRACE(when);
        const QJsonObject fixed = rest->getObject("/settings/fixed");
        EXPECT_EQ(fixed.value("settingsVersion").toInt(), c.versionAfter) << QJsonDocument(fixed).toJson().toStdString();
        EXPECT_EQ(fixed.value("hwtype").toString(), c.hwtypeAfter);
        EXPECT_EQ(rest->getObject("/settings/system").value("locationName").toString().toStdString(), "After");
    }
};

TEST_P(ChangedUnitImportRoadTest, TheUnitChosenAgainAfterAnImportIsShownExportedAndImportedAsItIsNow)
{
    const UnitChange &c = GetParam();
    const QString mac = QStringLiteral("02:AB:00:00:00:%1").arg(c.host, 2, 16, QLatin1Char('0'));
    SimUnitProcess *unit =
        startUnit(c.host, unitOptions(c.host, mac, c.versionBefore, c.hwtypeBefore, QString(), "Before"));
    ASSERT_NE(unit, nullptr);
    startWithUnitListed(mac);
    ASSERT_TRUE(rest->logIn(mac));
    ASSERT_EQ(rest->post("/settings/export", fileBody("before.kls")).status, 200);
    ASSERT_EQ(rest->post("/settings/import", fileBody("before.kls")).status, 200);

    unit = restart(unit, c.host, unitOptions(c.host, mac, c.versionAfter, c.hwtypeAfter, QString(), "After"));
    ASSERT_NE(unit, nullptr);
    ASSERT_NO_FATAL_FAILURE(logOutAndChoose(mac, c.hwtypeBefore == c.hwtypeAfter ? 200 : 504));
    expectUnitAsItIsNow(c, "chosen again");

    // A file of the unit before fits only when the unit kept its version and hardware; its
    // check leaves the session on the unit's own image either way.
    const bool sameKind = c.versionBefore == c.versionAfter && c.hwtypeBefore == c.hwtypeAfter;
    EXPECT_EQ(rest->post("/settings/import", fileBody("before.kls")).status, sameKind ? 200 : 400);
    expectUnitAsItIsNow(c, "a file of the unit before imported");

    ASSERT_EQ(rest->post("/settings/export", fileBody("after.kls")).status, 200);
    EXPECT_EQ(rest->post("/settings/import", fileBody("after.kls")).status, 200) << "its own export is refused";
    expectUnitAsItIsNow(c, "its own export imported");
}

// Another unit chosen at once after an import: its image holds its own identity, before and
// after an import of its own file.
TEST_F(ImportThenChosenAgainRoadTest, AnotherUnitChosenAfterAnImportKeepsItsOwnIdentity)
{
    const QString first = QStringLiteral("02:AB:00:00:00:7b");
    const QString second = QStringLiteral("02:AB:00:00:00:7c");
    ASSERT_NE(startUnit(0x7b, unitOptions(0x7b, first, 4, "KLQ8-ETH", QString(), "First")), nullptr);
    ASSERT_NE(startUnit(0x7c, unitOptions(0x7c, second, 4, "KLQ8-ETH", QString(), "Second")), nullptr);
    app = startTool();
    rest = std::make_unique<Rest>(httpPort);
    ASSERT_TRUE(rest->searchUntilAllListed({first, second}));
    ASSERT_TRUE(rest->chooseListed(first));
    ASSERT_EQ(rest->post("/settings/export", fileBody("first.kls")).status, 200);
    ASSERT_EQ(rest->post("/settings/import", fileBody("first.kls")).status, 200);

    ASSERT_NO_FATAL_FAILURE(logOutAndChoose(second));
    ASSERT_EQ(rest->post("/settings/export", fileBody("second.kls")).status, 200);
    ASSERT_EQ(rest->post("/settings/import", fileBody("second.kls")).status, 200);
    const QJsonObject fixed = rest->getObject("/settings/fixed");
    EXPECT_EQ(fixed.value("serial").toString().toStdString(), "KL0000124") << QJsonDocument(fixed).toJson().toStdString();
    EXPECT_EQ(fixed.value("mac").toString().toStdString(), second.toLower().toStdString());
    EXPECT_EQ(rest->getObject("/settings/system").value("locationName").toString().toStdString(), "Second");
}

INSTANTIATE_TEST_SUITE_P(
    ChangedUnitRoad, ChangedUnitImportRoadTest,
    ::testing::Values(UnitChange{"LocationName", 4, "KLQ8-ETH", 4, "KLQ8-ETH", 0x74},
                      UnitChange{"Version3To4", 3, "KLQ8-ETH", 4, "KLQ8-ETH", 0x75},
                      UnitChange{"OtherHardware", 5, "KLQ0440", 5, "KLQ8-ETH", 0x76}),
    [](const ::testing::TestParamInfo<UnitChange> &info) { return info.param.name; });

// A unit of settings version 1 or 2 is let go with its system settings, the login flag
// cleared. Restarted with another password and location name while Tarn edits it, it keeps
// them when the session ends: the frame that ends it carries what the unit holds now.
class ChangedUnitReleaseRoadTest : public ChangedUnitRoadTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ChangedUnitReleaseRoadTest, TheLogoutCarriesWhatTheUnitHoldsNow)
{
    const int version = GetParam();
    const int host = 0x76 + version;
    const QString mac = QStringLiteral("02:AB:00:00:00:%1").arg(host, 2, 16, QLatin1Char('0'));
    const QString before = QStringLiteral("Pw-A-4711");
    const QString after = QStringLiteral("Pw-B-0815");
    SimUnitProcess *unit = startUnit(host, unitOptions(host, mac, version, "KLQ8-ETH", before, "Before"));
    ASSERT_NE(unit, nullptr);
    startWithUnitListed(mac);
    ASSERT_NO_FATAL_FAILURE(logInWith(mac, before));

    unit = restart(unit, host, unitOptions(host, mac, version, "KLQ8-ETH", after, "After"));
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(rest->post("/login/logoutUser").status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rest->ready(); }, 10000));
    // Whatever the end of the session sends has arrived by then.
    QTest::qWait(500);
    EXPECT_TRUE(unit->command("password check " + after)) << "the unit lost its own password";
    EXPECT_EQ(locationName(*unit).toStdString(), "After");
    EXPECT_EQ(unitDump(*unit).value(keyLoginActive), QByteArray(1, '\0')) << "the unit is held";
}

INSTANTIATE_TEST_SUITE_P(ChangedUnitRoad, ChangedUnitReleaseRoadTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return QStringLiteral("Version%1").arg(info.param).toStdString();
                         });

// A unit that restarts with another password (or none) while Tarn edits it: a programming
// of staged system settings, which hold the password as read, would give it the old one
// back. It is written nothing, and its session ends.
struct PasswordEdit
{
    const char *name;
    int version;
    QString now; // empty: none
};

void PrintTo(const PasswordEdit &edit, std::ostream *out)
{
    *out << edit.name;
}

class ChangedPasswordEditRoadTest : public ChangedUnitRoadTest, public ::testing::WithParamInterface<PasswordEdit>
{
};

TEST_P(ChangedPasswordEditRoadTest, AProgrammingNeverGivesTheUnitItsOldPasswordBack)
{
    const PasswordEdit &c = GetParam();
    const int host = 0x78 + c.version + (c.now.isEmpty() ? 8 : 0);
    const QString mac = QStringLiteral("02:AB:00:00:00:%1").arg(host, 2, 16, QLatin1Char('0'));
    const QString before = QStringLiteral("Pw-A-4711");
    SimUnitProcess *unit = startUnit(host, unitOptions(host, mac, c.version, "KLQ8-ETH", before));
    ASSERT_NE(unit, nullptr);
    startWithUnitListed(mac);
    ASSERT_NO_FATAL_FAILURE(logInWith(mac, before));
    EXPECT_EQ(rest->put("/settings/system", R"({"textActive":"Staged on"})").status, 200);

    unit = restart(unit, host, unitOptions(host, mac, c.version, "KLQ8-ETH", c.now));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(rest->post("/program/settings").status, 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rest->ready(); }, 30000)) << "the session goes on";
    EXPECT_FALSE(rest->getObject("/program/result").value("programResult").toBool());
    // The unit read, with a password of its own, is let go: versions 1 and 2 by the login
    // flag alone.
    EXPECT_EQ(unit->countFrames(TP_SETTINGS, PUT_SYSTEM), c.version <= 2 ? 1 : 0);
    EXPECT_TRUE(unit->command("password check " + c.now)) << "the unit lost its own password";
}

INSTANTIATE_TEST_SUITE_P(ChangedUnitRoad, ChangedPasswordEditRoadTest,
                         ::testing::Values(PasswordEdit{"Version1AnotherPassword", 1, QStringLiteral("Pw-B-0815")},
                                           PasswordEdit{"Version1NoPassword", 1, QStringLiteral("")},
                                           PasswordEdit{"Version4AnotherPassword", 4, QStringLiteral("Pw-B-0815")},
                                           PasswordEdit{"Version4NoPassword", 4, QStringLiteral("")}),
                         [](const ::testing::TestParamInfo<PasswordEdit> &info) { return info.param.name; });

// The password staged in this session is the unit's own once a pass voided after the unit
// took it: the pass after it goes on.
TEST_F(ChangedUnitRoadTest, APasswordStagedInTheSessionIsTheUnitsOwnInTheNextPass)
{
    const int host = 0x7e;
    const QString mac = QStringLiteral("02:AB:00:00:00:7e");
    const QString before = QStringLiteral("Pw-A-4711");
    const QString staged = QStringLiteral("Pw-C-1234");
    SimUnitProcess *unit = startUnit(host, unitOptions(host, mac, 4, "KLQ8-ETH", before));
    ASSERT_NE(unit, nullptr);
    startWithUnitListed(mac);
    ASSERT_NO_FATAL_FAILURE(logInWith(mac, before));
    ASSERT_EQ(rest->put("/settings/system", R"({"pwdLogin":")" + staged.toLatin1() + R"("})").status, 200);

    // The closing command is answered too late: its pass is void, with the unit holding it all.
    ASSERT_TRUE(unit->command(QStringLiteral("late 3500 %1 %2").arg(int(TP_COMMAND)).arg(int(CMD_STOP_SETTINGS))));
    EXPECT_EQ(rest->post("/program/settings").status, 200);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return rest->getObject("/program/result").value("programResult").toBool(); }, 30000));
    EXPECT_GE(unit->countFrames(TP_COMMAND, CMD_START_SETTINGS), 2) << "one pass only";
    EXPECT_TRUE(unit->command("password check " + staged));
}

} // namespace
