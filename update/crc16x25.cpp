/*
 * Works bit by bit, lowest bit first, and keeps no state, so data may be split over several
 * crc16X25Update calls, each given the previous result.
 */
#include "update/crc16x25.h"

uint16_t crc16X25Update(const uint8_t *data, uint16_t len, uint16_t crc)
{
    for (uint16_t i = 0; i < len; ++i) {
        uint8_t byte = data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = ((crc ^ byte) & 1u) ? uint16_t((crc >> 1) ^ 0x8408u) : uint16_t(crc >> 1);
            byte >>= 1;
        }
    }
    return crc;
}

uint16_t crc16X25Final(uint16_t crc)
{
    // The complement of the start value 0xFFFF is 0.
    crc = uint16_t(~crc);
    return uint16_t((crc << 8) | (crc >> 8));
}

uint16_t Crc16X25(const uint8_t *data, uint16_t len)
{
    return len == 0 ? 0 : crc16X25Final(crc16X25Update(data, len, 0xFFFFu));
}
