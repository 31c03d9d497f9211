// Building blocks for the constant schema tables: a table held as a value, so that it is
// built by constexpr code and still lands, fully initialised, in read-only data.
#ifndef TARN_SCHEMAS_TABLES_SCHEMAROWS_H
#define TARN_SCHEMAS_TABLES_SCHEMAROWS_H

#include <stddef.h>
#include <stdint.h>

#include "schemas/schemaentry.h"

template <size_t N>
struct SchemaRows {
    SchemaEntry row[N];
};

// Appends rows in order. Used only in constant evaluation: an overlong name or a row
// beyond N is not a constant expression and stops the build.
template <size_t N>
struct SchemaRowWriter {
    SchemaRows<N> rows{};
    size_t count = 0;

    constexpr void add(uint16_t key, uint8_t type, uint16_t size, const char *name, uint8_t attr)
    {
        if (count >= N)
            throw "schema table has more rows than declared";
        SchemaEntry &e = rows.row[count++];
        e.key = key;
        e.type = type;
        e.size = size;
        e.attr = attr;
        for (size_t i = 0; name[i] != '\0'; ++i) {
            if (i >= SCHEMA_NAME_SIZE)
                throw "schema name longer than the name field";
            e.name[i] = name[i];
        }
    }
};

// Counts what a writer would append, to size the tables.
struct SchemaRowCounter {
    size_t count = 0;

    constexpr void add(uint16_t, uint8_t, uint16_t, const char *, uint8_t) { ++count; }
};

// Markers bracket a group: no value, no name.
template <typename Sink>
constexpr void addSchemaMarker(Sink &sink, uint16_t key, uint8_t attr = SCHEMA_ATTR_ORDINARY)
{
    sink.add(key, FREE, 0, "", attr);
}

#endif
