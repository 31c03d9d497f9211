// The schema library: hands out the schema table of a settings version.
#include <cstddef>

extern "C" __attribute__((visibility("default"))) const void *schemaLib(int version, int *entries)
{
    (void)version;
    if (entries)
        *entries = 0;
    return nullptr;
}
