/*
 * Reads a key/value body in two passes over the same bytes. The first checks that all keys are
 * known and all values fit; only then does the second write them, so a malformed body changes
 * nothing in the store. The public readers differ only in the row lookup and the write function
 * they pass in. Nothing is undone when a single write fails in the second pass.
 */
#include "protocol/klcpkeyval.h"

#include "protocol/klcpbytes.h"
#include "protocol/klcppacket.h"
#include "store/dbsprint.h"
#include "store/keyaccess.h"

#include <string.h>

namespace {

typedef int (*KeyWriter)(uint16_t key, void *data, uint16_t size);

// Walks the body without writing: every key must have a row and every value must end
// before the checksum byte.
int checkBody(const uint8_t *p, const uint8_t *e, KlcpEntryLookup lookup, const char *who)
{
    // The last byte before e is the checksum, so the data ends one byte earlier.
    const uint8_t *end = e - 1;
    while (p < end) {
        if (end - p < 2) {
            DBS_ERROR("%s: key cut off at the end of the body\r\n", who);
            return KLCP_ERR_MALFORMED;
        }
        uint16_t key;
        p = getU16Be(p, &key);
        const SchemaEntry *entry = lookup(key);
        if (!entry) {
            DBS_ERROR("%s: key=%u not in the installed table, body refused\r\n", who, key);
            return KLCP_ERR_UNKNOWN_KEY;
        }
        // With 5 bytes of data the key takes 2 and leaves 3, so a 4-byte value is refused here.
        if (end - p < entry->size) {
            DBS_ERROR("%s: value of key=%u runs past the body\r\n", who, key);
            return KLCP_ERR_MALFORMED;
        }
        p += entry->size;
    }
    return 0;
}

int readBody(uint8_t *p, const uint8_t *e, KlcpEntryLookup lookup, KeyWriter write,
             const char *who)
{
    // A body of the checksum byte alone passes this test and ends as the empty body below.
    if (!p || !e || e - p < 1) {
        DBS_ERROR("%s: no body\r\n", who);
        return KLCP_ERR_MALFORMED;
    }
    const int check = checkBody(p, e, lookup, who);
    if (check < 0)
        return check;

    // A failed write does not stop the walk, but it is what the caller hears of, even when
    // later pairs were written.
    int pairs = 0;
    int lastFailure = 0;
    const uint8_t *end = e - 1;
    while (p < end) {
        uint16_t key;
        p = const_cast<uint8_t *>(getU16Be(p, &key));
        // Not tested for null, because the first pass found a row for this key. The lookup must
        // therefore give the same answer both times.
        const SchemaEntry *entry = lookup(key);
        int result;
        if (klcpIsIntegerRow(entry)) {
            // Integers are converted in a separate buffer, so the packet keeps its big-endian
            // bytes.
            uint8_t host[4];
            klcpGetIntegerValue(p, entry, host);
            result = write(key, host, entry->size);
        } else {
            // Texts and bytes are handed over where they lie in the packet, which is why p is not
            // const.
            result = write(key, p, entry->size);
        }
        if (result < 0)
            lastFailure = result;
        ++pairs;
        p += entry->size;
    }
    if (pairs == 0)
        return -1; // empty body
    return lastFailure;
}

} // namespace

// The comparison relies on the integer types standing first in the type enumeration, up to UINT.
// An integer row of another size is treated as raw bytes.
int klcpIsIntegerRow(const SchemaEntry *entry)
{
    return entry && entry->type <= UINT &&
           (entry->size == 1 || entry->size == 2 || entry->size == 4);
}

// Any size other than 1 or 2 is read as 4 bytes, so the row must have passed klcpIsIntegerRow. The
// returned value is not sign-extended: a one-byte -1 comes back as 255.
uint32_t klcpGetIntegerValue(const uint8_t *p, const SchemaEntry *entry, uint8_t *host)
{
    if (entry->size == 1) {
        uint8_t v;
        getU8(p, &v);
        host[0] = v;
        return v;
    }
    if (entry->size == 2) {
        uint16_t v;
        getU16Be(p, &v);
        memcpy(host, &v, 2);
        return v;
    }
    uint32_t v;
    getU32Be(p, &v);
    memcpy(host, &v, 4);
    return v;
}

int klcpKeyValGetSettings(uint8_t *p, const uint8_t *e)
{
    return readBody(p, e, altSettingsGetEntry, setKeyValue, "klcpKeyValGetSettings");
}

int klcpKeyValGetSettingsWith(uint8_t *p, const uint8_t *e, KlcpEntryLookup lookup)
{
    // The lookup decides only which keys are accepted and how long their values are; the writes go
    // through setKeyValue either way.
    return readBody(p, e, lookup ? lookup : altSettingsGetEntry, setKeyValue,
                    "klcpKeyValGetSettings");
}

int klcpKeyValGetStatus(uint8_t *p, const uint8_t *e)
{
    // Lookup and writer must belong to the same area, as the sizes from one are passed to the
    // other.
    return readBody(p, e, rtsetGetEntry, rtsetSetKeyValue, "klcpKeyValGetStatus");
}
