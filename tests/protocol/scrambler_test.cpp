/*
 * Checks the in-place packet scrambler: what klcpScramble does to a buffer with a given seed,
 * klcpUnscramble must undo with the same seed. The encrypt flag and the configured seed are shared
 * by the whole process, so the fixture sets the flag before each test and puts both back
 * afterwards. The tests cover lengths given by the caller, lengths read from the packet, refusals,
 * the configured seed and the Park-Miller generator.
 */
#include "protocol/klcppacket.h"
#include "protocol/klcpscrambler.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

class ScramblerTest : public ::testing::Test {
protected:
    // klcpUnscramble changes nothing while the flag is clear, so the round trips need it set.
    void SetUp() override { klcpSetEncrypt(1); }
    void TearDown() override
    {
        klcpSetEncrypt(0);
        klcpResetScrambleSeed();
    }
};

std::vector<uint8_t> randomBytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<uint8_t> bytes(n);
    for (auto &b : bytes)
        b = static_cast<uint8_t>(gen());
    return bytes;
}

} // namespace

TEST_F(ScramblerTest, RoundTripEveryTailWidthAndRandomLengths)
{
    std::vector<size_t> lengths;
    // Lengths 0 to 9 pass through each remainder modulo the 4-byte word, first with no whole word
    // ahead of it, then behind one.
    for (size_t n = 0; n <= 9; ++n)
        lengths.push_back(n);
    for (size_t n : {12u, 21u, 133u, 146u, 383u, 384u, 1000u})
        lengths.push_back(n);
    for (uint16_t seed : {uint16_t(0), uint16_t(1), uint16_t(KLCP_DEFAULT_SCRAMBLE_SEED), uint16_t(0xFFFF)}) {
        for (size_t n : lengths) {
            // mt19937 gives the same bytes for the same seed on each run, so a failure repeats.
            // For n = 2 and seed 1 the generator starts from 63.
            const auto plain = randomBytes(n, static_cast<unsigned>(n * 31 + seed));
            auto buf = plain;
            klcpScramble(buf.data(), n, seed);
            if (n == 0) {
                // Nothing to scramble; for unscrambling a length of 0 means "read it from
                // the packet", which an empty buffer does not hold.
                EXPECT_EQ(klcpUnscramble(buf.data(), 0, seed, 0), -1);
                continue;
            }
            EXPECT_NE(buf, plain) << "n=" << n << " seed=" << seed;
            EXPECT_EQ(klcpUnscramble(buf.data(), n, seed, n), 0);
            EXPECT_EQ(buf, plain) << "n=" << n << " seed=" << seed;
        }
    }
}

TEST_F(ScramblerTest, StateCarriesFromWordToWord)
{
    // Two equal words: if the generator restarted at each word, both would scramble to the same
    // four bytes.
    uint8_t buf[8] = {1, 2, 3, 4, 1, 2, 3, 4};
    klcpScramble(buf, sizeof buf, KLCP_DEFAULT_SCRAMBLE_SEED);
    EXPECT_NE(0, memcmp(buf, buf + 4, 4));
}

TEST_F(ScramblerTest, ShortBufferIsOnlyTheTailStartedFromTheSeed)
{
    // A 3-byte buffer and the first 3 bytes of a longer one scramble differently, because
    // the longer one spends its first draws on a whole word.
    uint8_t a[3] = {9, 8, 7};
    uint8_t b[7] = {9, 8, 7, 0, 0, 0, 0};
    klcpScramble(a, 3, 77);
    klcpScramble(b, 7, 77);
    EXPECT_NE(0, memcmp(a, b, 3));
}

TEST_F(ScramblerTest, FlagClearLeavesUnscrambleIdleButScrambleStillWorks)
{
    klcpSetEncrypt(0);
    const auto plain = randomBytes(16, 5);
    auto buf = plain;
    klcpUnscramble(buf.data(), buf.size(), 123, buf.size());
    EXPECT_EQ(buf, plain);
    klcpScramble(buf.data(), buf.size(), 123);
    EXPECT_NE(buf, plain);
    auto again = buf;
    // With the flag clear this call leaves its buffer alone, whereas klcpScramble above worked
    // regardless of the flag.
    klcpScrambleIfEnabled(again.data(), again.size());
    EXPECT_EQ(again, buf);
}

TEST_F(ScramblerTest, LengthZeroTakesTheLengthFromThePacket)
{
    std::vector<uint8_t> pkt = randomBytes(40, 9);
    pkt[0] = 0;
    pkt[1] = 21;  // the packet is 21 bytes; what follows must stay untouched
    const auto plain = pkt;
    // The two length bytes are scrambled as well, so klcpUnscramble has to recover them before it
    // knows how far to go. The 40 passed below is only an upper bound.
    klcpScramble(pkt.data(), 21, 500);
    EXPECT_NE(pkt, plain);
    EXPECT_EQ(klcpUnscramble(pkt.data(), 0, 500, pkt.size()), 0);
    EXPECT_EQ(pkt, plain);
}

TEST_F(ScramblerTest, LengthZeroRefusesWhatTheBufferDoesNotHold)
{
    struct Case {
        const char *name;
        uint16_t claimed;
        size_t available;
    };
    const Case cases[] = {
        {"fewer than a header", 9, 7},
        {"length beyond the buffer", 100, 50},
        {"length one beyond", 21, 20},
    };
    for (const Case &c : cases) {
        // The vector really holds 128 bytes, so the refusal can come only from the available count
        // passed in, and scrambling the claimed 100 bytes stays inside it.
        std::vector<uint8_t> pkt(128, 0xAA);
        pkt[0] = static_cast<uint8_t>(c.claimed >> 8);
        pkt[1] = static_cast<uint8_t>(c.claimed);
        klcpScramble(pkt.data(), c.claimed, 42);
        const auto before = pkt;
        EXPECT_EQ(klcpUnscramble(pkt.data(), 0, 42, c.available), -1) << c.name;
        EXPECT_EQ(pkt, before) << c.name;
    }
    std::vector<uint8_t> small(10, 0);
    // A length given outright is held to the buffer too: 11 against 10 is refused.
    EXPECT_EQ(klcpUnscramble(small.data(), 11, 42, small.size()), -1);
}

TEST_F(ScramblerTest, SeedIsConfigurable)
{
    EXPECT_EQ(klcpGetScrambleSeed(), KLCP_DEFAULT_SCRAMBLE_SEED);
    klcpSetScrambleSeed(0x1234);
    EXPECT_EQ(klcpGetScrambleSeed(), 0x1234);
    klcpResetScrambleSeed();
    EXPECT_EQ(klcpGetScrambleSeed(), KLCP_DEFAULT_SCRAMBLE_SEED);
    // The codec reads no environment: the program reads TARN_SCRAMBLE_SEED with its other
    // deployment settings and hands the seed over (tests/frame/tarnconfig_test.cpp).
    setenv("TARN_SCRAMBLE_SEED", "4660", 1);
    EXPECT_EQ(klcpGetScrambleSeed(), KLCP_DEFAULT_SCRAMBLE_SEED);
    unsetenv("TARN_SCRAMBLE_SEED");
}

TEST_F(ScramblerTest, IfEnabledUsesTheConfiguredSeed)
{
    klcpSetScrambleSeed(0x0BAD);
    auto a = randomBytes(13, 1);
    auto b = a;
    klcpScrambleIfEnabled(a.data(), a.size());
    klcpScramble(b.data(), b.size(), 0x0BAD);
    EXPECT_EQ(a, b);
    klcpUnscrambleIfEnabled(a.data(), a.size());
    EXPECT_EQ(a, randomBytes(13, 1));
}

TEST_F(ScramblerTest, ParkMillerMatchesTheMinimalStandard)
{
    // 16807^n mod (2^31 - 1) from state 1; after 10000 draws the state is 1043618065.
    uint32_t state = 1;
    for (int i = 0; i < 10000; ++i)
        klcpParkMillerNext(&state);
    EXPECT_EQ(state, 1043618065u);
    uint32_t s = 1;
    // From state 1 the first product is 16807, below both the modulus and 2^15, so neither the
    // reduction nor the mask alters it.
    EXPECT_EQ(klcpParkMillerNext(&s), 16807 & 0x7FFF);
}
