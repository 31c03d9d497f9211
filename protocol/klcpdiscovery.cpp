/*
 * Builds and reads the two messages by which a tool finds units. The tool sends a discover that
 * carries its address, and a unit answers with an offer that describes itself. Offer builder and
 * parser pass through the same fields in the same order with the same size constants, so a change
 * to one needs the same change in the other.
 */
#include "protocol/klcpdiscovery.h"

#include "protocol/klcpbytes.h"
#include "protocol/klcppacket.h"
#include "store/dbsprint.h"

#include <stdio.h>
#include <string.h>

namespace {

// Writes text into a zero-filled field of size bytes, cut so that its NUL fits.
uint8_t *putTextField(uint8_t *dst, const char *text, size_t size)
{
    memset(dst, 0, size);
    if (text) {
        // At most size - 1 characters are copied, so a 13-byte field holds 12 and the zero fill
        // ends the text. A size of 0 would wrap around and must not be passed.
        size_t n = strnlen(text, size - 1);
        memcpy(dst, text, n);
    }
    return dst + size;
}

// Copies a received text field of size bytes: at most size - 1 characters and a NUL.
const uint8_t *getTextField(const uint8_t *src, char *out, size_t size)
{
    // The search stops inside the field, so a text without a NUL cannot run into the next one. out
    // needs room for size bytes; those after the NUL keep their old contents.
    const size_t n = strnlen((const char *)src, size - 1);
    memcpy(out, src, n);
    out[n] = '\0';
    return src + size;
}

void dottedText(const uint8_t *src, char *out)
{
    snprintf(out, KLCP_IPV4_TEXT_SIZE, "%u.%u.%u.%u", src[0], src[1], src[2], src[3]);
}

} // namespace

uint16_t klcpBuildDiscover(uint8_t *buf, uint32_t toolIp)
{
    // The header is written by hand because klcpBeginPacket would not guarantee the destination 0
    // that a discover needs.
    uint8_t *p = putU16Be(buf, 0);
    p = putU32Be(p, 0);
    p = putU8(p, TP_DISCOVER);
    p = putU32Be(p, toolIp);
    return klcpFinishPacket(buf, p, (unsigned)(p - buf));
}

int klcpParseDiscover(const uint8_t *pkt, uint32_t *toolIp)
{
    if (!pkt || klcpGetLength(pkt) < KLCP_DISCOVER_SIZE || klcpGetType(pkt) != TP_DISCOVER) {
        DBS_ERROR("klcpParseDiscover: no discover packet\r\n");
        return -1;
    }
    // The bytes C0 A8 01 05 become 0xC0A80105 on any host, the form klcpBuildDiscover takes.
    getU32Be(pkt + 7, toolIp);
    return 0;
}

uint16_t klcpBuildOffer(uint8_t *buf, uint32_t unitIp, uint32_t secondIp, uint8_t dbStatus,
                        const char *location, const char *serial, const char *unitType,
                        const char *mac, uint8_t reachable, uint8_t passwordNeeded)
{
    uint8_t *p = klcpBeginPacket(buf, TP_OFFER);
    p = putU32Be(p, unitIp);
    p = putU32Be(p, secondIp);
    p = putU8(p, dbStatus);
    p = putTextField(p, location, KLCP_OFFER_LOCATION_SIZE);
    p = putTextField(p, serial, KLCP_OFFER_SERIAL_SIZE);
    p = putTextField(p, unitType, KLCP_OFFER_TYPE_SIZE);
    p = putTextField(p, mac, KLCP_OFFER_MAC_SIZE);
    p = putU16Be(p, KLCP_OFFER_WEB_PORT);
    p = putU8(p, reachable);
    // Any nonzero value travels as 1, whereas reachable is sent as given.
    p = putU8(p, passwordNeeded ? 1 : 0);
    return klcpFinishPacket(buf, p, (unsigned)(p - buf));
}

int klcpParseOffer(const uint8_t *pkt, char *unitIp, char *secondIp, char *location,
                   char *serial, char *unitType, char *mac, uint16_t *port, uint8_t *reachable,
                   uint8_t *passwordNeeded, uint8_t *dbStatus)
{
    // Both checks come before the first output is written. Every output pointer is written through
    // after them, so none may be null.
    if (!pkt || klcpGetType(pkt) != TP_OFFER) {
        DBS_ERROR("klcpParseOffer: no offer packet\r\n");
        return -1;
    }
    if (klcpGetLength(pkt) < KLCP_OFFER_SIZE) {
        DBS_ERROR("klcpParseOffer: offer of %u bytes is shorter than %u\r\n",
                  (unsigned)klcpGetLength(pkt), KLCP_OFFER_SIZE);
        return -1;
    }
    const uint8_t *p = pkt + 7;
    dottedText(p, unitIp);
    dottedText(p + 4, secondIp);
    p += 8;
    p = getU8(p, dbStatus);
    p = getTextField(p, location, KLCP_OFFER_LOCATION_SIZE);
    p = getTextField(p, serial, KLCP_OFFER_SERIAL_SIZE);
    p = getTextField(p, unitType, KLCP_OFFER_TYPE_SIZE);
    p = getTextField(p, mac, KLCP_OFFER_MAC_SIZE);
    p = getU16Be(p, port);
    p = getU8(p, reachable);
    getU8(p, passwordNeeded);
    return 0;
}
