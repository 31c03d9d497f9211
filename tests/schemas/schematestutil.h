// Helpers shared by the schema tests.
#ifndef TARN_TESTS_SCHEMAS_SCHEMATESTUTIL_H
#define TARN_TESTS_SCHEMAS_SCHEMATESTUTIL_H

#include <cstring>
#include <string>

#include "store/dbschema.h"

// Gives tests a row's name, read no further than SCHEMA_NAME_SIZE even without a NUL.
inline std::string entryName(const SchemaEntry &e)
{
    return std::string(e.name, strnlen(e.name, SCHEMA_NAME_SIZE));
}

// True for the two terminators as well.
inline bool isMarker(const SchemaEntry &e)
{
    return e.type == FREE;
}

#endif
