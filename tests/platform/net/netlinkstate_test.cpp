/*
 * Pins down how a link's state is derived from two sources: the operstate and carrier texts of
 * sysfs, and, separately, the interface flags of Qt. The last test fixes the words in which a
 * state is shown.
 */
#include "platform/net/netlinkstate.h"

#include <gtest/gtest.h>

namespace {

// One pair of file contents as read, with or without the final newline; an empty carrier stands
// for a file that gave nothing.
struct LinkCase
{
    QByteArray operstate;
    QByteArray carrier;
    bool loopback;
    NetOperStatus expected;
};

// GoogleTest finds this by argument type and uses it to show the parameter; trimming keeps the
// newlines of the file contents out of the test listing.
void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << '"' << c.operstate.trimmed().constData() << "\" carrier \"" << c.carrier.trimmed().constData() << '"'
        << (c.loopback ? " loopback" : "");
}

class OperStatusFrom : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P(OperStatusFrom, SysfsValues)
{
    const LinkCase &c = GetParam();
    EXPECT_EQ(operStatusFrom(c.operstate, c.carrier, c.loopback), c.expected)
        << c.operstate.constData() << " / " << c.carrier.constData();
}

// A recognised state decides by itself: dormant stays Dormant although the carrier is 1. For
// unknown, loopback gives Up whatever the carrier; otherwise carrier 1 gives Up, 0 gives Down and
// an empty text Unknown. The unrecognised word garbage with carrier 0 also ends as Down.
INSTANTIATE_TEST_SUITE_P(
    Cases, OperStatusFrom,
    ::testing::Values(LinkCase{"up\n", "1\n", false, NetOperStatus::Up},
                      LinkCase{"down\n", "0\n", false, NetOperStatus::Down},
                      LinkCase{"down\n", "", false, NetOperStatus::Down}, // admin down: carrier unreadable
                      LinkCase{"dormant", "1", false, NetOperStatus::Dormant},
                      LinkCase{"testing", "1", false, NetOperStatus::Testing},
                      LinkCase{"notpresent", "", false, NetOperStatus::NotPresent},
                      LinkCase{"lowerlayerdown", "0", false, NetOperStatus::LowerLayerDown},
                      LinkCase{"unknown\n", "1\n", true, NetOperStatus::Up},  // lo
                      LinkCase{"unknown", "", true, NetOperStatus::Up},       // lo without carrier file
                      LinkCase{"unknown", "1", false, NetOperStatus::Up},     // tun with a reader
                      LinkCase{"unknown", "0", false, NetOperStatus::Down},
                      LinkCase{"unknown", "", false, NetOperStatus::Unknown},
                      LinkCase{"garbage", "0", false, NetOperStatus::Down},
                      LinkCase{"", "", false, NetOperStatus::Unknown}));

TEST(OperStatusFromFlags, RunningIsUp)
{
    using F = QNetworkInterface;
    // Both flags are needed for Up; an interface that is enabled but not running counts as Down.
    EXPECT_EQ(operStatusFromFlags(F::IsUp | F::IsRunning), NetOperStatus::Up);
    EXPECT_EQ(operStatusFromFlags(F::IsUp), NetOperStatus::Down);
    EXPECT_EQ(operStatusFromFlags(QNetworkInterface::InterfaceFlags()), NetOperStatus::Down);
}

TEST(OperStatusText, DumpNames)
{
    EXPECT_EQ(operStatusText(NetOperStatus::Up), "Up");
    EXPECT_EQ(operStatusText(NetOperStatus::Down), "Down");
    EXPECT_EQ(operStatusText(NetOperStatus::LowerLayerDown), "Lower layer down");
    EXPECT_EQ(operStatusText(NetOperStatus::Unknown), "Unknown oper status 4");
}

} // namespace
