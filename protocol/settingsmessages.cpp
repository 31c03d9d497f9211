/*
 * Turns the settings groups of the store into TP_SETTINGS packets and writes received packets back
 * into it. A builder starts a KlcpPairWriter on its own stack, appends key/value pairs in a fixed
 * order and finishes it. The writer keeps a sticky failure flag, so builders ignore the result of
 * the single puts and rely on the finishing call, which yields 0 if any of them failed. Most
 * parsers only choose a prefix length and a row lookup for readGroup, while the fixed group has
 * its own loop because its writes are conditional. Both directions take value sizes from the
 * installed schema table, so that table has to match the unit's settings version first.
 */
#include "protocol/settingsmessages.h"

#include "protocol/klcpbytes.h"
#include "protocol/klcpkeyval.h"
#include "protocol/klcppacket.h"
#include "store/dbschema.h"
#include "store/keyaccess.h"

#include <stdio.h>
#include <string.h>

namespace {

// The last byte of a packet is its checksum.
const unsigned kMaxPairsEnd = KLCP_MAX_PACKET_SIZE - 1u;

uint8_t subtypeOf(uint8_t getKind, int put)
{
    // The PUT subtype of a group lies 10 above its GET subtype, so new subtype codes must keep
    // that distance.
    return put ? static_cast<uint8_t>(getKind + 10u) : getKind;
}

// Room for n more bytes, by both the bytes written and the running length.
bool hasRoom(const KlcpPairWriter *w, unsigned bytes, unsigned accounted)
{
    // The bytes written already include the header and subtype. Both totals are tested because
    // they part as soon as a width differs from the schema size, and either one could then pass
    // the limit first.
    const unsigned written = static_cast<unsigned>(w->pos - w->packet);
    return written + bytes <= kMaxPairsEnd && w->runLength + accounted <= kMaxPairsEnd;
}

// Appends key and value, accounting 2 plus schemaSize; refuses what would not fit.
int appendPair(KlcpPairWriter *w, uint16_t key, const uint8_t *value, unsigned width, unsigned schemaSize)
{
    // The failure is sticky: after one refused pair all later ones are refused too, even if they
    // would fit, so a packet with a gap is never finished.
    if (w->failed || !hasRoom(w, 2u + width, 2u + schemaSize)) {
        w->failed = 1;
        return 0;
    }
    w->pos = putU16Be(w->pos, key);
    w->pos = putBytes(w->pos, value, width);
    // Counts the schema size and not the width. A one-byte value for a key of schema size 2 moves
    // pos by 3 but runLength by 4, and the finishing call then rejects the packet.
    w->runLength += 2u + schemaSize;
    return 1;
}

// Reads an integer into a variable of exactly the given width and appends it big-endian. Widths
// other than 1 and 2 are handled as 4, and newest has an effect only for width 1.
int putStoredInteger(KlcpPairWriter *w, uint16_t key, unsigned width, bool newest)
{
    // The row is needed for its size, which appendPair accounts beside the width; without it the
    // pair could not be checked.
    const SchemaEntry *row = altSettingsGetEntry(key);
    if (!row) {
        w->failed = 1;
        return 0;
    }
    // A read that fails (size differing from the schema, no record) leaves zeros.
    uint8_t be[4];
    if (width == 1) {
        uint8_t v = 0;
        if (newest)
            getNewKeyValue(key, &v, 1);
        else
            getKeyValue(key, &v, 1);
        putU8(be, v);
    } else if (width == 2) {
        uint16_t v = 0;
        getKeyValue(key, &v, 2);
        // The store delivers host byte order, so the value goes through a typed variable: 0x1234
        // is sent as 12 34 on any host.
        putU16Be(be, v);
    } else {
        uint32_t v = 0;
        getKeyValue(key, &v, 4);
        putU32Be(be, v);
    }
    return appendPair(w, key, be, width, row->size);
}

// The caller passes the row, so the same code serves the ordinary table and the one with the
// 16-byte GPRS texts. Width and accounted size both come from that row and therefore cannot
// disagree.
int putStoredRaw(KlcpPairWriter *w, uint16_t key, const SchemaEntry *row)
{
    // Must stay ahead of the read below, which fills a stack buffer with as many bytes as the row
    // states.
    if (!row || row->size > KLCP_MAX_PACKET_SIZE) {
        w->failed = 1;
        return 0;
    }
    uint8_t value[KLCP_MAX_PACKET_SIZE];
    getKeyValue(key, value, row->size);
    return appendPair(w, key, value, row->size, row->size);
}

// Only the row lookup differs from klcpPutKeyRaw; it makes both the bytes read and the bytes
// accounted follow the short form.
int putGprsText16(KlcpPairWriter *w, uint16_t key)
{
    return putStoredRaw(w, key, altSettingsGetGprsEntry(key));
}

// A text as the value of key, NUL-padded and cut to the schema size (a text that fills
// the field travels without its NUL).
int putText(KlcpPairWriter *w, uint16_t key, const char *text)
{
    const SchemaEntry *row = altSettingsGetEntry(key);
    if (!row || row->size > KLCP_MAX_PACKET_SIZE) {
        w->failed = 1;
        return 0;
    }
    uint8_t value[KLCP_MAX_PACKET_SIZE];
    // Zeroing first makes a null text travel as an all-zero value. With a field of 5 bytes, "ab"
    // becomes the two letters and three zeros.
    memset(value, 0, row->size);
    if (text)
        strncpy(reinterpret_cast<char *>(value), text, row->size);
    return appendPair(w, key, value, row->size, row->size);
}

// Fits keys of schema size 1 only; for a wider key the accounted length would differ and the whole
// packet would be dropped.
int putU8Value(KlcpPairWriter *w, uint16_t key, uint8_t value)
{
    return klcpPutKeyBytes(w, key, &value, 1);
}

// Version-dependent keys: the schema type is the connected unit's settings version.
bool schemaTypeAbove(int version)
{
    return altSettingsGetSchemaType() > version;
}

// Common body of the group parsers. The prefix is the number of bytes between header and first
// pair: 0 for plain groups, 1 for a channel, 3 for a call list. The lookup decides how many value
// bytes follow each key.
int readGroup(uint8_t *pkt, unsigned prefix, KlcpEntryLookup lookup)
{
    // The minimum grows with the prefix, so a packet too short to hold its prefix is refused
    // before the prefix is skipped.
    const uint8_t *end = klcpPacketEnd(pkt, KLCP_MIN_PACKET_SIZE + prefix);
    if (!end)
        return KLCP_ERR_MALFORMED;
    return klcpKeyValGetSettingsWith(pkt + KLCP_HEADER_SIZE + prefix, end, lookup);
}

} // namespace

// Has to come before any other call on the writer, as it sets every field. The running length
// starts at KLCP_HEADER_SIZE, which already covers the subtype byte: the body begins directly
// behind it.
void klcpPairWriterBegin(KlcpPairWriter *w, uint8_t *pkt, uint8_t subtype)
{
    w->packet = pkt;
    w->pos = putU8(klcpBeginPacket(pkt, TP_SETTINGS), subtype);
    w->runLength = KLCP_HEADER_SIZE;
    w->failed = 0;
}

// Belongs between the start and the first pair, since the parsers expect the prefix right behind
// the header. The same n is added to both lengths, so a prefix cannot cause a mismatch.
void klcpPairWriterPrefix(KlcpPairWriter *w, const uint8_t *bytes, unsigned n)
{
    if (w->failed || !hasRoom(w, n, n)) {
        w->failed = 1;
        return;
    }
    w->pos = putBytes(w->pos, bytes, n);
    w->runLength += n;
}

// Passes on both lengths, the real one through pos and the accounted one, so they can be compared.
// On failure the buffer holds a partial packet that must not be sent.
int klcpPairWriterFinish(KlcpPairWriter *w)
{
    if (w->failed)
        return 0;
    return klcpFinishPacket(w->packet, w->pos, w->runLength);
}

int klcpPutKeyRaw(KlcpPairWriter *w, uint16_t key)
{
    return putStoredRaw(w, key, altSettingsGetEntry(key));
}

// If the schema size of key is not 1, the pair is still appended, but the lengths then differ and
// the packet ends as 0.
int klcpPutKeyU8(KlcpPairWriter *w, uint16_t key)
{
    // settingsChanged is the tool's own pending flag; it travels as set, committed or not.
    return putStoredInteger(w, key, 1, key == KEY_SETTINGS_CHANGED);
}

int klcpPutKeyU16(KlcpPairWriter *w, uint16_t key)
{
    return putStoredInteger(w, key, 2, false);
}

int klcpPutKeyU32(KlcpPairWriter *w, uint16_t key)
{
    return putStoredInteger(w, key, 4, false);
}

int klcpPutKeyLogin16(KlcpPairWriter *w)
{
    return putGprsText16(w, KEY_GPRS_LOGIN);
}

int klcpPutKeyPasswd16(KlcpPairWriter *w)
{
    return putGprsText16(w, KEY_GPRS_PASSWD);
}

// Unlike klcpPutKeyRaw, the width is the caller's, so an n other than the schema size is noticed
// only when the packet is finished.
int klcpPutKeyBytes(KlcpPairWriter *w, uint16_t key, const uint8_t *value, unsigned n)
{
    const SchemaEntry *row = altSettingsGetEntry(key);
    if (!row) {
        w->failed = 1;
        return 0;
    }
    return appendPair(w, key, value, n, row->size);
}

int klcpKeyValPutSettingsFixed(uint8_t *pkt, int put, const char *swVersion, const char *swSpecial,
                               uint8_t newSwAvailable, uint8_t settingsVersion, uint8_t allowEdit)
{
    KlcpPairWriter w;
    klcpPairWriterBegin(&w, pkt, subtypeOf(GET_FIXED, put));
    // Both branches write the same keys in the same order and widths; only the source of the
    // values changes between arguments and store.
    if (put) {
        putU8Value(&w, KEY_ALLOW_EDIT_FIXED, allowEdit);
        klcpPutKeyU8(&w, KEY_SETTINGS_VERSION);
    } else {
        putU8Value(&w, KEY_ALLOW_EDIT_FIXED, 0);
        putU8Value(&w, KEY_SETTINGS_VERSION, settingsVersion);
    }
    klcpPutKeyRaw(&w, KEY_MAC);
    klcpPutKeyRaw(&w, KEY_SERIAL);
    klcpPutKeyRaw(&w, KEY_FIXED_HWTYPE);
    klcpPutKeyU16(&w, KEY_VLKTYPE);
    klcpPutKeyU8(&w, KEY_FIXED_HWREVISION);
    klcpPutKeyU8(&w, KEY_HWMODIFICATION);
    if (put) {
        klcpPutKeyRaw(&w, KEY_SWVERSION);
        klcpPutKeyRaw(&w, KEY_SWSPECIAL);
        klcpPutKeyU8(&w, KEY_NEW_SW_AVAILABLE);
    } else {
        putText(&w, KEY_SWVERSION, swVersion);
        putText(&w, KEY_SWSPECIAL, swSpecial);
        putU8Value(&w, KEY_NEW_SW_AVAILABLE, newSwAvailable);
    }
    return klcpPairWriterFinish(&w);
}

int klcpKeyValPutSettingsSystem(uint8_t *pkt, int put)
{
    KlcpPairWriter w;
    klcpPairWriterBegin(&w, pkt, subtypeOf(GET_SYSTEM, put));
    klcpPutKeyRaw(&w, 1001);
    klcpPutKeyU16(&w, 1002);
    klcpPutKeyRaw(&w, 1003);
    klcpPutKeyRaw(&w, 1004);
    for (uint16_t key = 1005; key <= 1009; ++key)
        klcpPutKeyU8(&w, key);
    klcpPutKeyRaw(&w, 1010);
    klcpPutKeyRaw(&w, 1011);
    klcpPutKeyRaw(&w, 1012);
    for (uint16_t key = 1013; key <= 1015; ++key)
        klcpPutKeyU16(&w, key);
    for (uint16_t key = 1016; key <= 1026; ++key)
        klcpPutKeyU8(&w, key);
    // Keys 1027 to 1030 enter the tables with version 4. Sent under an older table, their lookup
    // would fail and take the whole packet with it.
    if (schemaTypeAbove(3)) {
        klcpPutKeyU8(&w, 1027);
        klcpPutKeyU16(&w, 1028);
        klcpPutKeyRaw(&w, 1029);
        klcpPutKeyRaw(&w, 1030);
    }
    return klcpPairWriterFinish(&w);
}

// All 15 keys are integers present in every table version, so no version test is needed. Each
// width must equal the size in the schema row.
int klcpKeyValPutSettingsEthernet(uint8_t *pkt, int put)
{
    KlcpPairWriter w;
    klcpPairWriterBegin(&w, pkt, subtypeOf(GET_ETHERNET, put));
    for (uint16_t key = 2001; key <= 2005; ++key)
        klcpPutKeyU8(&w, key);
    for (uint16_t key = 2006; key <= 2009; ++key)
        klcpPutKeyU32(&w, key);
    klcpPutKeyU16(&w, 2010);
    klcpPutKeyU16(&w, 2011);
    klcpPutKeyU32(&w, 2012);
    klcpPutKeyU16(&w, 2013);
    klcpPutKeyU32(&w, 2014);
    klcpPutKeyU16(&w, 2015);
    return klcpPairWriterFinish(&w);
}

int klcpKeyValPutSettingsServer(uint8_t *pkt, int put)
{
    KlcpPairWriter w;
    klcpPairWriterBegin(&w, pkt, subtypeOf(GET_SERVER, put));
    klcpPutKeyRaw(&w, 3001);
    klcpPutKeyRaw(&w, 3003);
    klcpPutKeyU32(&w, 3004);
    // 3002 follows 3004 here, out of numeric order; each pair names its own key.
    klcpPutKeyU16(&w, 3002);
    klcpPutKeyRaw(&w, 3005);
    klcpPutKeyU16(&w, 3006);
    // 3007 has a row only from version 3 on.
    if (schemaTypeAbove(2))
        klcpPutKeyU8(&w, 3007);
    return klcpPairWriterFinish(&w);
}

int klcpKeyValPutSettingsIoChannel(uint8_t *pkt, uint8_t *channel, int put)
{
    if (!channel)
        return 0;
    // The request byte is fetched before the writer starts to overwrite the same buffer. In the
    // PUT form the value 255 is not replaced and fails the range test below.
    if (!put && *channel == KLCP_CHANNEL_FROM_BUFFER)
        *channel = pkt[KLCP_HEADER_SIZE];
    const uint8_t ch = *channel;
    if (ch >= KLCP_IO_CHANNELS)
        return 0;

    KlcpPairWriter w;
    klcpPairWriterBegin(&w, pkt, subtypeOf(GET_IO_CHANNEL, put));
    klcpPairWriterPrefix(&w, &ch, 1);
    // Channels lie 100 keys apart: channel 3 has base 5300, so its text at offset 6 is key 5306.
    const uint16_t base = static_cast<uint16_t>(5000u + 100u * ch);
    for (uint16_t n = 1; n <= 5; ++n)
        klcpPutKeyU8(&w, base + n);
    klcpPutKeyRaw(&w, base + 6);
    for (uint16_t n = 7; n <= 12; ++n)
        klcpPutKeyU8(&w, base + n);
    // The signed 4-byte rows go through the unsigned writer, which keeps the bit pattern: -1
    // travels as FF FF FF FF.
    klcpPutKeyU32(&w, base + 13);
    klcpPutKeyRaw(&w, base + 14);
    klcpPutKeyU32(&w, base + 15);
    klcpPutKeyU32(&w, base + 16);
    klcpPutKeyRaw(&w, base + 17);
    klcpPutKeyU32(&w, base + 18);
    klcpPutKeyU32(&w, base + 19);
    klcpPutKeyRaw(&w, base + 20);
    klcpPutKeyU32(&w, base + 21);
    klcpPutKeyU32(&w, base + 22);
    for (uint16_t n = 23; n <= 26; ++n)
        klcpPutKeyU16(&w, base + n);
    for (uint16_t n = 27; n <= 29; ++n)
        klcpPutKeyU8(&w, base + n);
    // The packet ends at offset 33. The calibration rows at offsets 34 to 37 exist in the schema
    // but are not part of this message.
    for (uint16_t n = 30; n <= 33; ++n)
        klcpPutKeyU16(&w, base + n);
    return klcpPairWriterFinish(&w);
}

namespace {

// Builds both GPRS forms, which differ only in the size of 8004 and 8005: 25 bytes each in the
// version 5 table, 16 in the short form.
int putGprs(uint8_t *pkt, int put, bool shortLogin)
{
    KlcpPairWriter w;
    klcpPairWriterBegin(&w, pkt, subtypeOf(GET_GPRS, put));
    klcpPutKeyU8(&w, 8001);
    klcpPutKeyU8(&w, 8002);
    klcpPutKeyRaw(&w, 8003);
    if (shortLogin) {
        klcpPutKeyLogin16(&w);
        klcpPutKeyPasswd16(&w);
    } else {
        klcpPutKeyRaw(&w, KEY_GPRS_LOGIN);
        klcpPutKeyRaw(&w, KEY_GPRS_PASSWD);
    }
    klcpPutKeyU16(&w, 8006);
    klcpPutKeyRaw(&w, 8007);
    klcpPutKeyU16(&w, 8008);
    return klcpPairWriterFinish(&w);
}

} // namespace

int klcpKeyValPutSettingsGprs(uint8_t *pkt, int put)
{
    return putGprs(pkt, put, false);
}

int klcpKeyValPutSettingsGprsV4(uint8_t *pkt, int put)
{
    return putGprs(pkt, put, true);
}

int klcpKeyValPutSettingsGsm(uint8_t *pkt, int put)
{
    KlcpPairWriter w;
    klcpPairWriterBegin(&w, pkt, subtypeOf(GET_GSM, put));
    for (uint16_t key = 9001; key <= 9003; ++key)
        klcpPutKeyU8(&w, key);
    for (uint16_t key = 9004; key <= 9006; ++key)
        klcpPutKeyRaw(&w, key);
    // 9007 has a row only from version 4 on.
    if (schemaTypeAbove(3))
        klcpPutKeyU32(&w, 9007);
    return klcpPairWriterFinish(&w);
}

int klcpKeyValPutSettingsCallList(uint8_t *pkt, uint8_t list, uint8_t first, uint8_t last, int put)
{
    // Checked before the buffer is touched, so a refused call leaves it as it was.
    if (list >= KLCP_CALLLIST_COUNT || first > last || last >= KLCP_CALLLIST_ITEMS)
        return 0;
    KlcpPairWriter w;
    klcpPairWriterBegin(&w, pkt, subtypeOf(GET_CALLLISTS, put));
    const uint8_t prefix[3] = {list, first, last};
    klcpPairWriterPrefix(&w, prefix, 3);
    const uint16_t base = static_cast<uint16_t>(4000u + 100u * list);
    for (unsigned item = first; item <= last; ++item) {
        // Each item takes three consecutive keys. Item 2 of list 1 has base 4100 and yields 4107,
        // 4108 and 4109. From version 2 on an item needs 34 + 42 + 3 = 79 bytes, so four items
        // with header, prefix and checksum make 328.
        klcpPutKeyRaw(&w, static_cast<uint16_t>(base + 1 + 3 * item));
        klcpPutKeyRaw(&w, static_cast<uint16_t>(base + 2 + 3 * item));
        klcpPutKeyU8(&w, static_cast<uint16_t>(base + 3 + 3 * item));
    }
    return klcpPairWriterFinish(&w);
}

// Joins two key ranges in one packet: 6001 to 6008, and the 11 two-key entries from 7001 to 7022.
int klcpKeyValPutSettingsSysInputs(uint8_t *pkt, int put)
{
    KlcpPairWriter w;
    klcpPairWriterBegin(&w, pkt, subtypeOf(GET_SYS_INPUTS, put));
    for (uint16_t key = 6001; key <= 6007; ++key)
        klcpPutKeyU8(&w, key);
    klcpPutKeyRaw(&w, 6008);
    for (uint16_t key = 7001; key <= 7022; ++key)
        klcpPutKeyU8(&w, key);
    return klcpPairWriterFinish(&w);
}

int klcpKeyValPutSettingsModem(uint8_t *pkt, int put)
{
    KlcpPairWriter w;
    klcpPairWriterBegin(&w, pkt, subtypeOf(GET_MODEM, put));
    for (uint16_t key = 10001; key <= 10014; ++key)
        klcpPutKeyU8(&w, key);
    klcpPutKeyU32(&w, 10015);
    klcpPutKeyU16(&w, 10016);
    klcpPutKeyU16(&w, 10017);
    klcpPutKeyU32(&w, 10018);
    klcpPutKeyU16(&w, 10019);
    klcpPutKeyU16(&w, 10020);
    klcpPutKeyU32(&w, 10021);
    klcpPutKeyU32(&w, 10022);
    klcpPutKeyRaw(&w, 10023);
    // 10024 has a row only from version 4 on.
    if (schemaTypeAbove(3))
        klcpPutKeyRaw(&w, 10024);
    return klcpPairWriterFinish(&w);
}

int klcpKeyValGetSettingsSystem(uint8_t *pkt)
{
    return readGroup(pkt, 0, altSettingsGetEntry);
}

int klcpKeyValGetSettingsEthernet(uint8_t *pkt)
{
    return readGroup(pkt, 0, altSettingsGetEntry);
}

int klcpKeyValGetSettingsServer(uint8_t *pkt)
{
    return readGroup(pkt, 0, altSettingsGetEntry);
}

int klcpKeyValGetSettingsSysInputs(uint8_t *pkt)
{
    return readGroup(pkt, 0, altSettingsGetEntry);
}

int klcpKeyValGetSettingsGprs(uint8_t *pkt)
{
    return readGroup(pkt, 0, altSettingsGetEntry);
}

int klcpKeyValGetSettingsGsm(uint8_t *pkt)
{
    return readGroup(pkt, 0, altSettingsGetEntry);
}

int klcpKeyValGetSettingsModem(uint8_t *pkt)
{
    return readGroup(pkt, 0, altSettingsGetEntry);
}

int klcpKeyValGetSettingsCallList(uint8_t *pkt)
{
    // The prefix need not be read to store the values, since the keys themselves already contain
    // list and item.
    return readGroup(pkt, 3, altSettingsGetEntry);
}

int klcpKeyValGetSettingsIoChannel(uint8_t *pkt, uint8_t *channel)
{
    // Tested here as well as in readGroup because the channel byte is read in between; a malformed
    // packet leaves *channel unchanged.
    if (!klcpPacketEnd(pkt, KLCP_MIN_PACKET_SIZE + 1))
        return KLCP_ERR_MALFORMED;
    if (channel)
        *channel = pkt[KLCP_HEADER_SIZE];
    return readGroup(pkt, 1, altSettingsGetEntry);
}

int klcpKeyValGetSettingsGprsV4(uint8_t *pkt)
{
    // The short lookup is essential for finding the pairs: with a 25-byte row for 8004, a 16-byte
    // login would swallow the start of the next pair.
    return readGroup(pkt, 0, altSettingsGetGprsEntry);
}

void klcpKeyValGetSettingsFixed(const uint8_t *pkt, int writeAllow)
{
    const uint8_t *end = klcpPacketEnd(pkt, KLCP_MIN_PACKET_SIZE);
    if (!end)
        return;
    // The end still includes the checksum byte, which must not be read as part of a pair.
    const uint8_t *bodyEnd = end - 1;
    const uint8_t *p = pkt + KLCP_HEADER_SIZE;
    while (bodyEnd - p >= 2) {
        const uint8_t *pair = p;
        uint16_t key = 0;
        p = getU16Be(p, &key);
        const SchemaEntry *row = altSettingsGetEntry(key);
        // Pairs ahead of this point have already been handled, so a bad tail does not undo earlier
        // writes, unlike in the other group parsers.
        if (!row || bodyEnd - p < row->size)
            return; // the rest of the body cannot be delimited
        // Printed before the pair is evaluated, so a 65001 pair that switches writing on still
        // shows the previous wa value.
        printf(">>> %s: key=%d nm=%.*s sz=%d dataptr=%p wa=%d\n", "klcpKeyValGetSettingsFixed", row->key,
               SCHEMA_NAME_SIZE, row->name, row->size, static_cast<const void *>(pair), writeAllow);

        if (klcpIsIntegerRow(row)) {
            uint8_t host[4];
            const uint32_t value = klcpGetIntegerValue(p, row, host);
            // A unit that reports its fixed settings editable has them stored.
            if (key == KEY_ALLOW_EDIT_FIXED && value != 0)
                writeAllow = 1;
            // Tested after the 65001 check so that this pair is stored too. The builder puts 65001
            // first, which lets it cover all the pairs that follow.
            if (writeAllow)
                setKeyValue(key, host, row->size);
        } else {
            if (key == KEY_SERIAL)
                printf("serial: \"%.*s\"\n", static_cast<int>(strnlen(reinterpret_cast<const char *>(p), row->size)),
                       reinterpret_cast<const char *>(p));
            if (writeAllow) {
                // setKeyValue ends texts with a NUL in its buffer; the packet stays as received.
                uint8_t value[KLCP_MAX_PACKET_SIZE];
                memcpy(value, p, row->size);
                setKeyValue(key, value, row->size);
            }
        }
        // Advances by the schema size whether or not the value was stored, to stay aligned with
        // the next key.
        p += row->size;
    }
}
