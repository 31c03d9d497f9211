/*
 * Feeds tables in the format of /proc/net/route to defaultGateways and compares the resulting map
 * from interface name to gateway text. The cases cover which routes count, which of several wins,
 * and which malformed lines are dropped without a result.
 */
#include "platform/net/netroutetable.h"

#include <gtest/gtest.h>

namespace {

// Put before the lines of each case, since the table opens with its column names. Metric is the
// seventh column and Mask the eighth.
const QByteArray header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

struct RouteCase
{
    const char *what;
    QByteArray lines;
    QHash<QString, QString> expected;
};

void PrintTo(const RouteCase &c, std::ostream *os)
{
    *os << c.what;
}

class DefaultGateways : public ::testing::TestWithParam<RouteCase>
{
};

TEST_P(DefaultGateways, FromRouteTable)
{
    EXPECT_EQ(defaultGateways(header + GetParam().lines), GetParam().expected) << GetParam().what;
}

// Addresses are hexadecimal with the bytes reversed: 010200C0 reads backwards as C0 00 02 01,
// which is 192.0.2.1. In the flags, 1 means up and 2 means through a gateway, so 0003 qualifies
// while 0001 and 0002 do not. Destination and mask must both be zero for a default route. Of
// metrics 600 and 100 the second wins, giving 192.0.2.254.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultGateways,
    ::testing::Values(
        RouteCase{"default route", "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
                  {{"eth0", "192.0.2.1"}}},
        RouteCase{"network route has no gateway", "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", {}},
        RouteCase{"lowest metric wins",
                  "eth0\t00000000\t010200C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                  "eth0\t00000000\tFE0200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
                  {{"eth0", "192.0.2.254"}}},
        RouteCase{"first wins on a tie",
                  "eth0\t00000000\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                  "eth0\t00000000\tFE0200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
                  {{"eth0", "192.0.2.1"}}},
        RouteCase{"one per interface",
                  "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                  "wlan0\t00000000\t0164A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
                  {{"eth0", "192.0.2.1"}, {"wlan0", "192.168.100.1"}}},
        RouteCase{"route that is not up", "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", {}},
        RouteCase{"gateway route to a network", "eth0\t0000000A\t010200C0\t0003\t0\t0\t0\t000000FF\t0\t0\t0\n", {}},
        RouteCase{"short line", "eth0\t00000000\t010200C0\t0003\n", {}},
        RouteCase{"not hexadecimal", "eth0\t00000000\tZZ0200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", {}},
        RouteCase{"too wide", "eth0\t00000000\t1010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", {}},
        RouteCase{"bad metric", "eth0\t00000000\t010200C0\t0003\t0\t0\t-1\t00000000\t0\t0\t0\n", {}},
        RouteCase{"empty table", "", {}}));

TEST(DefaultGatewaysInput, HeaderOnlyOrNothing)
{
    EXPECT_TRUE(defaultGateways(QByteArray()).isEmpty());
    EXPECT_TRUE(defaultGateways(header).isEmpty());
    // The explicit length is needed because the text begins with a zero byte; 8 takes in the seven
    // written characters and the closing zero.
    EXPECT_TRUE(defaultGateways(QByteArray("\0\0\0\n\n\t\t", 8)).isEmpty());
}

} // namespace
