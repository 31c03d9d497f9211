// The logout's answer through the REST interface tells a script what became of the unit's
// release: it comes once the unit confirmed it (the release lost once and asked again), and
// says when the unit could not be let go.
#include "app/tarnapp.h"
#include "protocol/klcpcommand.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "statemachine/login/unitlogin.h"
#include "tests/app/restroad.h"
#include "tests/support/simunitprocess.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <ostream>
#include <string>

namespace {

using restroad::Rest;

struct LogoutCase
{
    const char *name;
    int version;
    int host;
    int silenceMs;  // the unit takes no release for so long
    int status;     // the logout's answer
};

void PrintTo(const LogoutCase &c, std::ostream *out)
{
    *out << c.name;
}

class LogoutAnswerTest : public RestToolTest, public ::testing::WithParamInterface<LogoutCase>
{
protected:
    LogoutAnswerTest() { timerScale = 0.25; }

    bool loginFlagHeld(SimUnitProcess &unit) { return unitDump(unit).value(keyLoginActive) != QByteArray(1, '\0'); }
};

TEST_P(LogoutAnswerTest, TheAnswerSaysWhetherTheUnitWasLetGo)
{
    const LogoutCase &c = GetParam();
    const QString mac = QStringLiteral("02:AB:00:00:02:%1").arg(c.host, 2, 16, QLatin1Char('0')).toUpper();
    SimUnitProcess *unit = startUnitAs(c.host, mac, c.version);
    ASSERT_NE(unit, nullptr);
    app = startTool();
    rest = std::make_unique<Rest>(httpPort);
    ASSERT_TRUE(rest->logIn(mac));
    ASSERT_TRUE(loginFlagHeld(*unit));
    const QString release = c.version > 2 ? QStringLiteral("%1 %2").arg(TP_COMMAND).arg(CMD_STOP_CONFIG)
                                          : QStringLiteral("%1 %2").arg(TP_SETTINGS).arg(PUT_SYSTEM);
    ASSERT_TRUE(unit->command(QStringLiteral("silencefor %1 %2").arg(c.silenceMs).arg(release)));

    const tarntest::HttpAnswer logout = rest->post("/login/logoutUser");
    EXPECT_EQ(logout.status, c.status);
    if (c.status == 200) {
        // Answered once the unit confirmed it: its flag is clear by then.
        EXPECT_FALSE(loginFlagHeld(*unit)) << "answered before the release was confirmed";
        return;
    }
    const QString error = QJsonDocument::fromJson(logout.body).object().value("error").toString();
    EXPECT_TRUE(error.contains(mac) && error.contains("was not let go") && error.contains("restart it"))
        << logout.body.toStdString();
    EXPECT_TRUE(loginFlagHeld(*unit));
}

INSTANTIATE_TEST_SUITE_P(Versions, LogoutAnswerTest,
                         ::testing::Values(LogoutCase{"LostOnceVersion1", 1, 81, 200, 200},
                                           LogoutCase{"LostOnceVersion5", 5, 82, 200, 200},
                                           LogoutCase{"NeverVersion1", 1, 83, 9000, 504},
                                           LogoutCase{"NeverVersion5", 5, 84, 9000, 504}),
                         [](const ::testing::TestParamInfo<LogoutCase> &info) { return std::string(info.param.name); });

} // namespace
