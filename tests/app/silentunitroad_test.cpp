// A unit that falls silent for good at any step of the road from its selection to the
// editing session: the road ends within a bound, with the reason on the status line, and
// Tarn is back at the search, so the user can select the unit again once it answers. The
// reason stays beside the search's own texts until the user searches again.
#include "app/tarnapp.h"
#include "desktop/tarnmainwindow.h"
#include "frame/tarnconfig.h"
#include "protocol/klcppacket.h"
#include "session/unitsession.h"
#include "tests/app/restroad.h"
#include "tests/support/simunitprocess.h"
#include "tests/support/statusline.h"

#include <QStatusBar>
#include <QTest>

#include <ostream>
#include <string>

namespace {

using restroad::Rest;

struct SilentCase
{
    const char *name;
    int version;
    int type;    // the request from which on the unit says nothing
    int subtype;
    int nth;     // of its kind, counted from the selection
    int host;
};

void PrintTo(const SilentCase &c, std::ostream *out)
{
    *out << c.name;
}

std::string caseName(const ::testing::TestParamInfo<SilentCase> &info)
{
    return info.param.name;
}

class SilentUnitRoadTest : public RestToolTest, public ::testing::WithParamInterface<SilentCase>
{
protected:
    SilentUnitRoadTest() { timerScale = 0.25; }
};

TEST_P(SilentUnitRoadTest, TheRoadEndsWithTheReasonSaid)
{
    const SilentCase &c = GetParam();
    const QString mac = QStringLiteral("02:AB:00:00:02:%1").arg(c.host, 2, 16, QLatin1Char('0')).toUpper();
    SimUnitProcess *unit = startUnitAs(c.host, mac, c.version);
    ASSERT_NE(unit, nullptr);
    app = startTool();
    rest = std::make_unique<Rest>(httpPort);
    ASSERT_TRUE(rest->searchUntilListed(mac));
    ASSERT_TRUE(unit->command(QStringLiteral("silencefor 600000 %1 %2 %3").arg(c.type).arg(c.subtype).arg(c.nth)));
    // Chosen again while the login has not begun (a login under way answers 412).
    const auto silent = [&] { return unit->unparsedLines().filter("silent ").size() == 1; };
    ASSERT_TRUE(QTest::qWaitFor([&] {
        if (!silent() && approad::activeState(*app->session) == "WaitSelectKLN")
            rest->post(restroad::selectTarget(mac));
        return silent();
    }, TarnConfig::scaledMs(60000)))
        << "the road never reached the step";

    const auto statusLine = [&] { return tarntest::statusLineText(app->window->findChild<QStatusBar *>()); };
    const auto state = [&] { return approad::activeState(*app->session); };
    // A silent unit is given up after a few response time-outs at most.
    EXPECT_TRUE(QTest::qWaitFor([&] { return state() == "WaitSelectKLN" || state() == "DiscoverKLNs"; },
                                TarnConfig::scaledMs(90000)))
        << "the road goes on in " << state().toStdString() << ", status line: " << statusLine().toStdString();
    EXPECT_FALSE(rest->ready());
    EXPECT_TRUE(statusLine().contains("does not answer") && statusLine().contains(mac)) << statusLine().toStdString();
    // Until the user searches again.
    rest->post("/searchLocations");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !statusLine().contains("does not answer"); }, 5000))
        << statusLine().toStdString();
}

const SilentCase silentCases[] = {
    {"v5_login", 5, TP_SETTINGS, GET_SYSTEM, 1, 10},
    {"v5_claim", 5, TP_COMMAND, CMD_START_CONFIG, 1, 11},
    {"v1_claim", 1, TP_SETTINGS, PUT_SYSTEM, 1, 12},
    {"v5_firmware_check", 5, TP_SETTINGS, GET_FIXED, 2, 13},
    {"v5_settings_read", 5, TP_SETTINGS, GET_GSM, 1, 14},
    {"v1_settings_read", 1, TP_SETTINGS, GET_GSM, 1, 15},
    {"v5_status_poll", 5, TP_ALL_STATUS, ALLSTAT_IOCHANNEL_GET, 1, 16},
};

INSTANTIATE_TEST_SUITE_P(Steps, SilentUnitRoadTest, ::testing::ValuesIn(silentCases), caseName);

} // namespace
