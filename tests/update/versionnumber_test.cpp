/*
 * Tests the version helpers on tables of texts and expected results. compareVersions() and
 * versionToInt() take a list of parts, which parts() makes from dotted text, while
 * isDottedVersion() judges the text itself.
 */
#include "update/versionnumber.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

// An empty text gives a list with one empty part, not an empty list.
QStringList parts(const char *version)
{
    return QString::fromLatin1(version).split('.');
}

struct Ordering
{
    const char *a;
    const char *b;
    int order; // sign of compareVersions(a, b)
};

void PrintTo(const Ordering &o, std::ostream *out)
{
    *out << o.a << " vs " << o.b;
}

class CompareVersionsTest : public ::testing::TestWithParam<Ordering>
{
};

// Compares in both directions, so the result must be exactly -1, 0 or 1 and change sign when the
// arguments are swapped.
TEST_P(CompareVersionsTest, OrdersPartByPartAsNumbers)
{
    const Ordering &c = GetParam();
    EXPECT_EQ(compareVersions(parts(c.a), parts(c.b)), c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(compareVersions(parts(c.b), parts(c.a)), -c.order) << c.b << " vs " << c.a;
}

// Missing parts count as 0, so 1.3 equals 1.3.0. 9 sorts before 10, which text order would
// reverse, and 4294967296 would wrap to 0 in 32 bits and lose to 4294967295.
INSTANTIATE_TEST_SUITE_P(Versions, CompareVersionsTest,
                         ::testing::Values(Ordering{"1.2.20.2", "1.2.21.0", -1}, Ordering{"1.2.9", "1.2.10", -1},
                                           Ordering{"1.2.100", "1.3.0", -1}, Ordering{"1.6.10", "1.6.9", 1},
                                           Ordering{"1.3", "1.3.0", 0}, Ordering{"1.3.0.1", "1.3", 1},
                                           Ordering{"01.02", "1.2", 0}, Ordering{"2", "1.99.99", 1},
                                           Ordering{"1.2.20.2", "1.2.20.2", 0},
                                           Ordering{"1.99999999999999999999", "1.100000000000000000000", -1},
                                           Ordering{"4294967296.0", "4294967295.9", 1}, Ordering{"", "0.0", 0}));

struct Joined
{
    const char *version;
    int value;
};

void PrintTo(const Joined &j, std::ostream *out)
{
    *out << j.version;
}

class VersionToIntTest : public ::testing::TestWithParam<Joined>
{
};

TEST_P(VersionToIntTest, PadsOneDigitPartsAndJoins)
{
    EXPECT_EQ(versionToInt(parts(GetParam().version)), GetParam().value) << GetParam().version;
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionToIntTest,
                         ::testing::Values(Joined{"1.2.20.2", 1022002}, Joined{"1.6.5", 10605}, Joined{"1.6.10", 10610},
                                           Joined{"1.2.0", 10200}, Joined{"1.2.21.0", 1022100}, Joined{"", 0},
                                           Joined{"x.y", 0}, Joined{"21.47.48.36.47", INT_MAX},
                                           // Beyond the int range: the largest int, never a wrapped value.
                                           Joined{"21.47.48.36.48", INT_MAX}, Joined{"99999999999", INT_MAX}));

TEST(DottedVersionTest, OnlyDottedNumbers)
{
    for (const char *good : {"1", "1.2.20.2", "10.0"})
        EXPECT_TRUE(isDottedVersion(good)) << good;
    // The empty text is refused here, although compareVersions() takes it as equal to 0.0.
    for (const char *bad : {"", "1.", ".1", "1..2", "1.2a", "KL-1.6.5", " 1.2", "1.2 "})
        EXPECT_FALSE(isDottedVersion(bad)) << bad;
}

} // namespace
