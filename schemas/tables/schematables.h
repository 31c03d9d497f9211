// The settings schema tables of settings versions 1 to 5. One source feeds both the schema
// library (klnschemas) and the store's built-in table (the version-5 table).
#ifndef TARN_SCHEMAS_TABLES_SCHEMATABLES_H
#define TARN_SCHEMAS_TABLES_SCHEMATABLES_H

#include <stdint.h>

#include "schemas/tables/schemarows.h"

#define SCHEMA_VERSION_FIRST 1
#define SCHEMA_VERSION_LAST 5

#define SCHEMA_ROWS_VERSION_1 526u
#define SCHEMA_ROWS_VERSION_2 526u
#define SCHEMA_ROWS_VERSION_3 527u
#define SCHEMA_ROWS_VERSION_4 533u
#define SCHEMA_ROWS_VERSION_5 533u

extern const SchemaRows<SCHEMA_ROWS_VERSION_1> schemaRowsVersion1;
extern const SchemaRows<SCHEMA_ROWS_VERSION_2> schemaRowsVersion2;
extern const SchemaRows<SCHEMA_ROWS_VERSION_3> schemaRowsVersion3;
extern const SchemaRows<SCHEMA_ROWS_VERSION_4> schemaRowsVersion4;
extern const SchemaRows<SCHEMA_ROWS_VERSION_5> schemaRowsVersion5;

// The table of a settings version (only the low 8 bits of version count) and its row count;
// null and a count of 0 for any version without a table.
const SchemaEntry *schemaTableOfVersion(int version, uint16_t *count);

#endif
