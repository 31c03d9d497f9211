/*
 * Converts between the all-status packet and the three status records. The writer puts the fields
 * one after another, while the reader jumps to fixed offsets, so a change to the layout must be
 * made in both. When a record is missing, the reader hands the body to the key/value reader
 * instead, and the values go to the store rather than to the caller.
 */
#include "protocol/klcpallstatus.h"

#include "protocol/klcpbytes.h"
#include "protocol/klcpkeyval.h"
#include "protocol/klcppacket.h"
#include "store/dbsprint.h"

#include <stddef.h>
#include <string.h>

namespace {

// imei, cimi and swversion travel as one block.
const size_t gsmTextBlock = GSM_IMEI_SIZE + GSM_CIMI_SIZE + GSM_SWVERSION_SIZE;
// One copy moves all three texts, so padding or another member between them would shift the bytes
// in the packet.
static_assert(offsetof(GsmInfoStatus, swversion) + GSM_SWVERSION_SIZE == 56,
              "the GSM texts lie back to back");

// Each offset follows from the part before it: 8 + 8 channels of 7 bytes = 64, 64 + 12 errors of 2
// bytes = 88, then one antenna byte, and the texts from 89 end at 145, the checksum.
const size_t channelOffset = 8;
const size_t errorOffset = 64;
const size_t antennaOffset = 88;
const size_t gsmTextOffset = 89;

} // namespace

uint16_t klcpPutAllStatus(uint8_t *buf, const IoChannelStatus *channels,
                          const SysErrorStatus *errors, const GsmInfoStatus *gsm, int put)
{
    uint8_t *p = klcpBeginPacket(buf, TP_ALL_STATUS);
    p = putU8(p, put ? ALLSTAT_PUT : ALLSTAT_GET);
    for (unsigned c = 0; c < KLCP_IO_CHANNELS; ++c) {
        IoChannelStatus ch;
        if (channels)
            ch = channels[c];
        else
            memset(&ch, 0, sizeof ch);
        // Written field by field, since value travels big-endian and the record in memory may hold
        // padding.
        p = putU8(p, ch.chNr);
        p = putU8(p, ch.mode);
        p = putU16Be(p, ch.value);
        p = putU8(p, ch.status);
        p = putU8(p, ch.upperStatus);
        p = putU8(p, ch.lowerStatus);
    }
    for (unsigned e = 0; e < KLCP_SYS_ERRORS; ++e) {
        // One stored byte holds both the id and the active flag; in the packet they take a byte
        // each.
        const uint8_t error = errors ? errors->error[e] : 0;
        p = putU8(p, error & SYS_ERROR_ID_MASK);
        p = putU8(p, (error & SYS_ERROR_ACTIVE) ? 1 : 0);
    }
    if (gsm) {
        p = putU8(p, gsm->antennaLevel);
        p = putBytes(p, reinterpret_cast<const uint8_t *>(gsm) + offsetof(GsmInfoStatus, imei),
                     gsmTextBlock);
    } else {
        p = putU8(p, 0);
        memset(p, 0, gsmTextBlock);
        p += gsmTextBlock;
    }
    return klcpFinishPacket(buf, p, (unsigned)(p - buf));
}

int klcpGetAllStatus(IoChannelStatus *channels, SysErrorStatus *errors, GsmInfoStatus *gsm,
                     uint8_t *pkt)
{
    if (!pkt)
        return -1;
    const uint16_t length = klcpGetLength(pkt);
    if (!channels || !errors || !gsm) {
        const uint8_t *end = klcpPacketEnd(pkt);
        if (!end) {
            DBS_ERROR("klcpGetAllStatus: packet of %u bytes\r\n", (unsigned)length);
            return KLCP_ERR_MALFORMED;
        }
        const int result = klcpKeyValGetStatus(pkt + KLCP_HEADER_SIZE, end);
        // An empty body gives -1, which counts as success here; other negative results reach the
        // caller.
        return result < 0 && result != -1 ? result : 0;
    }
    // The reads below use fixed offsets without further checks, so the length has to match
    // exactly.
    if (length != KLCP_ALL_STATUS_SIZE) {
        DBS_ERROR("klcpGetAllStatus: packet of %u bytes, expected %u\r\n", (unsigned)length,
                  KLCP_ALL_STATUS_SIZE);
        return -1;
    }
    const uint8_t *p = pkt + channelOffset;
    for (unsigned c = 0; c < KLCP_IO_CHANNELS; ++c) {
        IoChannelStatus &ch = channels[c];
        p = getU8(p, &ch.chNr);
        p = getU8(p, &ch.mode);
        p = getU16Be(p, &ch.value);
        p = getU8(p, &ch.status);
        p = getU8(p, &ch.upperStatus);
        p = getU8(p, &ch.lowerStatus);
    }
    p = pkt + errorOffset;
    // Joins the two bytes again. Only the lowest bit of the second counts: 3 means active, 2 does
    // not.
    for (unsigned e = 0; e < KLCP_SYS_ERRORS; ++e, p += 2)
        errors->error[e] = (uint8_t)((p[0] & SYS_ERROR_ID_MASK) | ((p[1] & 1) ? SYS_ERROR_ACTIVE : 0));
    gsm->antennaLevel = pkt[antennaOffset];
    memcpy(reinterpret_cast<uint8_t *>(gsm) + offsetof(GsmInfoStatus, imei), pkt + gsmTextOffset,
           gsmTextBlock);
    // A sender may fill a text field to its last byte, so the end is forced here.
    gsm->imei[GSM_IMEI_SIZE - 1] = '\0';
    gsm->cimi[GSM_CIMI_SIZE - 1] = '\0';
    gsm->swversion[GSM_SWVERSION_SIZE - 1] = '\0';
    gsm->provider[0] = '\0';
    gsm->ipAddress = 0;
    return 0;
}
