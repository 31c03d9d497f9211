// A unit listed with a password, whose login waits for it (a wrong one was answered 401),
// restarts with its password gone or changed. Chosen again through the REST interface as
// a script does, following "412: try again", it is taken as it answers now: without a
// password (no member, or an empty one) once it has none, with the new one once it was
// changed; and the unit list says what it asks for now. Tarn runs as a process of its own.
#include "tests/app/approadtest.h"
#include "tests/app/restroad.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <ostream>

namespace {

using restroad::passwordBody;
using restroad::Rest;
using restroad::selectTarget;

constexpr quint16 httpPort = 8888; // fixed for Tarn run as a process
constexpr int choiceMs = 60000;

struct ChangedCase
{
    const char *name;
    const char *unitCommand; // what the unit's password becomes before it restarts
    QByteArray body;         // the selection's body after the restart
    int passwdNeeded;        // what the list says of the unit then
};

void PrintTo(const ChangedCase &c, std::ostream *out)
{
    *out << c.name;
}

const ChangedCase cases[] = {
    {"wentChosenWithoutMember", "password clear", "{}", 0},
    {"wentChosenWithEmptyPassword", "password clear", passwordBody(""), 0},
    {"changedChosenWithTheNewOne", "password set Pw-new", passwordBody("Pw-new"), 1},
};

// The unit list's passwdNeeded of the unit; -1 when it is not listed.
int passwdNeeded(Rest &rest, const QString &mac)
{
    for (const QJsonValue &unit : rest.getObject("/dialers").value("dialers").toArray()) {
        if (unit.toObject().value("mac").toString().compare(mac, Qt::CaseInsensitive) == 0)
            return unit.toObject().value("passwdNeeded").toBool() ? 1 : 0;
    }
    return -1;
}

// The statuses of a selection sent again while answered 412 (362 on the wire), until
// another answer or the time is up.
QList<int> chooseWhileTryAgain(Rest &rest, const QString &mac, const QByteArray &body, int ms)
{
    QElapsedTimer clock;
    clock.start();
    QList<int> statuses;
    do {
        statuses << rest.post(selectTarget(mac), body).status;
        if (statuses.last() == 362)
            QTest::qWait(300);
    } while (statuses.last() == 362 && clock.elapsed() < ms);
    return statuses;
}

std::string said(const QList<int> &statuses)
{
    std::string text;
    for (int status : statuses)
        text += std::to_string(status) + ' ';
    return text;
}

class PasswordChangedRoadTest : public TarnProcessTest, public ::testing::WithParamInterface<ChangedCase>
{
protected:
    PasswordChangedRoadTest() { timerScale = 0.25; }

    // A unit with the password "Pw-old", listed, whose login waits for its password after a
    // wrong one was refused; null when it did not start.
    SimUnitProcess *startWithLoginWaiting()
    {
        SimUnitProcess *unit = startUnit(0x61, {"--serial", "KL0000097", "--mac", mac, "--settings-version", "5",
                                                "--login-password", "Pw-old"});
        if (!unit)
            return nullptr;
        EXPECT_TRUE(unit->command("reboottime 300"));
        tarn.start(tarnProgram(), {"-noswupgr", "-udp_broadcast_nr", QString::number(offset)});
        EXPECT_TRUE(tarn.waitForStarted(10000)) << tarn.errorString().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return rest.get("/location/ready").status == 200; }, 30000));
        EXPECT_TRUE(rest.searchUntilListed(mac));
        EXPECT_EQ(passwdNeeded(rest, mac), 1);
        const QList<int> wrong = chooseWhileTryAgain(rest, mac, passwordBody("Pw-wrong"), choiceMs);
        EXPECT_EQ(wrong.last(), 351) << said(wrong);
        return unit;
    }

    const QString mac = QStringLiteral("02:AB:00:00:00:61");
    Rest rest{httpPort};
};

TEST_P(PasswordChangedRoadTest, TheUnitIsChosenAsItAnswersNow)
{
    const ChangedCase &c = GetParam();
    SimUnitProcess *unit = startWithLoginWaiting();
    ASSERT_NE(unit, nullptr);
    if (HasFatalFailure())
        return;

    ASSERT_TRUE(unit->command(c.unitCommand));
    ASSERT_TRUE(unit->command(QStringLiteral("offer password %1").arg(c.passwdNeeded)));
    ASSERT_TRUE(unit->command("reboot"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit->unparsedLines().contains("rebooted"); }, 10000));

    const QList<int> statuses = chooseWhileTryAgain(rest, mac, c.body, choiceMs);
    ASSERT_EQ(statuses.last(), 200) << said(statuses);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest.ready(); }, 30000)) << said(statuses);
    EXPECT_EQ(passwdNeeded(rest, mac), c.passwdNeeded) << "the list entry is as the unit answers now";
}

// A unit that still asks for its password: a choice without one is told to send it (412),
// not refused as a wrong password, and the password that follows is taken.
TEST_F(PasswordChangedRoadTest, AUnitThatStillAsksIsChosenWithItsPasswordOnly)
{
    ASSERT_NE(startWithLoginWaiting(), nullptr);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(rest.post(selectTarget(mac), "{}").status, 362);
    const QList<int> statuses = chooseWhileTryAgain(rest, mac, passwordBody("Pw-old"), choiceMs);
    ASSERT_EQ(statuses.last(), 200) << said(statuses);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest.ready(); }, 30000)) << said(statuses);
    EXPECT_EQ(passwdNeeded(rest, mac), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, PasswordChangedRoadTest, ::testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
