// The KLCP scrambler: one in-place transformation of a byte buffer, driven by the
// Park-Miller minimal-standard generator restarted from the seed at every call. Each
// 4-byte word is XOR-ed with four drawn key bytes and rotated by a drawn count in a
// drawn direction; a tail of one to three bytes is treated alike at its own width.
// Shared with the unit firmware: both ends and the stored login passwords must use the
// same seed.
#ifndef TARN_PROTOCOL_KLCPSCRAMBLER_H
#define TARN_PROTOCOL_KLCPSCRAMBLER_H

#include <stddef.h>
#include <stdint.h>

// Seed used when no other is configured. Deployments that run units with another seed
// configure it in the program, which hands it over with klcpSetScrambleSeed at start.
#define KLCP_DEFAULT_SCRAMBLE_SEED 0x4B3Du

// The seed of every packet builder, the receive path and the password wrappers: the one
// set last, else the default.
uint16_t klcpGetScrambleSeed(void);
// The stored form of a password: the NUL-terminated text, zero-padded to len bytes and
// scrambled with the configured seed whatever the scrambling flag; len bytes into dst.
void klcpScramblePassword(uint8_t *dst, const char *text, int len);
// Sets the seed for the rest of the run.
void klcpSetScrambleSeed(uint16_t seed);
// Back to the default seed (tests).
void klcpResetScrambleSeed(void);

// Advances *state by one draw and returns its low 15 bits.
int klcpParkMillerNext(uint32_t *state);

// Scrambles n bytes in place, whatever the scrambling flag. Returns 0.
int klcpScramble(uint8_t *buf, size_t n, uint16_t seed);
// Unscrambles n bytes in place, whatever the scrambling flag (fields that are always
// scrambled, such as a temporary password code or a stored login password). Returns 0.
int klcpUnscrambleAlways(uint8_t *buf, size_t n, uint16_t seed);

// When the scrambling flag is set, unscrambles n bytes in place; n = 0 takes the length
// from the packet's own length field. available is the number of bytes the buffer holds:
// a length beyond it (and n = 0 with fewer than 8 bytes) is refused with -1 and the buffer
// is left as it is. Returns 0 otherwise, also when the flag is clear (nothing done).
int klcpUnscramble(uint8_t *buf, size_t n, uint16_t seed, size_t available);

// klcpScramble with the configured seed when the scrambling flag is set.
int klcpScrambleIfEnabled(uint8_t *buf, size_t n);
// klcpUnscramble with the configured seed; the buffer holds n bytes, or available bytes.
int klcpUnscrambleIfEnabled(uint8_t *buf, size_t n);
int klcpUnscrambleIfEnabled(uint8_t *buf, size_t n, size_t available);
// klcpScramble with the given seed when the scrambling flag is set.
int klcpScrambleWithSeed(uint8_t *buf, size_t n, uint16_t seed);

#endif
