#pragma once
// Which settings a group document carries, and under which names and sizes: the rows of
// the active schema table, limited to the keys that the unit's own settings version has.
#include "schemas/schemaentry.h"

#include <QString>
#include <QtGlobal>

class MemberSchema
{
public:
    // Takes the active table and the settings version stored in the open image (key 65002).
    MemberSchema();

    // The key's row in the active table, or null when the active table or the table of the
    // stored settings version lacks it (a version without a table of its own limits nothing).
    const SchemaEntry *row(quint16 key) const;

private:
    const SchemaEntry *m_active;
    quint16 m_activeCount;
    const SchemaEntry *m_version;
    quint16 m_versionCount;
};

// A row's name, which is the JSON member name of its setting.
QString memberName(const SchemaEntry &row);
bool isTextType(quint8 type);
bool isNumberType(quint8 type);
