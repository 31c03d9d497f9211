/*
 * Moves single values between variables and a byte buffer, with the byte order fixed by shifts
 * rather than by the host, so any position works without alignment. Returning the next position
 * lets callers chain the calls and take the packet length from the pointer difference.
 */
#include "protocol/klcpbytes.h"

#include <string.h>

uint8_t *putBytes(uint8_t *dst, const void *src, uint32_t n)
{
    // The return value advances by the reduced count too: 70000 copies and skips 4464 bytes, 65536
    // none.
    n &= 0xFFFFu;
    // memcpy must not be given a null pointer even for zero bytes; this test allows a null src
    // when n is 0.
    if (n)
        memcpy(dst, src, n);
    return dst + n;
}

uint8_t *putU8(uint8_t *dst, uint8_t v)
{
    dst[0] = v;
    return dst + 1;
}

// 0x1234 is stored as 12 34, and by putU16Le as 34 12.
uint8_t *putU16Be(uint8_t *dst, uint16_t v)
{
    dst[0] = (uint8_t)(v >> 8);
    dst[1] = (uint8_t)v;
    return dst + 2;
}

uint8_t *putU16Le(uint8_t *dst, uint16_t v)
{
    dst[0] = (uint8_t)v;
    dst[1] = (uint8_t)(v >> 8);
    return dst + 2;
}

uint8_t *putU32Be(uint8_t *dst, uint32_t v)
{
    dst[0] = (uint8_t)(v >> 24);
    dst[1] = (uint8_t)(v >> 16);
    dst[2] = (uint8_t)(v >> 8);
    dst[3] = (uint8_t)v;
    return dst + 4;
}

uint8_t *putU32Le(uint8_t *dst, uint32_t v)
{
    dst[0] = (uint8_t)v;
    dst[1] = (uint8_t)(v >> 8);
    dst[2] = (uint8_t)(v >> 16);
    dst[3] = (uint8_t)(v >> 24);
    return dst + 4;
}

const uint8_t *getU8(const uint8_t *src, uint8_t *v)
{
    *v = src[0];
    return src + 1;
}

const uint8_t *getU16Be(const uint8_t *src, uint16_t *v)
{
    *v = (uint16_t)((src[0] << 8) | src[1]);
    return src + 2;
}

const uint8_t *getU16Le(const uint8_t *src, uint16_t *v)
{
    *v = (uint16_t)(src[0] | (src[1] << 8));
    return src + 2;
}

// The bytes are widened before the shift, because a first byte of 0x80 or more shifted by 24 would
// not fit a signed int.
const uint8_t *getU32Be(const uint8_t *src, uint32_t *v)
{
    *v = ((uint32_t)src[0] << 24) | ((uint32_t)src[1] << 16) | ((uint32_t)src[2] << 8) | src[3];
    return src + 4;
}

const uint8_t *getU32Le(const uint8_t *src, uint32_t *v)
{
    *v = src[0] | ((uint32_t)src[1] << 8) | ((uint32_t)src[2] << 16) | ((uint32_t)src[3] << 24);
    return src + 4;
}
