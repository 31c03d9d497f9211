// A unit that restarts changed while Tarn works with it, through the REST interface alone:
// under the same address, MAC and serial number it comes back with another login password,
// another settings version or other hardware. A login that waited for the old password
// compares what the unit holds now: the old password is refused and the unit keeps its own;
// its own is taken. An edit whose values were staged for the old unit programs none of them
// into the new one: the programming fails with its reason and the session ends, and the unit
// chosen again is read and programmed as it is now.
#include "app/tarnapp.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "statemachine/states/checklogin.h"
#include "tests/app/restroad.h"
#include "tests/support/networkisolation.h"
#include "tests/support/simunitprocess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <ostream>

namespace {

using restroad::passwordBody;
using restroad::Rest;
using restroad::selectTarget;

constexpr quint16 keyLocationName = 1001;

class ChangedUnitRoadTest : public RestToolTest
{
protected:
    ChangedUnitRoadTest() { timerScale = 0.25; }

    QStringList unitOptions(int host, const QString &mac, int version, const QString &hwtype,
                            const QString &password) const
    {
        QStringList options{"--serial",           QStringLiteral("KL%1").arg(host, 7, 10, QLatin1Char('0')),
                            "--mac",              mac,
                            "--settings-version", QString::number(version),
                            "--hwtype",           hwtype};
        // An empty password is stored as such: the unit has none.
        if (!password.isNull())
            options << "--login-password" << password;
        return options;
    }

    // The unit goes down and comes back at once with these options.
    SimUnitProcess *restart(SimUnitProcess *unit, int host, const QStringList &options)
    {
        unit->stop();
        return startUnit(host, options);
    }

    void startWithUnitListed(const QString &mac)
    {
        app = startTool();
        rest = std::make_unique<Rest>(httpPort);
        ASSERT_TRUE(rest->searchUntilListed(mac));
    }

    bool passwordKnown(const QString &mac) const
    {
        auto *checkLogin = qobject_cast<CheckLogin *>(app->session->activeState);
        return checkLogin && checkLogin->systemSettingsKnown() && app->session->selectedMac == mac;
    }

    static QString locationName(SimUnitProcess &unit)
    {
        const QByteArray bytes = unitDump(unit).value(keyLocationName);
        return QString::fromLatin1(bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0')));
    }

    static int claims(SimUnitProcess &unit)
    {
        return unit.countFrames(TP_SETTINGS, PUT_SYSTEM) + unit.countFrames(TP_COMMAND, CMD_START_CONFIG);
    }
};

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

} // namespace
