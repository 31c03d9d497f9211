// Schema tables and lookups: the 32-byte SchemaEntry row, the active
// settings table, the status table rtsetKeyTable, the two constant GPRS rows, the
// schema type and the bisection lookups by key. Plain module shared with the unit
// firmware: no Qt, module-level state, GUI thread only.
#ifndef TARN_STORE_DBSCHEMA_H
#define TARN_STORE_DBSCHEMA_H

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

// Row counts.
#define DBS_SETTINGS_INDEX_ROWS 533u   // room of the settings index
#define DBS_DEFAULT_SCHEMA_ROWS 533u   // defaultSettingsSchema (= version 5)
#define DBS_RTSET_TABLE_ROWS 134u      // rtsetKeyTable
#define DBS_ROW_NOT_FOUND 0xFFFFu      // "not found" of the row lookups (-1 as uint16_t)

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

// The built-in settings table, 533 rows, identical to the version-5 table of the schema
// library (built from the same source, schemas/tables/).
extern const SchemaEntry (&defaultSettingsSchema)[DBS_DEFAULT_SCHEMA_ROWS];
// The status table, 134 rows.
extern const SchemaEntry (&rtsetKeyTable)[DBS_RTSET_TABLE_ROWS];
// The two constant rows 8004 login and 8005 passwd (STR_28, size 16): their form before
// settings version 5.
extern const SchemaEntry altSettingsGprsEntries[2];

// Row number of key in table (n rows) by bisection, or DBS_ROW_NOT_FOUND.
// Marker rows and the last row are never a result. The probe limit is fixed by the first
// search of the run (floor(log2(n)) + 4). A null table gives DBS_ROW_NOT_FOUND.
uint16_t altSettingsGetIndexInTable(uint16_t key, const SchemaEntry *table, uint16_t n);
// Row number of key in the active settings table, or DBS_ROW_NOT_FOUND.
uint16_t altSettingsGetIndex(uint16_t key);
// The key's row of the active settings table, or NULL when the table has no such key.
const SchemaEntry *altSettingsGetEntry(uint16_t key);
// 8004 and 8005: the constant login/passwd GPRS rows (size 16); other keys as altSettingsGetEntry.
const SchemaEntry *altSettingsGetGprsEntry(uint16_t key);
// Row number of key in rtsetKeyTable, or DBS_ROW_NOT_FOUND.
uint16_t rtsetGetIndexInTable(uint16_t key);
// The key's row of rtsetKeyTable, or NULL.
const SchemaEntry *rtsetGetEntry(uint16_t key);

// Installs a settings table; the table stays owned by its provider and must stay valid
// while installed. A null table installs defaultSettingsSchema with 533 rows, whatever the
// count. Returns 0 when installed. A table of more than DBS_SETTINGS_INDEX_ROWS rows is
// refused (error line under the print mask's error bit, active table unchanged) with -1.
// Every successful install clears the settings index through dbsClearSettingsIndex().
int altSettingsSetSchemaTable(const SchemaEntry *table, uint16_t count);
// The active settings table and its row count.
const SchemaEntry *altSettingsGetSchemaTable(void);
uint16_t altSettingsGetSchemaCount(void);
// 134.
uint16_t rtsetGetTableSize(void);

// The schema type: the settings version of the connected unit (low 8 bits kept); 0 at start.
uint8_t altSettingsSetSchemaType(int version);
uint8_t altSettingsGetSchemaType(void);

// 4000, 4100, 4200 for lists 0 to 2; 4000 for any other list.
uint16_t callListBaseKey(int list);
// 5000 + 100*channel for 0 to 7; 5000 for any other channel.
uint16_t ioChannelBaseKey(int channel);

// Defined by the store's index module: clears the settings index and its valid flag
// (ClearIndex of area 15).
void dbsClearSettingsIndex(void);

// Tests only: restores the start state (built-in table with 533 rows, schema type 0,
// probe limit not yet fixed).
void altSettingsResetForTest(void);

#endif
