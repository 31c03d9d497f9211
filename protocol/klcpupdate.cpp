/*
 * Builds the four software-update packets and parses the two that carry data, the block write and
 * the image check. Builders append their fields through the shared frame helpers and pass p - buf
 * as the length, so the count matches the bytes written. Parsers test type and step, then the
 * length, and fill their outputs only after that. They do not test the checksum, so a packet must
 * be validated before it gets here.
 */
#include "protocol/klcpupdate.h"

#include "protocol/klcpbytes.h"
#include "protocol/klcppacket.h"
#include "store/dbsprint.h"

#include <string.h>

namespace {

uint16_t buildStep(uint8_t *buf, uint8_t step)
{
    uint8_t *p = klcpBeginPacket(buf, TP_SW_UPDATE);
    p = putU8(p, step);
    return klcpFinishPacket(buf, p, (unsigned)(p - buf));
}

bool isStep(const uint8_t *pkt, uint8_t step, const char *who)
{
    if (!pkt || klcpGetType(pkt) != TP_SW_UPDATE || klcpGetUpdateStep(pkt) != step) {
        DBS_ERROR("%s: not the expected update step\r\n", who);
        return false;
    }
    return true;
}

} // namespace

uint16_t klcpBuildUpdEraseImg(uint8_t *buf)
{
    return buildStep(buf, UPD_ERASE_IMG);
}

uint16_t klcpBuildUpdActivateImg(uint8_t *buf)
{
    return buildStep(buf, UPD_ACTIVATE_IMG);
}

uint16_t klcpBuildUpdWriteBlk(uint8_t *buf, const KlcpUpdBlock *block)
{
    if (!block || block->n > KLCP_UPD_BLOCK_DATA) {
        DBS_ERROR("klcpBuildUpdWriteBlk: block of %u bytes\r\n", block ? block->n : 0u);
        return 0;
    }
    // The block number lies at offset 8 and the data at 10, followed by n, crc and the checksum. L
    // is 15 + n, so a block of 4 bytes makes a packet of 19. crc is sent as given, not computed
    // here.
    uint8_t *p = klcpBeginPacket(buf, TP_SW_UPDATE);
    p = putU8(p, UPD_WRITE_BLK);
    p = putU16Be(p, block->blockNr);
    p = putBytes(p, block->data, block->n);
    p = putU16Be(p, block->n);
    p = putU16Be(p, block->crc);
    return klcpFinishPacket(buf, p, (unsigned)(p - buf));
}

uint16_t klcpBuildUpdVerifyCrc(uint8_t *buf, uint32_t imageLength, uint16_t imageCrc)
{
    uint8_t *p = klcpBeginPacket(buf, TP_SW_UPDATE);
    p = putU8(p, UPD_VERIFY_CRC);
    p = putU32Be(p, imageLength);
    p = putU16Be(p, imageCrc);
    return klcpFinishPacket(buf, p, (unsigned)(p - buf));
}

int klcpParseUpdWriteBlk(const uint8_t *pkt, KlcpUpdBlock *block)
{
    if (!isStep(pkt, UPD_WRITE_BLK, "klcpParseUpdWriteBlk"))
        return -1;
    const unsigned length = klcpGetLength(pkt);
    // The first test keeps the unsigned subtraction from wrapping; the second caps n before the
    // copy into block->data.
    if (length < KLCP_UPD_WRITE_OVERHEAD || length - KLCP_UPD_WRITE_OVERHEAD > KLCP_UPD_BLOCK_DATA) {
        DBS_ERROR("klcpParseUpdWriteBlk: packet of %u bytes holds no block\r\n", length);
        return -1;
    }
    const uint16_t n = (uint16_t)(length - KLCP_UPD_WRITE_OVERHEAD);
    const uint8_t *p = getU16Be(pkt + KLCP_HEADER_SIZE, &block->blockNr);
    memcpy(block->data, p, n);
    p += n;
    p += 2; // the sender's count; the packet length is what bounds the data
    getU16Be(p, &block->crc);
    block->n = n;
    return 0;
}

int klcpParseUpdVerifyCrc(const uint8_t *pkt, uint32_t *imageLength, uint16_t *imageCrc)
{
    if (!isStep(pkt, UPD_VERIFY_CRC, "klcpParseUpdVerifyCrc"))
        return -1;
    // The builder's packet has 8 + 4 + 2 + 1 = 15 bytes; extra bytes in a longer one are ignored.
    if (klcpGetLength(pkt) < KLCP_UPD_VERIFY_SIZE) {
        DBS_ERROR("klcpParseUpdVerifyCrc: packet of %u bytes is too short\r\n",
                  (unsigned)klcpGetLength(pkt));
        return -1;
    }
    const uint8_t *p = getU32Be(pkt + KLCP_HEADER_SIZE, imageLength);
    getU16Be(p, imageCrc);
    return 0;
}
