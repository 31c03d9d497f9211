// Settings messages: the TP_SETTINGS packets that carry one settings group each, as
// key/value pairs read from the settings store (builders) or written into it (parsers).
// A pair is the key (16-bit big-endian) and its value: integers big-endian with the
// writer's width, texts and bytes raw with exactly the schema size (texts NUL-padded).
// The GET form of a builder carries the same pairs as its PUT form; only the subtype
// differs. Keys that depend on the unit's settings version follow the schema type
// (altSettingsGetSchemaType). Plain module shared with the unit firmware.
#ifndef TARN_PROTOCOL_SETTINGSMESSAGES_H
#define TARN_PROTOCOL_SETTINGSMESSAGES_H

#include <stdint.h>

// Fixed (production) keys.
#define KEY_ALLOW_EDIT_FIXED 65001u
#define KEY_SETTINGS_VERSION 65002u
#define KEY_MAC 65003u
#define KEY_SERIAL 65004u
#define KEY_FIXED_HWTYPE 65005u
#define KEY_VLKTYPE 65006u
#define KEY_FIXED_HWREVISION 65007u
#define KEY_HWMODIFICATION 65008u
#define KEY_SWVERSION 65009u
#define KEY_SWSPECIAL 65010u
#define KEY_NEW_SW_AVAILABLE 65011u

#define KEY_GPRS_LOGIN 8004u
#define KEY_GPRS_PASSWD 8005u
#define KEY_SETTINGS_CHANGED 1009u

// Most items of a call list and channels of a unit; a call-list packet must stay within
// the packet limit, so the states send each list as items 0 to 3 and 4 to 7.
#define KLCP_CALLLIST_COUNT 3u
#define KLCP_CALLLIST_ITEMS 8u
#define KLCP_IO_CHANNELS 8u
// GET_IO_CHANNEL with this channel takes the channel from byte 8 of the buffer (the
// unit's side, answering in the request's buffer).
#define KLCP_CHANNEL_FROM_BUFFER 255u

// Running state of the pairs of one packet. Each field writer appends one pair and adds
// 2 plus the key's schema size to runLength, so that a width differing from the schema
// size shows as a length mismatch when the packet is finished. A pair that would carry
// the packet past KLCP_MAX_PACKET_SIZE, or a key the table does not hold, is not written
// and marks the writer failed.
struct KlcpPairWriter {
    uint8_t *packet;
    uint8_t *pos;
    unsigned runLength;
    int failed;
};

// Starts a TP_SETTINGS packet of the given subtype in pkt (at least KLCP_MAX_PACKET_SIZE
// bytes).
void klcpPairWriterBegin(struct KlcpPairWriter *w, uint8_t *pkt, uint8_t subtype);
// Appends bytes that belong to no pair (the call-list and channel prefixes).
void klcpPairWriterPrefix(struct KlcpPairWriter *w, const uint8_t *bytes, unsigned n);
// Finishes the packet: L, or 0 when a writer failed or the lengths disagree.
int klcpPairWriterFinish(struct KlcpPairWriter *w);

// Field writers, values from the store. Each returns 1 when the pair was appended, else 0.
// Raw: the schema-size bytes of getKeyValue (texts NUL-terminated and zero-padded).
int klcpPutKeyRaw(struct KlcpPairWriter *w, uint16_t key);
// Integers: 1, 2 or 4 bytes big-endian from getKeyValue; key 1009 from getNewKeyValue.
int klcpPutKeyU8(struct KlcpPairWriter *w, uint16_t key);
int klcpPutKeyU16(struct KlcpPairWriter *w, uint16_t key);
int klcpPutKeyU32(struct KlcpPairWriter *w, uint16_t key);
// 8004 and 8005 in their 16-byte form of settings versions 1 to 4.
int klcpPutKeyLogin16(struct KlcpPairWriter *w);
int klcpPutKeyPasswd16(struct KlcpPairWriter *w);
// Given value bytes instead of the stored ones, n bytes of the schema size accounted.
int klcpPutKeyBytes(struct KlcpPairWriter *w, uint16_t key, const uint8_t *value, unsigned n);

// Builders: put 0 builds the GET form, anything else the PUT form. Result L, or 0 when
// there is nothing to send (a prefix out of range, a width differing from the schema
// size, a key the installed table lacks, a packet beyond KLCP_MAX_PACKET_SIZE).
//
// FIXED: 65001 to 65011. The GET form carries 65001 = 0, the given settings version,
// software version and special texts (cut to their schema sizes) and new-software
// value; the PUT form carries allowEdit for 65001 and the stored values for the rest.
int klcpKeyValPutSettingsFixed(uint8_t *pkt, int put, const char *swVersion, const char *swSpecial,
                               uint8_t newSwAvailable, uint8_t settingsVersion, uint8_t allowEdit);
int klcpKeyValPutSettingsSystem(uint8_t *pkt, int put);
int klcpKeyValPutSettingsEthernet(uint8_t *pkt, int put);
int klcpKeyValPutSettingsServer(uint8_t *pkt, int put);
// channel: 0 to 7, or KLCP_CHANNEL_FROM_BUFFER in the GET form (then set to byte 8).
int klcpKeyValPutSettingsIoChannel(uint8_t *pkt, uint8_t *channel, int put);
// Settings version 5, and versions 1 to 4 (login and password in their 16-byte form).
int klcpKeyValPutSettingsGprs(uint8_t *pkt, int put);
int klcpKeyValPutSettingsGprsV4(uint8_t *pkt, int put);
int klcpKeyValPutSettingsGsm(uint8_t *pkt, int put);
// Items first to last of list (0 to 2); requires first <= last <= 7.
int klcpKeyValPutSettingsCallList(uint8_t *pkt, uint8_t list, uint8_t first, uint8_t last, int put);
int klcpKeyValPutSettingsSysInputs(uint8_t *pkt, int put);
int klcpKeyValPutSettingsModem(uint8_t *pkt, int put);

// Parsers of a received, validated packet: write every pair into the settings store
// (klcpKeyValGetSettings). Result 0, or the last negative write result; -1 for an empty
// body. A packet whose length field is out of range, whose pairs run past its end or that
// holds a key the installed table lacks is refused as a whole (KLCP_ERR_MALFORMED,
// KLCP_ERR_UNKNOWN_KEY) and nothing is written.
int klcpKeyValGetSettingsSystem(uint8_t *pkt);
int klcpKeyValGetSettingsEthernet(uint8_t *pkt);
int klcpKeyValGetSettingsServer(uint8_t *pkt);
int klcpKeyValGetSettingsSysInputs(uint8_t *pkt);
int klcpKeyValGetSettingsGprs(uint8_t *pkt);
int klcpKeyValGetSettingsGsm(uint8_t *pkt);
int klcpKeyValGetSettingsModem(uint8_t *pkt);
// Skips the three prefix bytes.
int klcpKeyValGetSettingsCallList(uint8_t *pkt);
// Stores the channel byte (byte 8) in *channel and reads the pairs from byte 9.
int klcpKeyValGetSettingsIoChannel(uint8_t *pkt, uint8_t *channel);
// 8004 and 8005 in their 16-byte form of settings versions 1 to 4.
int klcpKeyValGetSettingsGprsV4(uint8_t *pkt);

// Fixed settings reply. Values are written only while writing is allowed: from the start
// when writeAllow is set, else from a 65001 pair whose value is not 0 on (that pair and
// every later one). Prints each pair on standard output.
void klcpKeyValGetSettingsFixed(const uint8_t *pkt, int writeAllow);

#endif
