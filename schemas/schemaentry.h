// One row of a settings or status schema table: the 32-byte SchemaEntry, its value types
// and attribute bytes. The layout is binding: the schema library hands out tables of
// these rows and the unit firmware reads the same ones. Plain C-style header, no Qt.
#ifndef TARN_SCHEMAS_SCHEMAENTRY_H
#define TARN_SCHEMAS_SCHEMAENTRY_H

#include <stddef.h>
#include <stdint.h>

// Value types. The same codes stand in the schema tables.
enum DbsValueType {
    GARBAGE = 0,
    SINT = 1,
    UINT = 2,
    STR_12 = 3,
    STR_28 = 4,
    STR_60 = 5,
    STR_124 = 6,
    STR_252 = 7,
    STR_508 = 8,
    STR_1020 = 9,
    FREE = 15,
    BIN_12 = 23,
    BIN_28 = 24,
    BIN_60 = 25,
    BIN_124 = 26,
    BIN_252 = 27,
    BIN_508 = 28,
    BIN_1020 = 29
};

// Attribute byte of a row.
#define SCHEMA_ATTR_ORDINARY 0u
#define SCHEMA_ATTR_FIXED 1u         // the FIXED group, 65000 to 65012
#define SCHEMA_ATTR_TERMINATOR 255u  // 65013 and 65535 (settings), 8000 and 65535 (status)

#define SCHEMA_NAME_SIZE 24

// One row of a schema table; the layout is binding (shared with the schema library).
struct SchemaEntry {
    uint16_t key;                  // 0: key, little-endian
    uint8_t type;                  // 2: DbsValueType
    uint8_t reserved0;             // 3: always 0
    uint16_t size;                 // 4: size in bytes, little-endian
    char name[SCHEMA_NAME_SIZE];   // 6: NUL-padded; a 24-character name is ended by attr (0)
    uint8_t attr;                  // 30: SCHEMA_ATTR_*
    uint8_t reserved1;             // 31: always 0
};

#ifdef __cplusplus
static_assert(sizeof(SchemaEntry) == 32, "SchemaEntry is 32 bytes");
static_assert(offsetof(SchemaEntry, key) == 0, "SchemaEntry.key at 0");
static_assert(offsetof(SchemaEntry, type) == 2, "SchemaEntry.type at 2");
static_assert(offsetof(SchemaEntry, reserved0) == 3, "SchemaEntry byte 3");
static_assert(offsetof(SchemaEntry, size) == 4, "SchemaEntry.size at 4");
static_assert(offsetof(SchemaEntry, name) == 6, "SchemaEntry.name at 6");
static_assert(offsetof(SchemaEntry, attr) == 30, "SchemaEntry.attr at 30");
static_assert(offsetof(SchemaEntry, reserved1) == 31, "SchemaEntry byte 31");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the row layout is little-endian");
#endif

// Settings key groups (markers).
#define KEY_GRP_SYSTEM 1000u
#define KEY_GRP_SYSTEM_END 1031u
#define KEY_GRP_ETHERNET 2000u
#define KEY_GRP_ETHERNET_END 2016u
#define KEY_GRP_SERVER 3000u
#define KEY_GRP_SERVER_END 3008u
#define KEY_GRP_CALLLISTS 4000u        // list l: 4000 + 100*l, closing marker +99
#define KEY_GRP_IO_CHANNEL 5000u       // channel c: 5000 + 100*c, closing marker +99
#define KEY_GRP_SYS_INPUTS 6000u       // no closing marker
#define KEY_GRP_SYS_ERRORS 7000u
#define KEY_GRP_SYS_ERRORS_END 7099u
#define KEY_GRP_GPRS 8000u
#define KEY_GRP_GPRS_END 8009u
#define KEY_GRP_GSM 9000u
#define KEY_GRP_GSM_END 9008u
#define KEY_GRP_MODEM 10000u
#define KEY_GRP_MODEM_END 10025u
#define KEY_GRP_FIXED 65000u
#define KEY_GRP_FIXED_END 65012u
#define KEY_TERMINATOR 65013u
#define KEY_TERMINATOR_LAST 65535u

// Status key groups (rtsetKeyTable).
#define RTSET_GRP_IOCHANNEL 1000u      // channel c: 1000 + 100*c, closing marker +99
#define RTSET_GRP_SYSERRORS 3000u
#define RTSET_GRP_COUNTERS_POWER 4000u
#define RTSET_GRP_COUNTERS_RESET 5000u
#define RTSET_GRP_GSMINFO 6000u
#define RTSET_GRP_COUNTERS_UPTIME 7000u
#define RTSET_KEY_TERMINATOR 8000u

#endif
