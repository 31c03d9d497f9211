#pragma once
// The fixture of the road tests of a unit that changes while Tarn works with it: units
// started and restarted with the options that make them another one, Tarn through its REST
// interface alone.
#include "app/tarnapp.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "statemachine/states/checklogin.h"
#include "tests/app/restroad.h"
#include "tests/support/simunitprocess.h"

#include <QTest>

namespace changedunitroad {

using restroad::passwordBody;
using restroad::Rest;
using restroad::selectTarget;

constexpr quint16 keyLocationName = 1001;
constexpr quint16 keyLoginActive = 1008;

class ChangedUnitRoadTest : public RestToolTest
{
protected:
    ChangedUnitRoadTest() { timerScale = 0.25; }

    QStringList unitOptions(int host, const QString &mac, int version, const QString &hwtype,
                            const QString &password, const QString &location = QString()) const
    {
        QStringList options{"--serial",           QStringLiteral("KL%1").arg(host, 7, 10, QLatin1Char('0')),
                            "--mac",              mac,
                            "--settings-version", QString::number(version),
                            "--hwtype",           hwtype};
        if (!location.isNull())
            options << "--location" << location;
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

    // Chosen, and logged in with its password once the unit's is known.
    void logInWith(const QString &mac, const QString &password)
    {
        EXPECT_EQ(rest->post(selectTarget(mac), passwordBody(password)).status, 362);
        ASSERT_TRUE(QTest::qWaitFor([&] { return passwordKnown(mac); }, 10000));
        ASSERT_EQ(rest->post("/login/passwd", passwordBody(password)).status, 200);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rest->ready(); }, 20000));
    }

    bool passwordKnown(const QString &mac) const
    {
        auto *checkLogin = qobject_cast<CheckLogin *>(app->session->activeState);
        return checkLogin && checkLogin->systemSettingsKnown() && app->session->selectedMac == mac;
    }

    static int claims(SimUnitProcess &unit)
    {
        return unit.countFrames(TP_SETTINGS, PUT_SYSTEM) + unit.countFrames(TP_COMMAND, CMD_START_CONFIG);
    }
};

} // namespace changedunitroad
