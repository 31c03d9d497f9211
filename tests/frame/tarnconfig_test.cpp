// The deployment settings that TarnConfig reads from the environment.
#include "frame/tarnconfig.h"
#include "protocol/klcpscrambler.h"

#include <gtest/gtest.h>
#include <cstdlib>

namespace {

// Sets environment variables and checks the number TarnConfig derives from each text. The variable
// changes between calls within one process, so the getters must read it afresh and not keep an
// earlier result. Each test unsets its variable at the end, since a leftover would reach later
// tests.
struct SeedCase
{
    const char *text;
    quint16 expected;
};

TEST(TarnConfigTest, ScrambleSeedComesFromTheEnvironment)
{
    // "0100" is decimal 100, not octal 64, and 65536, one past quint16, gives the default instead
    // of wrapping to 0.
    const SeedCase cases[] = {{"4660", 4660}, {"0x1234", 0x1234}, {"65535", 65535},
                              {"65536", KLCP_DEFAULT_SCRAMBLE_SEED}, {"-1", KLCP_DEFAULT_SCRAMBLE_SEED},
                              {"12ab", KLCP_DEFAULT_SCRAMBLE_SEED}, {"", KLCP_DEFAULT_SCRAMBLE_SEED},
                              {"0100", 100}, {"0x", KLCP_DEFAULT_SCRAMBLE_SEED}, {" 5", KLCP_DEFAULT_SCRAMBLE_SEED},
                              {"0XfFfF", 0xFFFF}};
    for (const SeedCase &c : cases) {
        setenv("TARN_SCRAMBLE_SEED", c.text, 1);
        EXPECT_EQ(TarnConfig::scrambleSeed(), c.expected) << c.text;
    }
    unsetenv("TARN_SCRAMBLE_SEED");
    EXPECT_EQ(TarnConfig::scrambleSeed(), KLCP_DEFAULT_SCRAMBLE_SEED);
}

struct CapCase
{
    const char *text;
    qint64 expected;
};

TEST(TarnConfigTest, UnitLogArchiveCapComesFromTheEnvironmentAndHoldsOneFullLog)
{
    constexpr qint64 MiB = 1024 * 1024;
    // 1024 is raised to the 8 MiB minimum, while 0, -5 and words give the 64 MiB default.
    const CapCase cases[] = {{"", 64 * MiB}, {"104857600", 100 * MiB}, {"1024", 8 * MiB},
                             {"0", 64 * MiB}, {"-5", 64 * MiB}, {"lots", 64 * MiB}};
    for (const CapCase &c : cases) {
        setenv("TARN_UNIT_LOG_ARCHIVE_MAX_BYTES", c.text, 1);
        EXPECT_EQ(TarnConfig::unitLogArchiveMaxBytes(), c.expected) << c.text;
    }
    unsetenv("TARN_UNIT_LOG_ARCHIVE_MAX_BYTES");
}

} // namespace
