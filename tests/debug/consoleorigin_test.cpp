// Which pages may open the debug console.
#include "debug/consoleorigin.h"

#include <gtest/gtest.h>

namespace {

// Checks isConsoleOrigin() against a table of origins, one test per row. Each row pairs the text
// of an origin with the expected verdict, and PrintTo makes a failing row show as its quoted
// origin.
struct OriginCase
{
    const char *origin;
    bool accepted;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OriginCase.
void PrintTo(const OriginCase &c, std::ostream *os)
{
    *os << '"' << c.origin << '"';
}

class ConsoleOriginTest : public ::testing::TestWithParam<OriginCase>
{
};

TEST_P(ConsoleOriginTest, OnlyTheToolsOwnPages)
{
    EXPECT_EQ(isConsoleOrigin(QString::fromUtf8(GetParam().origin)), GetParam().accepted) << GetParam().origin;
}

// Most refused rows change one part of an accepted origin: port missing or different, https,
// another loopback address, a user name, a path. Letter case does not matter, and a host that
// merely starts with localhost is refused.
INSTANTIATE_TEST_SUITE_P(Table, ConsoleOriginTest,
                         ::testing::Values(OriginCase{"http://127.0.0.1:8888", true},
                                           OriginCase{"http://localhost:8888", true},
                                           OriginCase{"HTTP://LOCALHOST:8888", true},
                                           OriginCase{"", false},
                                           OriginCase{"null", false},
                                           OriginCase{"http://127.0.0.1", false},
                                           OriginCase{"http://127.0.0.1:8080", false},
                                           OriginCase{"https://127.0.0.1:8888", false},
                                           OriginCase{"http://127.0.0.2:8888", false},
                                           OriginCase{"http://evil.example:8888", false},
                                           OriginCase{"http://localhost.evil.example:8888", false},
                                           OriginCase{"http://user@127.0.0.1:8888", false},
                                           OriginCase{"http://127.0.0.1:8888/page", false},
                                           OriginCase{"file://", false}));

} // namespace
