// Splitting a Windows command line into arguments.
#include "platform/process/windowscommandline.h"

#include <gtest/gtest.h>

namespace {

// One case: a command line in UTF-8 and the arguments it must split into, in order.
struct SplitCase
{
    const char *commandLine;
    QStringList expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the command line in
// failure messages, where it would otherwise dump the bytes of the struct.
void PrintTo(const SplitCase &c, std::ostream *os)
{
    *os << c.commandLine;
}

class WindowsCommandLineTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(WindowsCommandLineTest, SplitsLikeWindows)
{
    EXPECT_EQ(splitWindowsCommandLine(QString::fromUtf8(GetParam().commandLine)), GetParam().expected);
}

// A quote may open in the middle of an argument without splitting it: name="Tarn Http server"
// gives the single argument name=Tarn Http server. A run of spaces and tabs is one separator, so a
// blank line gives no arguments, while a pair of quotes on its own gives an empty one.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsCommandLineTest,
    ::testing::Values(
        SplitCase{"", {}},
        SplitCase{"   \t ", {}},
        SplitCase{"netsh advfirewall firewall delete rule name=\"Tarn Http server\"",
                  {"netsh", "advfirewall", "firewall", "delete", "rule", "name=Tarn Http server"}},
        SplitCase{"netsh advfirewall firewall add rule name=\"DHCP Server for Windows\" dir=in action=allow "
                  "program=\"C:\\Program Files\\Tarn\\dhcpsrv.exe\"",
                  {"netsh", "advfirewall", "firewall", "add", "rule", "name=DHCP Server for Windows", "dir=in",
                   "action=allow", "program=C:\\Program Files\\Tarn\\dhcpsrv.exe"}},
        SplitCase{"a  b\tc", {"a", "b", "c"}},
        SplitCase{"\"\" x", {"", "x"}},
        SplitCase{"a\\\\b c", {"a\\\\b", "c"}},           // backslashes not before a quote stay
        SplitCase{"\"a\\\"b\" c", {"a\"b", "c"}},         // \" is a literal quote
        SplitCase{"\"a\\\\\" c", {"a\\", "c"}},           // \\" is one backslash, then the quote closes
        SplitCase{"\"say \"\"hi\"\"\"", {"say \"hi\""}},  // "" inside quotes is one quote
        SplitCase{"\"unclosed quote here", {"unclosed quote here"}}));

} // namespace
