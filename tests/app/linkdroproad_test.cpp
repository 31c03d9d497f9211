// The laptop's link drops for a while, with no other tool on the LAN: while the settings
// are read right after the login, or while a programming runs before its closing frame.
// The unit keeps this Tarn's login flag meanwhile. What tells that flag from another tool's
// is the unit's own evidence, read from the claim on: once the unit answers again it is let
// go, and the same Tarn's next selection of it is ready.
#include "app/tarnapp.h"
#include "frame/tarnconfig.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "session/unitsession.h"
#include "tests/app/loginroadfixture.h"
#include "tests/support/simunitprocess.h"

#include <QElapsedTimer>
#include <QTest>

#include <ostream>
#include <string>

namespace {

enum class Moment {
    SettingsRead, // the session's read of the unit's settings, right after the login
    Programming,  // a programming with a system setting changed, before its closing frame
};

struct DropCase
{
    const char *name;
    Moment moment;
    int version;
    int host;
};

void PrintTo(const DropCase &c, std::ostream *out)
{
    *out << c.name;
}

class LinkDropRoadTest : public LoginRoadTest, public ::testing::WithParamInterface<DropCase>
{
protected:
    LinkDropRoadTest() { macBlock = 0x13; }

    static QString kindOf(int type, int subtype) { return QStringLiteral("%1 %2").arg(type).arg(subtype); }
};

TEST_P(LinkDropRoadTest, TheUnitIsLetGoOnceItAnswersAgain)
{
    const DropCase &c = GetParam();
    const QString mac = unitMac(c.host);
    SimUnitProcess *unit = startRoad(c.host, c.version);
    ASSERT_NE(unit, nullptr);
    const int silentMs = TarnConfig::scaledMs(20000);
    if (c.moment == Moment::SettingsRead) {
        // The link drops as the GSM settings are asked for.
        ASSERT_TRUE(unit->command(QStringLiteral("silencefor %1 %2").arg(silentMs).arg(kindOf(TP_SETTINGS, GET_GSM))));
        ASSERT_TRUE(rest->searchUntilListed(mac));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rest->post(restroad::selectTarget(mac)).status == 200; }, 15000));
    } else {
        ASSERT_NO_FATAL_FAILURE(loggedInWithCounters(mac));
        ASSERT_EQ(rest->put("/settings/system", R"({"locationName":"Dropped"})").status, 200);
        // The link drops as the system settings go: the unit never takes them.
        ASSERT_TRUE(unit->command(QStringLiteral("silencefor %1 %2").arg(silentMs).arg(kindOf(TP_SETTINGS, PUT_SYSTEM))));
        ASSERT_EQ(rest->post("/program/settings").status, 200);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return reported(*unit, "^silent "); }, 30000)) << "the link never dropped";
    QElapsedTimer silence;
    silence.start();
    app->session->networkCableDisonnected();
    ASSERT_TRUE(QTest::qWaitFor([&] { return waitsForSelection(); }, 60000)) << inState();
    ASSERT_EQ(unitLoginFlag(*unit), 1) << "the unit let go within its silence";

    ASSERT_TRUE(QTest::qWaitFor([&] { return silence.elapsed() > silentMs; }, silentMs + 5000));
    ASSERT_TRUE(rest->searchUntilListed(mac));
    EXPECT_TRUE(QTest::qWaitFor([&] { return unitLoginFlag(*unit) == 0; }, 20000))
        << "this Tarn's own login was not let go: " << statusLine().toStdString();
    ASSERT_TRUE(rest->logIn(mac)) << "the next selection is not ready: " << statusLine().toStdString();
    EXPECT_EQ(rest->post("/login/logoutUser").status, 200);
    EXPECT_EQ(unitLoginFlag(*unit), 0);
}

INSTANTIATE_TEST_SUITE_P(Roads, LinkDropRoadTest,
                         ::testing::Values(DropCase{"SettingsReadVersion1", Moment::SettingsRead, 1, 10},
                                           DropCase{"SettingsReadVersion2", Moment::SettingsRead, 2, 11},
                                           DropCase{"SettingsReadVersion5", Moment::SettingsRead, 5, 12},
                                           DropCase{"ProgrammingVersion1", Moment::Programming, 1, 13},
                                           DropCase{"ProgrammingVersion5", Moment::Programming, 5, 14}),
                         [](const ::testing::TestParamInfo<DropCase> &info) { return std::string(info.param.name); });

} // namespace
