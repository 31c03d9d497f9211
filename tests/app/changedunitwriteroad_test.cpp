// Every road that writes a unit first knows that the unit answering is the one read: a
// factory reset and fixed settings written from the editing session, after the unit
// restarted as another version or hardware or another unit took its address, write nothing
// and never answer true. A programming refused because the unit changed its password or
// another system setting on its own lets the unit go, which keeps what it holds. A login
// waiting for one unit's password does not take another unit's answer for it.
#include "protocol/settingsmessages.h"
#include "tests/app/changedunitroad.h"

#include <QFile>
#include <QJsonObject>

#include <ostream>

namespace {

using namespace changedunitroad;
using approad::activeState;

constexpr quint16 keyTextActive = 1003;

enum class WriteRoad { FactoryReset, FixedSettings };

// What the unit is before and after its restart, and the road that writes it then.
struct ChangedWrite
{
    const char *name;
    WriteRoad road;
    int versionBefore;
    QString hwtypeBefore;
    int versionAfter;
    QString hwtypeAfter;
    bool otherUnit; // another MAC and serial number come back at the address
    int host;
};

void PrintTo(const ChangedWrite &write, std::ostream *out)
{
    *out << write.name;
}

bool writesTheUnit(const SimUnitProcess::Frame &frame)
{
    if (frame.type == TP_SETTINGS)
        return frame.subtype > GET_MODEM;
    return frame.type == TP_COMMAND
        && (frame.subtype == CMD_START_SETTINGS || frame.subtype == CMD_STOP_SETTINGS
            || frame.subtype == CMD_PROG_SETTINGS || frame.subtype == CMD_REBOOT);
}

QString textOf(const QByteArray &bytes)
{
    const int end = bytes.indexOf('\0');
    return QString::fromLatin1(end < 0 ? bytes : bytes.left(end));
}

class ChangedUnitWriteRoadTest : public ChangedUnitRoadTest, public ::testing::WithParamInterface<ChangedWrite>
{
protected:
    // Writes nothing that changes what the unit holds.
    static QStringList writes(SimUnitProcess &unit)
    {
        QStringList kinds;
        for (const SimUnitProcess::Frame &frame : unit.frames())
            if (writesTheUnit(frame))
                kinds << frame.kind;
        return kinds;
    }

    bool sessionEnded() { return activeState(*app->session) == "WaitSelectKLN" && !rest->ready(); }
};

TEST_P(ChangedUnitWriteRoadTest, AChangedUnitIsWrittenNothingAndTheAnswerIsNeverTrue)
{
    const ChangedWrite &c = GetParam();
    const QString mac = QStringLiteral("02:AB:00:00:01:%1").arg(c.host, 2, 16, QLatin1Char('0'));
    SimUnitProcess *unit = startUnit(c.host, unitOptions(c.host, mac, c.versionBefore, c.hwtypeBefore, QString()));
    ASSERT_NE(unit, nullptr);
    startWithUnitListed(mac);
    ASSERT_TRUE(rest->logIn(mac));
    app->session->allowEditFixedSettings = true;

    const int hostAfter = c.otherUnit ? c.host + 0x40 : c.host;
    const QString macAfter =
        c.otherUnit ? QStringLiteral("02:AB:00:00:01:%1").arg(hostAfter, 2, 16, QLatin1Char('0')) : mac;
    QStringList after = unitOptions(hostAfter, macAfter, c.versionAfter, c.hwtypeAfter, QString());
    unit->stop();
    unit = startUnit(c.host, after);
    ASSERT_NE(unit, nullptr);
    const QMap<quint16, QByteArray> held = unitDump(*unit);
    unit->clearFrames();

    if (c.road == WriteRoad::FactoryReset)
        EXPECT_EQ(rest->post("/resetToFactory").status, 200);
    else
        EXPECT_EQ(rest->put("/settings/fixed", QByteArray()).status, 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sessionEnded(); }, 30000))
        << "in " << activeState(*app->session).toStdString();
    EXPECT_FALSE(rest->getObject("/program/result").value("programResult").toBool());
    EXPECT_EQ(writes(*unit).join(", ").toStdString(), "");
    const QMap<quint16, QByteArray> now = unitDump(*unit);
    for (const quint16 key : {quint16(KEY_SETTINGS_VERSION), quint16(KEY_MAC), quint16(KEY_SERIAL),
                              quint16(KEY_FIXED_HWTYPE), keyLocationName})
        EXPECT_EQ(now.value(key).toHex().toStdString(), held.value(key).toHex().toStdString()) << "key " << key;
    EXPECT_EQ(textOf(now.value(KEY_FIXED_HWTYPE)), c.hwtypeAfter);
}

INSTANTIATE_TEST_SUITE_P(
    ChangedUnitRoad, ChangedUnitWriteRoadTest,
    ::testing::Values(
        ChangedWrite{"ResetOfAnotherUnit", WriteRoad::FactoryReset, 4, "KLQ8-ETH", 4, "KLQ8-ETH", true, 0x81},
        ChangedWrite{"ResetVersion1To5", WriteRoad::FactoryReset, 1, "KLQ8-ETH", 5, "KLQ8-ETH", false, 0x82},
        ChangedWrite{"ResetOtherHardware", WriteRoad::FactoryReset, 5, "KLQ0440", 5, "KLQ8-ETH", false, 0x83},
        ChangedWrite{"FixedVersion3To5", WriteRoad::FixedSettings, 3, "KLQ8-ETH", 5, "KLQ8-ETH", false, 0x84},
        ChangedWrite{"FixedOtherHardware", WriteRoad::FixedSettings, 5, "KLQ0440", 5, "KLQ8-ETH", false, 0x85},
        ChangedWrite{"FixedOfAnotherUnit", WriteRoad::FixedSettings, 4, "KLQ8-ETH", 4, "KLQ8-ETH", true, 0x86}),
    [](const ::testing::TestParamInfo<ChangedWrite> &info) { return info.param.name; });

// A system setting the unit changed on its own (its page or console, no restart) while Tarn
// edits it; the user stages another one.
struct SystemChange
{
    const char *name;
    int version;
    bool password; // else the location name
    int host;
};

void PrintTo(const SystemChange &change, std::ostream *out)
{
    *out << change.name;
}

class ChangedSystemRoadTest : public ChangedUnitRoadTest, public ::testing::WithParamInterface<SystemChange>
{
};

TEST_P(ChangedSystemRoadTest, TheUnitKeepsItsOwnValueAndIsLetGo)
{
    const SystemChange &c = GetParam();
    const QString mac = QStringLiteral("02:AB:00:00:01:%1").arg(c.host, 2, 16, QLatin1Char('0'));
    const QString before = QStringLiteral("Pw-A-4711");
    const QString after = c.password ? QStringLiteral("Pw-B-0815") : before;
    SimUnitProcess *unit = startUnit(c.host, unitOptions(c.host, mac, c.version, "KLQ8-ETH", before, "Before"));
    ASSERT_NE(unit, nullptr);
    startWithUnitListed(mac);
    ASSERT_NO_FATAL_FAILURE(logInWith(mac, before));
    ASSERT_EQ(rest->put("/settings/system", R"({"textActive":"Staged on"})").status, 200);

    if (c.password) {
        ASSERT_TRUE(unit->command("password set " + after));
    } else {
        QByteArray name("On the unit");
        name.append(QByteArray(48 - name.size(), '\0'));
        ASSERT_TRUE(unit->command(QStringLiteral("setting %1 %2").arg(keyLocationName).arg(QString::fromLatin1(name.toHex()))));
    }
    const QByteArray textBefore = unitDump(*unit).value(keyTextActive);
    EXPECT_EQ(rest->post("/program/settings").status, 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rest->ready(); }, 30000)) << "the session goes on";
    EXPECT_FALSE(rest->getObject("/program/result").value("programResult").toBool());
    // The end of the session lets the unit go; what it sends has arrived once the unit is free.
    EXPECT_TRUE(QTest::qWaitFor([&] { return unitDump(*unit).value(keyLoginActive) == QByteArray(1, '\0'); }, 10000))
        << "the unit is held";
    QTest::qWait(500); // whatever else the end of the session sends has arrived by then
    EXPECT_EQ(locationName(*unit).toStdString(), c.password ? "Before" : "On the unit");
    EXPECT_TRUE(unit->command("password check " + after)) << "the unit lost its own password";
    EXPECT_EQ(unitDump(*unit).value(keyTextActive).toHex(), textBefore.toHex()) << "a staged value was written";

    // Chosen again with what the unit holds now, it is Tarn's to edit.
    ASSERT_TRUE(rest->searchUntilListed(mac));
    ASSERT_NO_FATAL_FAILURE(logInWith(mac, after));
}

INSTANTIATE_TEST_SUITE_P(ChangedUnitRoad, ChangedSystemRoadTest,
                         ::testing::Values(SystemChange{"Version1Password", 1, true, 0x91},
                                           SystemChange{"Version4Password", 4, true, 0x92},
                                           SystemChange{"Version1LocationName", 1, false, 0x93},
                                           SystemChange{"Version5LocationName", 5, false, 0x94}),
                         [](const ::testing::TestParamInfo<SystemChange> &info) { return info.param.name; });

// Another unit (another MAC and serial number, the same password) answers at the selected
// unit's address while the login waits for its password.
TEST_F(ChangedUnitRoadTest, ALoginWaitingForOneUnitDoesNotTakeAnotherForIt)
{
    const int host = 0x95;
    const QString mac = QStringLiteral("02:AB:00:00:01:95");
    const QString other = QStringLiteral("02:AB:00:00:01:d5");
    const QString password = QStringLiteral("Pw-A-4711");
    SimUnitProcess *unit = startUnit(host, unitOptions(host, mac, 4, "KLQ8-ETH", password, "Selected"));
    ASSERT_NE(unit, nullptr);
    startWithUnitListed(mac);
    EXPECT_EQ(rest->post(selectTarget(mac), passwordBody(password)).status, 362);
    ASSERT_TRUE(QTest::qWaitFor([&] { return passwordKnown(mac); }, 10000));
    const QString image = app->session->settingsFile;
    ASSERT_FALSE(image.isEmpty());

    unit->stop();
    QStringList options = unitOptions(host + 0x40, other, 4, "KLQ8-ETH", password, "Another");
    unit = startUnit(host, options);
    ASSERT_NE(unit, nullptr);
    EXPECT_NE(rest->post("/login/passwd", passwordBody(password)).status, 200) << "another unit was logged in to";
    EXPECT_FALSE(rest->ready());
    EXPECT_EQ(claims(*unit), 0) << "the other unit was claimed";
    QFile file(image);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains("Another")) << "the selected unit's image holds the other's settings";
        EXPECT_FALSE(bytes.contains(QStringLiteral("KL%1").arg(host + 0x40, 7, 10, QLatin1Char('0')).toLatin1()));
    }
}

// A command for the unit read (a CLI line, resetting the pulse counters) once the unit
// restarted as another: it goes to no unit, is refused, and the session ends.
struct CommandRoute
{
    const char *name;
    QByteArray target;
    QByteArray body;
    int host;
};

void PrintTo(const CommandRoute &route, std::ostream *out)
{
    *out << route.name;
}

class ChangedUnitCommandRoadTest : public ChangedUnitRoadTest, public ::testing::WithParamInterface<CommandRoute>
{
};

TEST_P(ChangedUnitCommandRoadTest, ACommandForTheUnitReadReachesNoOtherUnit)
{
    const CommandRoute &c = GetParam();
    const QString mac = QStringLiteral("02:AB:00:00:01:%1").arg(c.host, 2, 16, QLatin1Char('0'));
    SimUnitProcess *unit = startUnit(c.host, unitOptions(c.host, mac, 5, "KLQ0440", QString()));
    ASSERT_NE(unit, nullptr);
    startWithUnitListed(mac);
    ASSERT_TRUE(rest->logIn(mac));

    unit = restart(unit, c.host, unitOptions(c.host, mac, 5, "KLQ8-ETH", QString()));
    ASSERT_NE(unit, nullptr);
    // It reached no unit: not answered 200.
    EXPECT_EQ(rest->post(c.target, c.body).status, 453);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rest->ready(); }, 20000)) << "the session goes on";
    QTest::qWait(500);
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_CLI_COMMAND), 0);
    EXPECT_EQ(unit->countFrames(TP_COMMAND, CMD_RESET_PULSE_COUNTERS), 0);
}

INSTANTIATE_TEST_SUITE_P(ChangedUnitRoad, ChangedUnitCommandRoadTest,
                         ::testing::Values(CommandRoute{"CliCommand", "/debug/cliCommand", R"({"cliCommand":"help"})", 0x96},
                                           CommandRoute{"ResetPulseCounters", "/resetPulseCounters", "", 0x97}),
                         [](const ::testing::TestParamInfo<CommandRoute> &info) { return info.param.name; });

} // namespace
