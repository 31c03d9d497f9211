// Schema tables and lookups: the 32-byte SchemaEntry row, the active
// settings table, the status table rtsetKeyTable, the two constant GPRS rows, the
// schema type and the bisection lookups by key. Plain module shared with the unit
// firmware: no Qt, module-level state, GUI thread only.
#ifndef TARN_STORE_DBSCHEMA_H
#define TARN_STORE_DBSCHEMA_H

#include <stddef.h>
#include <stdint.h>

#include "schemas/schemaentry.h"

// Row counts.
#define DBS_SETTINGS_INDEX_ROWS 533u   // room of the settings index
#define DBS_DEFAULT_SCHEMA_ROWS 533u   // defaultSettingsSchema (= version 5)
#define DBS_RTSET_TABLE_ROWS 134u      // rtsetKeyTable
#define DBS_ROW_NOT_FOUND 0xFFFFu      // "not found" of the row lookups (-1 as uint16_t)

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
