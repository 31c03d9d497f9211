// Readers of a key/value packet body: pairs of a big-endian 16-bit key and its value
// (integers big-endian with the schema size, texts and bytes raw with the schema size),
// from the body start up to the checksum byte, written straight into the store.
#ifndef TARN_PROTOCOL_KLCPKEYVAL_H
#define TARN_PROTOCOL_KLCPKEYVAL_H

#include "store/dbschema.h"

#include <stdint.h>

// Row lookup used for the keys of a body (altSettingsGetEntry and kin).
typedef const SchemaEntry *(*KlcpEntryLookup)(uint16_t key);

// 1 for a row whose value travels as a big-endian integer (SINT or UINT of 1, 2 or 4 bytes).
int klcpIsIntegerRow(const SchemaEntry *entry);
// Reads the big-endian integer value of such a row at p into host (the row's size of bytes,
// host order, as the store's key access takes it) and returns it widened to 32 bits.
uint32_t klcpGetIntegerValue(const uint8_t *p, const SchemaEntry *entry, uint8_t *host);

// Writes the pairs from p up to e - 1 (e = packet start + L, so the checksum byte is never
// read as data) into the settings area under the installed table. The whole body is
// checked first: a key the table does not hold (KLCP_ERR_UNKNOWN_KEY) or a key or value
// running past the body (KLCP_ERR_MALFORMED) is reported and nothing is written. Otherwise
// every pair is written; the result is the last negative write result of any pair, else
// 0; an empty body gives -1. Text values are NUL-ended in place in the packet buffer by the store.
int klcpKeyValGetSettings(uint8_t *p, const uint8_t *e);
// The same with another row lookup (the GPRS rows of older settings versions).
int klcpKeyValGetSettingsWith(uint8_t *p, const uint8_t *e, KlcpEntryLookup lookup);
// The same for the status area (rtsetKeyTable).
int klcpKeyValGetStatus(uint8_t *p, const uint8_t *e);

#endif
