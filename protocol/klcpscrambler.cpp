/*
 * Scrambles and unscrambles byte buffers in place with pseudo-random draws that start again from
 * the seed for each buffer. Both directions run through transform; the wrappers around it add the
 * scrambling flag, the configured seed and the length checks. A buffer comes back only with the
 * same seed, the same starting byte and the same total length, because the length decides how the
 * last one to three bytes are treated.
 */
#include "protocol/klcpscrambler.h"

#include "protocol/klcppacket.h"
#include "store/dbsprint.h"

#include <stdlib.h>
#include <string.h>

namespace {

uint16_t scrambleSeed = KLCP_DEFAULT_SCRAMBLE_SEED;

// One Park-Miller draw by Schrage's method: 16807 * state mod (2^31 - 1).
int32_t draw(int32_t *state)
{
    // Splitting by 127773 keeps both products within 32 bits. State 1 gives 16807; state 127773
    // gives 0 - 2836, which the correction below lifts to 2147480811.
    int32_t s = 16807 * (*state % 127773) - 2836 * (*state / 127773);
    if (s <= 0)
        s += 2147483647;
    *state = s;
    return s;
}

uint32_t rotateLeft(uint32_t v, unsigned count, unsigned width)
{
    // Shifting a 32-bit value by 32 is undefined, so that width has its own mask; a count of 0
    // returns early below for the same reason.
    const uint32_t mask = width == 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
    v &= mask;
    count %= width;
    if (count == 0)
        return v;
    return ((v << count) | (v >> (width - count))) & mask;
}

uint32_t rotateRight(uint32_t v, unsigned count, unsigned width)
{
    count %= width;
    return rotateLeft(v, count == 0 ? 0 : width - count, width);
}

// Scrambles (forward) or unscrambles n bytes; both make the same draws in the same order.
void transform(uint8_t *buf, size_t n, uint16_t seed, bool forward)
{
    int32_t state = seed;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        // The word is put together low byte first by hand, so the result does not depend on the
        // host's byte order.
        uint32_t w = buf[i] | ((uint32_t)buf[i + 1] << 8) | ((uint32_t)buf[i + 2] << 16) |
                     ((uint32_t)buf[i + 3] << 24);
        // Each word takes six draws: direction, count and four key bytes. Their order is part of
        // the format, and both ends must keep it.
        const bool left = draw(&state) & 1;
        const unsigned count = (unsigned)(draw(&state) % 32);
        uint32_t key = (uint32_t)(draw(&state) & 0xFF) << 24;
        key |= (uint32_t)(draw(&state) & 0xFF) << 16;
        key |= (uint32_t)(draw(&state) & 0xFF) << 8;
        key |= (uint32_t)(draw(&state) & 0xFF);
        if (forward) {
            w ^= key;
            w = left ? rotateLeft(w, count, 32) : rotateRight(w, count, 32);
        } else {
            // Undoes the forward steps in reverse: the opposite rotation first, then the XOR.
            w = left ? rotateRight(w, count, 32) : rotateLeft(w, count, 32);
            w ^= key;
        }
        buf[i] = (uint8_t)w;
        buf[i + 1] = (uint8_t)(w >> 8);
        buf[i + 2] = (uint8_t)(w >> 16);
        buf[i + 3] = (uint8_t)(w >> 24);
    }

    const size_t tail = n - i;
    if (tail == 0)
        return;
    const unsigned width = (unsigned)(8 * tail);
    uint32_t v = 0;
    for (size_t b = 0; b < tail; ++b)
        v |= (uint32_t)buf[i + b] << (8 * b);
    const bool left = draw(&state) & 1;
    const int32_t d = draw(&state);
    unsigned count;
    if (tail == 3)
        count = (unsigned)((d & 0x7FFF) % 24);
    else if (tail == 2)
        count = (unsigned)(d & 15);
    else
        count = (unsigned)(d & 7);
    uint32_t key = 0;
    for (size_t b = tail; b-- > 0;)
        key |= (uint32_t)(draw(&state) & 0xFF) << (8 * b);
    if (forward) {
        v ^= key;
        v = left ? rotateLeft(v, count, width) : rotateRight(v, count, width);
    } else {
        v = left ? rotateRight(v, count, width) : rotateLeft(v, count, width);
        v ^= key;
    }
    for (size_t b = 0; b < tail; ++b)
        buf[i + b] = (uint8_t)(v >> (8 * b));
}

} // namespace

uint16_t klcpGetScrambleSeed(void)
{
    return scrambleSeed;
}

void klcpSetScrambleSeed(uint16_t seed)
{
    scrambleSeed = seed;
}

void klcpResetScrambleSeed(void)
{
    scrambleSeed = KLCP_DEFAULT_SCRAMBLE_SEED;
}

int klcpParkMillerNext(uint32_t *state)
{
    // Clearing the top bit keeps the state non-negative for draw. The whole new state is stored
    // back; only the result is cut to 15 bits.
    int32_t s = (int32_t)(*state & 0x7FFFFFFFu);
    draw(&s);
    *state = (uint32_t)s;
    return s & 0x7FFF;
}

int klcpScramble(uint8_t *buf, size_t n, uint16_t seed)
{
    if (buf && n)
        transform(buf, n, seed, true);
    return 0;
}

int klcpUnscrambleAlways(uint8_t *buf, size_t n, uint16_t seed)
{
    if (buf && n)
        transform(buf, n, seed, false);
    return 0;
}

int klcpUnscramble(uint8_t *buf, size_t n, uint16_t seed, size_t available)
{
    if (!klcpGetEncrypt())
        return 0;
    if (!buf) {
        DBS_ERROR("klcpUnscramble: no buffer\r\n");
        return -1;
    }
    if (n == 0) {
        if (available < KLCP_HEADER_SIZE) {
            DBS_ERROR("klcpUnscramble: %u bytes hold no header\r\n", (unsigned)available);
            return -1;
        }
        // The header is decoded in a copy, so a refused length leaves the buffer as it came. Its 8
        // bytes are two whole words whose draws do not depend on what follows, so the length reads
        // the same as in the full packet.
        uint8_t header[KLCP_HEADER_SIZE];
        memcpy(header, buf, sizeof header);
        transform(header, sizeof header, seed, false);
        n = (size_t)((header[0] << 8) | header[1]);
    }
    if (n > available) {
        DBS_ERROR("klcpUnscramble: length %u beyond the %u bytes received\r\n", (unsigned)n,
                  (unsigned)available);
        return -1;
    }
    if (n)
        transform(buf, n, seed, false);
    return 0;
}

int klcpScrambleIfEnabled(uint8_t *buf, size_t n)
{
    if (!klcpGetEncrypt())
        return 0;
    return klcpScramble(buf, n, klcpGetScrambleSeed());
}

int klcpUnscrambleIfEnabled(uint8_t *buf, size_t n)
{
    // The buffer size equals n here, so n = 0 is refused while the flag is set: no header fits.
    return klcpUnscramble(buf, n, klcpGetScrambleSeed(), n);
}

int klcpUnscrambleIfEnabled(uint8_t *buf, size_t n, size_t available)
{
    return klcpUnscramble(buf, n, klcpGetScrambleSeed(), available);
}

int klcpScrambleWithSeed(uint8_t *buf, size_t n, uint16_t seed)
{
    if (!klcpGetEncrypt())
        return 0;
    return klcpScramble(buf, n, seed);
}

void klcpScramblePassword(uint8_t *dst, const char *text, int len)
{
    if (!dst || len <= 0)
        return;
    // The work buffer starts as zeros, so a short text is padded before scrambling and the padding
    // is scrambled with it. dst is written only once the result is complete.
    uint8_t *work = (uint8_t *)calloc((size_t)len + 1, 1);
    if (!work)
        return;
    if (text)
        memcpy(work, text, strnlen(text, (size_t)len));
    klcpScramble(work, (size_t)len, klcpGetScrambleSeed());
    memcpy(dst, work, (size_t)len);
    free(work);
}
