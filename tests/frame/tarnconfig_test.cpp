// The deployment settings that TarnConfig reads from the environment.
#include "frame/tarnconfig.h"
#include "protocol/klcpscrambler.h"

#include <gtest/gtest.h>
#include <cstdlib>

namespace {

struct SeedCase
{
    const char *text;
    quint16 expected;
};

TEST(TarnConfigTest, ScrambleSeedComesFromTheEnvironment)
{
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

} // namespace
