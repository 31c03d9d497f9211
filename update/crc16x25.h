// CRC-16/X-25 of the firmware update (reflected polynomial 0x8408, start 0xFFFF, final
// complement). The finalised value has its two bytes exchanged, so that the big-endian
// packet fields carry the standard CRC low byte first: over "123456789" the standard
// value is 0x906E and Crc16X25 returns 0x6E90.
#ifndef TARN_UPDATE_CRC16X25_H
#define TARN_UPDATE_CRC16X25_H

#include <stdint.h>

// Runs len bytes through crc, without the final complement (len 0: crc unchanged).
uint16_t crc16X25Update(const uint8_t *data, uint16_t len, uint16_t crc);
// Complements the 16 bits and exchanges the two bytes.
uint16_t crc16X25Final(uint16_t crc);
// The finalised CRC of len bytes from 0xFFFF; 0 for len 0.
uint16_t Crc16X25(const uint8_t *data, uint16_t len);

#endif
