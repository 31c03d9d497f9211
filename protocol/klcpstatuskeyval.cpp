/*
 * Builds and parses all-status packets whose body is a run of pairs, a 16-bit key and its value. A
 * builder opens a Frame with beginStatus, passes its position and running length through the key
 * writers and ends in finish, where the length counted from the status table's row sizes is
 * compared with the bytes written. One group of builders takes its values from the status area
 * through putStoredStatus, the other from records handed in by the caller. The packet parsers
 * share parseStatus, which hands the body to klcpKeyValGetStatus.
 */
#include "protocol/klcpstatuskeyval.h"

#include "protocol/klcpbytes.h"
#include "protocol/klcpkeyval.h"
#include "protocol/klcppacket.h"
#include "store/dbschema.h"
#include "store/dbsprint.h"
#include "store/keyaccess.h"

#include <string.h>

namespace {

// The widest status value (the STR_28 texts).
const unsigned maxStatusValue = 32;

// Offsets of the channel keys from 1000 + 100 * channel, in the order they travel.
const uint16_t channelKeyOrder[] = {1, 2, 4, 5, 3, 6, 7};
const uint16_t gsmInfoKeys[] = {6001, 6002, 6003, 6004, 6005, 6006, 6007};
const uint16_t counterKeys[] = {4002, 4004, 4003, 5001, 5002, 5003, 5004,
                                5005, 5006, 5007, 5008, 5009, 5010, 7001};

uint16_t channelKey(unsigned channel, unsigned offset)
{
    // Channels count from 0: channel 2 with offset 5 gives key 1205.
    return (uint16_t)(1000 + 100 * channel + offset);
}

// Counts 2 key bytes plus the row's value size, not what the caller writes. A key without a row or
// a value of another width therefore makes the two lengths differ: a 2-byte value for a 1-byte row
// writes 4 bytes but counts 3.
void addRowSize(uint16_t key, unsigned *runLength)
{
    const SchemaEntry *entry = rtsetGetEntry(key);
    if (entry)
        *runLength += 2u + entry->size;
}

// Appends key with the value the status area holds, by the writer of the row's size.
uint8_t *putStoredStatus(uint8_t *p, uint16_t key, unsigned *runLength)
{
    const SchemaEntry *entry = rtsetGetEntry(key);
    if (!entry)
        return putU16Be(p, key); // no row: the frame check refuses the packet
    // Integers pass through a variable of the row's width so that they leave big-endian whatever
    // the host's order. The zero it starts with is what travels when the status area has no value.
    if (entry->type <= UINT && entry->size == 1) {
        uint8_t v = 0;
        rtsetGetKeyValue(key, &v, 1);
        return klcpPutStatusKeyU8(p, key, v, runLength);
    }
    if (entry->type <= UINT && entry->size == 2) {
        uint16_t v = 0;
        rtsetGetKeyValue(key, &v, 2);
        return klcpPutStatusKeyU16(p, key, v, runLength);
    }
    if (entry->type <= UINT && entry->size == 4) {
        uint32_t v = 0;
        rtsetGetKeyValue(key, &v, 4);
        return klcpPutStatusKeyU32(p, key, v, runLength);
    }
    uint8_t bytes[maxStatusValue] = {};
    if (entry->size > sizeof bytes)
        return putU16Be(p, key);
    rtsetGetKeyValue(key, bytes, entry->size);
    // A text travels NUL-padded, whatever the record's slot held behind its end.
    if (entry->type >= STR_12 && entry->type <= STR_1020) {
        const size_t n = strnlen((const char *)bytes, entry->size);
        memset(bytes + n, 0, entry->size - n);
    }
    return klcpPutStatusKeyRaw(p, key, bytes, runLength);
}

// Appends a text field of a record, zero-padded or cut to the row's size.
uint8_t *putRecordText(uint8_t *p, uint16_t key, const char *text, unsigned fieldSize,
                       unsigned *runLength)
{
    uint8_t bytes[maxStatusValue] = {};
    // Copies by field size, not up to a NUL, so text must have fieldSize readable bytes and needs
    // no terminator.
    memcpy(bytes, text, fieldSize < sizeof bytes ? fieldSize : sizeof bytes);
    const SchemaEntry *entry = rtsetGetEntry(key);
    if (!entry || entry->size > sizeof bytes)
        return putU16Be(p, key);
    return klcpPutStatusKeyRaw(p, key, bytes, runLength);
}

// A packet under construction: start stays at byte 0, p is the next free byte, and runLength is
// the counted length so far without the checksum. p and runLength must advance together.
struct Frame {
    uint8_t *start;
    uint8_t *p;
    unsigned runLength;
};

Frame beginStatus(uint8_t *buf, uint8_t getKind, int put)
{
    Frame f{buf, nullptr, KLCP_HEADER_SIZE};
    f.p = klcpBeginPacket(buf, TP_ALL_STATUS);
    // Relies on each PUT kind being its GET kind plus 1, as with ALLSTAT_IOCHANNEL_GET 3 and
    // ALLSTAT_IOCHANNEL_PUT 4.
    f.p = putU8(f.p, put ? (uint8_t)(getKind + 1) : getKind);
    return f;
}

uint16_t finish(const Frame &f)
{
    return klcpFinishPacket(f.start, f.p, f.runLength);
}

// Looks at neither type nor kind, so the caller has to pick the fitting parser; who only names it
// in the log. The checksum is not tested here either, so validation comes first.
int parseStatus(uint8_t *pkt, const char *who)
{
    const uint8_t *end = klcpPacketEnd(pkt);
    if (!end) {
        DBS_ERROR("%s: no status packet\r\n", who);
        return KLCP_ERR_MALFORMED;
    }
    const int result = klcpKeyValGetStatus(pkt + KLCP_HEADER_SIZE, end);
    return result == -1 ? 0 : result; // an empty body is no error here
}

} // namespace

// bytes must hold as many bytes as the key's row is wide. Without a row only the key is written
// and *runLength stays as it was, which the frame check then catches.
uint8_t *klcpPutStatusKeyRaw(uint8_t *pos, uint16_t key, const uint8_t *bytes, unsigned *runLength)
{
    const SchemaEntry *entry = rtsetGetEntry(key);
    pos = putU16Be(pos, key);
    if (!entry)
        return pos;
    *runLength += 2u + entry->size;
    return putBytes(pos, bytes, entry->size);
}

uint8_t *klcpPutStatusKeyU8(uint8_t *pos, uint16_t key, uint8_t value, unsigned *runLength)
{
    addRowSize(key, runLength);
    return putU8(putU16Be(pos, key), value);
}

uint8_t *klcpPutStatusKeyU16(uint8_t *pos, uint16_t key, uint16_t value, unsigned *runLength)
{
    addRowSize(key, runLength);
    return putU16Be(putU16Be(pos, key), value);
}

uint8_t *klcpPutStatusKeyU32(uint8_t *pos, uint16_t key, uint32_t value, unsigned *runLength)
{
    addRowSize(key, runLength);
    return putU32Be(putU16Be(pos, key), value);
}

uint16_t klcpKeyValPutStatusIoChannel(uint8_t *buf, int put)
{
    // Each channel has seven pairs. With 2 bytes for offset 4, 4 for offset 5 and 1 for the others
    // they take 25 bytes, so L = 8 + 8 * 25 + 1 = 209.
    Frame f = beginStatus(buf, ALLSTAT_IOCHANNEL_GET, put);
    for (unsigned c = 0; c < KLCP_IO_CHANNELS; ++c)
        for (uint16_t offset : channelKeyOrder)
            f.p = putStoredStatus(f.p, channelKey(c, offset), &f.runLength);
    return finish(f);
}

uint16_t klcpKeyValPutStatusSysErrors(uint8_t *buf, int put)
{
    Frame f = beginStatus(buf, ALLSTAT_SYSERRORS_GET, put);
    f.p = putStoredStatus(f.p, 3181, &f.runLength);
    f.p = putStoredStatus(f.p, 3182, &f.runLength);
    // These are ids 100 to 109, each with an id key and an active key. With 3181 and 3182 for id
    // 90 that makes 22 pairs of 3 bytes, and L = 8 + 66 + 1 = 75.
    for (uint16_t key = 3201; key <= 3220; ++key)
        f.p = putStoredStatus(f.p, key, &f.runLength);
    return finish(f);
}

uint16_t klcpKeyValPutStatusGsmInfo(uint8_t *buf, int put)
{
    Frame f = beginStatus(buf, ALLSTAT_GSMINFO_GET, put);
    for (uint16_t key : gsmInfoKeys)
        f.p = putStoredStatus(f.p, key, &f.runLength);
    return finish(f);
}

uint16_t klcpKeyValPutStatusCounters(uint8_t *buf, int put)
{
    Frame f = beginStatus(buf, ALLSTAT_COUNTERS_GET, put);
    for (uint16_t key : counterKeys)
        f.p = putStoredStatus(f.p, key, &f.runLength);
    return finish(f);
}

int klcpKeyValGetStatusIoChannel(uint8_t *pkt)
{
    return parseStatus(pkt, "klcpKeyValGetStatusIoChannel");
}

int klcpKeyValGetStatusSysErrors(uint8_t *pkt)
{
    return parseStatus(pkt, "klcpKeyValGetStatusSysErrors");
}

int klcpKeyValGetStatusGsmInfo(uint8_t *pkt)
{
    return parseStatus(pkt, "klcpKeyValGetStatusGsmInfo");
}

int klcpKeyValGetStatusCounters(uint8_t *pkt)
{
    return parseStatus(pkt, "klcpKeyValGetStatusCounters");
}

// channels must point to KLCP_IO_CHANNELS elements. The keys follow the index in the array, not
// chNr, which only travels as a value. The calls keep the sequence of channelKeyOrder, so status
// comes after the pulse count.
uint16_t klcpKeyValPutIoChannelRecords(uint8_t *buf, const IoChannelStatus *channels, int put)
{
    if (!channels)
        return 0;
    Frame f = beginStatus(buf, ALLSTAT_IOCHANNEL_GET, put);
    for (unsigned c = 0; c < KLCP_IO_CHANNELS; ++c) {
        const IoChannelStatus &ch = channels[c];
        f.p = klcpPutStatusKeyU8(f.p, channelKey(c, 1), ch.chNr, &f.runLength);
        f.p = klcpPutStatusKeyU8(f.p, channelKey(c, 2), ch.mode, &f.runLength);
        f.p = klcpPutStatusKeyU16(f.p, channelKey(c, 4), ch.value, &f.runLength);
        f.p = klcpPutStatusKeyU32(f.p, channelKey(c, 5), ch.nrPulse, &f.runLength);
        f.p = klcpPutStatusKeyU8(f.p, channelKey(c, 3), ch.status, &f.runLength);
        f.p = klcpPutStatusKeyU8(f.p, channelKey(c, 6), ch.upperStatus, &f.runLength);
        f.p = klcpPutStatusKeyU8(f.p, channelKey(c, 7), ch.lowerStatus, &f.runLength);
    }
    return finish(f);
}

uint16_t klcpKeyValPutSysErrorRecord(uint8_t *buf, const SysErrorStatus *errors, int put)
{
    if (!errors)
        return 0;
    Frame f = beginStatus(buf, ALLSTAT_SYSERRORS_GET, put);
    for (unsigned e = 0; e < KLCP_SYS_ERRORS; ++e) {
        // The key comes from the id in the byte, not from its slot: 0xDA holds id 90 and the
        // active bit, giving key 3181 with value 90 and key 3182 with value 1.
        const uint8_t id = errors->error[e] & SYS_ERROR_ID_MASK;
        const uint8_t active = (errors->error[e] & SYS_ERROR_ACTIVE) ? 1 : 0;
        f.p = klcpPutStatusKeyU8(f.p, (uint16_t)(id * 2 + 3001), id, &f.runLength);
        f.p = klcpPutStatusKeyU8(f.p, (uint16_t)(id * 2 + 3002), active, &f.runLength);
    }
    return finish(f);
}

uint16_t klcpKeyValPutGsmInfoRecord(uint8_t *buf, const GsmInfoStatus *gsm, int put)
{
    if (!gsm)
        return 0;
    Frame f = beginStatus(buf, ALLSTAT_GSMINFO_GET, put);
    f.p = putRecordText(f.p, 6001, gsm->imei, GSM_IMEI_SIZE, &f.runLength);
    f.p = putRecordText(f.p, 6002, gsm->cimi, GSM_CIMI_SIZE, &f.runLength);
    f.p = putRecordText(f.p, 6003, gsm->swversion, GSM_SWVERSION_SIZE, &f.runLength);
    f.p = putRecordText(f.p, 6004, gsm->provider, GSM_PROVIDER_SIZE, &f.runLength);
    f.p = klcpPutStatusKeyU8(f.p, 6005, gsm->antennaLevel, &f.runLength);
    f.p = klcpPutStatusKeyU32(f.p, 6006, gsm->ipAddress, &f.runLength);
    f.p = klcpPutStatusKeyU8(f.p, 6007, gsm->network, &f.runLength);
    return finish(f);
}
