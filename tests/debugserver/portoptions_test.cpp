// Port numbers from text and the debug server's port options on the command line.
#include "debugserver/portnumber.h"
#include "debugserver/portoptions.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

// Each refused text expects port 0 as well as ok false, so a caller that ignores ok still never
// sees part of a bad number.
struct PortTextCase
{
    const char *text;
    bool ok;
    quint16 port;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of its
// type. The quotes make the empty and the blank text visible in a failure message.
void PrintTo(const PortTextCase &c, std::ostream *os)
{
    *os << "\"" << c.text << "\"";
}

class PortTextTest : public ::testing::TestWithParam<PortTextCase>
{
};

TEST_P(PortTextTest, TakesOnlyRealPortNumbers)
{
    const PortTextCase &c = GetParam();
    // Starts as the opposite of the expected result, so the test fails if portFromText leaves ok
    // unwritten.
    bool ok = !c.ok;
    EXPECT_EQ(portFromText(QString::fromLatin1(c.text), &ok), c.port) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
}

// Empty and blank texts are accepted as port 0, and blanks around a number are ignored. 4294977297
// is 2^32 + 10001: cut to 32 bits it would pass as port 10001, so the range has to be checked
// before any narrowing. A sign, a hexadecimal prefix or trailing characters refuse the whole text.
INSTANTIATE_TEST_SUITE_P(Texts, PortTextTest,
                         ::testing::Values(PortTextCase{"10001", true, 10001}, PortTextCase{"0", true, 0},
                                           PortTextCase{"", true, 0}, PortTextCase{"  ", true, 0},
                                           PortTextCase{" 10005 ", true, 10005}, PortTextCase{"65535", true, 65535},
                                           PortTextCase{"65536", false, 0}, PortTextCase{"70000", false, 0},
                                           PortTextCase{"4294977297", false, 0}, PortTextCase{"-1", false, 0},
                                           PortTextCase{"+80", false, 0}, PortTextCase{"abc", false, 0},
                                           PortTextCase{"12ab", false, 0}, PortTextCase{"0x50", false, 0},
                                           PortTextCase{"1 2", false, 0}, PortTextCase{"80.5", false, 0}));

// The expected outcome of one scan. udp and forward are compared only where their own flag is
// true; elsewhere the 0 in a row is a filler and says nothing about the scanned port.
struct ScanCase
{
    const char *name;
    QStringList arguments;
    bool given;
    bool udpGiven;
    quint16 udp;
    bool forwardGiven;
    quint16 forward;
    QStringList refused;
};

void PrintTo(const ScanCase &c, std::ostream *os)
{
    *os << c.name;
}

class PortOptionsTest : public ::testing::TestWithParam<ScanCase>
{
};

TEST_P(PortOptionsTest, ScansTheCommandLine)
{
    const ScanCase &c = GetParam();
    const PortOptions options = scanPortOptions(c.arguments);
    EXPECT_EQ(options.given, c.given);
    EXPECT_EQ(options.udpGiven, c.udpGiven);
    if (c.udpGiven) {
        EXPECT_EQ(options.udpListenPort, c.udp);
    }
    EXPECT_EQ(options.forwardGiven, c.forwardGiven);
    if (c.forwardGiven) {
        EXPECT_EQ(options.forwardListenPort, c.forward);
    }
    EXPECT_EQ(options.refusedValues, c.refused);
}

const QString program = QStringLiteral("VlkKlDebugServer");

// A value that is no port still counts as given: "70000" sets udpGiven, leaves port 0 and goes
// into refusedValues. An empty value is refused here although portFromText accepts empty text. The
// two options differ when their value is missing: the UDP one still sets given, the forward one
// sets nothing by itself. The names become test names, so they must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Arguments, PortOptionsTest,
    ::testing::Values(
        ScanCase{"None", {program}, false, false, 0, false, 0, {}},
        ScanCase{"ProgramPathIsNoOption", {"-udp_listen_port"}, false, false, 0, false, 0, {}},
        ScanCase{"UdpPort", {program, "-udp_listen_port", "10005"}, true, true, 10005, false, 0, {}},
        ScanCase{"UdpPortNoNumber", {program, "-udp_listen_port", "abc"}, true, true, 0, false, 0, {"abc"}},
        ScanCase{"UdpPortTooLarge", {program, "-udp_listen_port", "70000"}, true, true, 0, false, 0, {"70000"}},
        ScanCase{"UdpPortEmpty", {program, "-udp_listen_port", ""}, true, true, 0, false, 0, {""}},
        ScanCase{"UdpOptionWithoutValue", {program, "-udp_listen_port"}, true, false, 0, false, 0, {}},
        ScanCase{"ForwardPort", {program, "-tcp_dbg_forward_listen_port", "6000"}, true, false, 0, true, 6000, {}},
        ScanCase{"ForwardOptionWithoutValue", {program, "-tcp_dbg_forward_listen_port"}, false, false, 0, false, 0, {}},
        ScanCase{"ForwardWithoutValueEndsTheScan",
                 {program, "-udp_listen_port", "7", "-tcp_dbg_forward_listen_port"}, true, true, 7, false, 0, {}},
        ScanCase{"Both", {program, "-udp_listen_port", "10005", "-tcp_dbg_forward_listen_port", "6000"}, true, true,
                 10005, true, 6000, {}},
        ScanCase{"UnknownOptionsAreSkipped", {program, "-x", "-udp_listen_port", "9", "y"}, true, true, 9, false, 0, {}},
        ScanCase{"OptionNamesAreCaseSensitive", {program, "-UDP_LISTEN_PORT", "9"}, false, false, 0, false, 0, {}}),
    [](const ::testing::TestParamInfo<ScanCase> &info) { return std::string(info.param.name); });

} // namespace
