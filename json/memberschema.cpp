/*
 * Finds the row that names and sizes a setting by a binary search in the active schema table, and
 * hides keys that the table of the stored settings version lacks. Both tables are chosen once, in
 * the constructor, so an instance keeps to the version it read then. A version that cannot be read
 * counts as 0.
 */
#include "json/memberschema.h"

#include "schemas/tables/schematables.h"
#include "store/dbschema.h"
#include "store/keyaccess.h"

#include <algorithm>
#include <string.h>

namespace {

const quint16 keySettingsVersion = 65002;

// Tables are sorted by key; group markers carry no setting.
const SchemaEntry *rowIn(const SchemaEntry *table, quint16 count, quint16 key)
{
    if (!table)
        return nullptr;
    const SchemaEntry *end = table + count;
    const SchemaEntry *row = std::lower_bound(
        table, end, key, [](const SchemaEntry &entry, quint16 k) { return entry.key < k; });
    // The search gives the first key not below the one sought, so a missing key ends on a later
    // row or on end, which must not be read.
    if (row == end || row->key != key || row->type == FREE)
        return nullptr;
    return row;
}

} // namespace

MemberSchema::MemberSchema()
    : m_active(altSettingsGetSchemaTable())
    , m_activeCount(altSettingsGetSchemaCount())
    , m_version(nullptr)
    , m_versionCount(0)
{
    // Read like any setting (newest value): GetSchemaVersion would drop the settings index.
    quint8 version = 0;
    if (getNewKeyValue(keySettingsVersion, &version, sizeof version) < 0)
        version = 0;
    uint16_t count = 0;
    m_version = schemaTableOfVersion(version, &count);
    m_versionCount = count;
}

const SchemaEntry *MemberSchema::row(quint16 key) const
{
    const SchemaEntry *row = rowIn(m_active, m_activeCount, key);
    if (!row || (m_version && !rowIn(m_version, m_versionCount, key)))
        return nullptr;
    return row;
}

QString memberName(const SchemaEntry &row)
{
    return QString::fromLatin1(row.name, static_cast<int>(strnlen(row.name, SCHEMA_NAME_SIZE)));
}

bool isTextType(quint8 type)
{
    return type >= STR_12 && type <= STR_1020;
}

bool isNumberType(quint8 type)
{
    return type == SINT || type == UINT;
}
