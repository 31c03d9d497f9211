// The schema library: hands out the schema table of a settings version. Data only: no
// state, no allocation; the tables stay valid while the library is loaded.
#include <stdint.h>

#include "schemas/tables/schematables.h"

// Only the low 8 bits of version count. The count always receives the number of rows,
// 0 when there is no table for the version.
extern "C" __attribute__((visibility("default"))) const SchemaEntry *schemaLib(int version, uint16_t *count)
{
    return schemaTableOfVersion(version, count);
}
