// Byte helpers of the KLCP codec: each writes or reads one value at a position of a
// caller's buffer and returns the position after it. The caller makes sure the buffer
// holds the bytes. The protocol itself uses only the big-endian forms; the little-endian
// ones serve the unit firmware.
#ifndef TARN_PROTOCOL_KLCPBYTES_H
#define TARN_PROTOCOL_KLCPBYTES_H

#include <stdint.h>

// Copies n bytes (n taken modulo 65536).
uint8_t *putBytes(uint8_t *dst, const void *src, uint32_t n);
uint8_t *putU8(uint8_t *dst, uint8_t v);
uint8_t *putU16Be(uint8_t *dst, uint16_t v);
uint8_t *putU16Le(uint8_t *dst, uint16_t v);
uint8_t *putU32Be(uint8_t *dst, uint32_t v);
uint8_t *putU32Le(uint8_t *dst, uint32_t v);

const uint8_t *getU8(const uint8_t *src, uint8_t *v);
const uint8_t *getU16Be(const uint8_t *src, uint16_t *v);
const uint8_t *getU16Le(const uint8_t *src, uint16_t *v);
const uint8_t *getU32Be(const uint8_t *src, uint32_t *v);
const uint8_t *getU32Le(const uint8_t *src, uint32_t *v);

#endif
