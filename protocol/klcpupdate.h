// Firmware update messages (TP_SW_UPDATE), both sides.
//
// UPD_ERASE_IMG, UPD_ACTIVATE_IMG (9 bytes): header and checksum.
// UPD_WRITE_BLK (n + 15 bytes): block number (2), the n data bytes, n (2), block CRC (2).
// UPD_VERIFY_CRC (15 bytes): image length (4), image CRC (2).
#ifndef TARN_PROTOCOL_KLCPUPDATE_H
#define TARN_PROTOCOL_KLCPUPDATE_H

#include <stdint.h>

#define KLCP_UPD_BLOCK_DATA 256u
#define KLCP_UPD_STEP_SIZE 9u
#define KLCP_UPD_WRITE_OVERHEAD 15u
#define KLCP_UPD_VERIFY_SIZE 15u

// One block of a firmware image.
struct KlcpUpdBlock {
    uint16_t blockNr;
    uint8_t data[KLCP_UPD_BLOCK_DATA];
    uint16_t n;    // data bytes used, at most 256
    uint16_t crc;  // CRC of the n data bytes
};

// Return 9.
uint16_t klcpBuildUpdEraseImg(uint8_t *buf);
uint16_t klcpBuildUpdActivateImg(uint8_t *buf);
// Returns n + 15, or 0 for a block of more than 256 bytes.
uint16_t klcpBuildUpdWriteBlk(uint8_t *buf, const KlcpUpdBlock *block);
// Returns 15.
uint16_t klcpBuildUpdVerifyCrc(uint8_t *buf, uint32_t imageLength, uint16_t imageCrc);

// Unit side: number, data, n (taken as L - 15) and CRC into block. Returns 0, or -1 for a
// packet that is no write-block packet or whose n lies outside 0 to 256.
int klcpParseUpdWriteBlk(const uint8_t *pkt, KlcpUpdBlock *block);
// Unit side. Returns 0 or -1.
int klcpParseUpdVerifyCrc(const uint8_t *pkt, uint32_t *imageLength, uint16_t *imageCrc);

#endif
