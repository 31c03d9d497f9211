// A unit listed without a password gets one (from its own page, say) and restarts: chosen
// through the REST interface with the right password, as a script that follows "412: try
// again" does, it is logged in to and read, and the unit list says it needs a password.
#include "app/tarnapp.h"
#include "tests/app/restroad.h"
#include "tests/support/simunitprocess.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>

#include <ostream>

namespace {

using restroad::passwordBody;
using restroad::Rest;
using restroad::selectTarget;

struct PasswordGivenCase
{
    const char *name;
    int version;
    int host;
};

void PrintTo(const PasswordGivenCase &c, std::ostream *out)
{
    *out << c.name;
}

// The unit list's passwdNeeded of the unit; -1 when it is not listed.
int passwdNeeded(Rest &rest, const QString &mac)
{
    for (const QJsonValue &unit : rest.getObject("/dialers").value("dialers").toArray()) {
        if (unit.toObject().value("mac").toString().compare(mac, Qt::CaseInsensitive) == 0)
            return unit.toObject().value("passwdNeeded").toBool() ? 1 : 0;
    }
    return -1;
}

class PasswordGivenRoadTest : public RestToolTest, public ::testing::WithParamInterface<PasswordGivenCase>
{
protected:
    PasswordGivenRoadTest() { timerScale = 0.25; }
};

TEST_P(PasswordGivenRoadTest, AUnitThatGotAPasswordWhileListedIsChosenWithIt)
{
    const PasswordGivenCase &c = GetParam();
    const QString mac = QStringLiteral("02:AB:00:00:00:%1").arg(c.host, 2, 16, QLatin1Char('0')).toUpper();
    const QString password = QStringLiteral("Pw-%1").arg(c.host);
    SimUnitProcess *unit = startUnitAs(c.host, mac, c.version);
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(unit->command("reboottime 300"));
    app = startTool();
    rest = std::make_unique<Rest>(httpPort);
    ASSERT_TRUE(rest->searchUntilListed(mac));
    ASSERT_EQ(passwdNeeded(*rest, mac), 0);

    // The unit gets a password and restarts; the list entry is as it was.
    ASSERT_TRUE(unit->command("password set " + password));
    ASSERT_TRUE(unit->command("offer password 1"));
    ASSERT_TRUE(unit->command("reboot"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit->unparsedLines().contains("rebooted"); }, 5000));

    QElapsedTimer clock;
    clock.start();
    QList<int> statuses;
    while (clock.elapsed() < 60000) {
        statuses << rest->post(selectTarget(mac), passwordBody(password)).status;
        if (statuses.last() != 362)
            break;
        QTest::qWait(500);
    }
    std::string seen;
    for (int status : statuses)
        seen += std::to_string(status) + ' ';
    ASSERT_EQ(statuses.last(), 200) << seen;
    EXPECT_FALSE(statuses.contains(351)) << "the right password called wrong: " << seen;
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, int(std::max<qint64>(60000 - clock.elapsed(), 1))))
        << seen;
    EXPECT_EQ(passwdNeeded(*rest, mac), 1) << "the list entry is as the unit answers now";
}

// Another unit, with a password, took the listed unit's address: the selection of the listed
// unit is not taken for it (412), the unit list is brought up to date by a search of Tarn's
// own, and the unit that answers there now is chosen with its password.
TEST_P(PasswordGivenRoadTest, AfterAnotherUnitTookTheAddressTheListShowsItAndItIsChosenWithItsPassword)
{
    const PasswordGivenCase &c = GetParam();
    const QString listedMac = QStringLiteral("02:AB:00:00:00:%1").arg(c.host + 4, 2, 16, QLatin1Char('0')).toUpper();
    const QString otherMac = QStringLiteral("02:AB:00:00:00:%1").arg(c.host + 8, 2, 16, QLatin1Char('0')).toUpper();
    const QString password = QStringLiteral("Pw-%1").arg(c.host);
    SimUnitProcess *listed = startUnitAs(c.host + 4, listedMac, c.version);
    ASSERT_NE(listed, nullptr);
    app = startTool();
    rest = std::make_unique<Rest>(httpPort);
    ASSERT_TRUE(rest->searchUntilListed(listedMac));
    listed->stop();
    QStringList arguments{"--serial", QStringLiteral("KL%1").arg(c.host + 8, 7, 10, QLatin1Char('0')), "--mac",
                          otherMac, "--settings-version", QString::number(c.version), "--login-password", password};
    ASSERT_NE(startUnit(c.host + 4, arguments), nullptr);

    QElapsedTimer clock;
    clock.start();
    int status = 362;
    while (status == 362 && passwdNeeded(*rest, otherMac) < 0 && clock.elapsed() < 30000) {
        status = rest->post(selectTarget(listedMac), passwordBody(password)).status;
        QTest::qWait(500);
    }
    EXPECT_EQ(status, 362) << "the unit at the address is not the one listed";
    ASSERT_TRUE(QTest::qWaitFor([&] { return passwdNeeded(*rest, otherMac) == 1; }, 30000))
        << "the list still names the unit that left";
    EXPECT_EQ(passwdNeeded(*rest, listedMac), -1);
    status = 362;
    while (status == 362 && clock.elapsed() < 60000) {
        status = rest->post(selectTarget(otherMac), passwordBody(password)).status;
        if (status == 362)
            QTest::qWait(500);
    }
    ASSERT_EQ(status, 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, 20000));
}

const PasswordGivenCase passwordGivenCases[] = {
    {"v5", 5, 212},
    {"v2", 2, 213},
};

INSTANTIATE_TEST_SUITE_P(Versions, PasswordGivenRoadTest, ::testing::ValuesIn(passwordGivenCases),
                         [](const ::testing::TestParamInfo<PasswordGivenCase> &info) { return info.param.name; });

} // namespace
