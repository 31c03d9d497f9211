/*
 * A read first finds the key's schema row, whose size and type choose the typed getter. A missing
 * row, a wrong type or a failed getter sets m_failed, which nothing clears, so a new chain of
 * reads needs a new object.
 */
#include "json/chainedreads.h"

#include "settings/typedsettings.h"

ChainedReads::ChainedReads(const MemberSchema &schema)
    : m_schema(schema)
{
}

const SchemaEntry *ChainedReads::next(quint16 key)
{
    if (m_failed)
        return nullptr;
    const SchemaEntry *row = m_schema.row(key);
    if (!row)
        m_failed = true;
    return row;
}

std::optional<qint64> ChainedReads::number(quint16 key)
{
    const SchemaEntry *row = next(key);
    if (!row)
        return std::nullopt;
    const SchemaEntry *entry = nullptr;
    bool read = false;
    qint64 value = 0;
    if (row->size == 1) {
        quint8 v = 0;
        read = getUint8Setting(key, entry, v);
        // A signed row's byte is taken as signed: 0xFF gives -1, in an unsigned row 255.
        value = row->type == SINT ? qint8(v) : v;
    } else if (row->size == 2) {
        quint16 v = 0;
        read = getUint16Setting(key, entry, v);
        value = row->type == SINT ? qint16(v) : v;
    } else if (row->size == 4 && row->type == SINT) {
        qint32 v = 0;
        read = getInt32Setting(key, entry, v);
        value = v;
    } else if (row->size == 4) {
        quint32 v = 0;
        read = getUint32Setting(key, entry, v);
        value = v;
    }
    // A row size other than 1, 2 or 4 leaves read false and fails here too.
    if (!read || !isNumberType(row->type)) {
        m_failed = true;
        return std::nullopt;
    }
    return value;
}

std::optional<QString> ChainedReads::text(quint16 key)
{
    const SchemaEntry *row = next(key);
    if (!row)
        return std::nullopt;
    const SchemaEntry *entry = nullptr;
    QString value;
    // The type is tested first, so a number row is not read as text.
    if (!isTextType(row->type) || !getQStringSetting(key, entry, value)) {
        m_failed = true;
        return std::nullopt;
    }
    return value;
}

QString memberNameOf(const MemberSchema &schema, quint16 key)
{
    const SchemaEntry *row = schema.row(key);
    return row ? memberName(*row) : QString();
}
