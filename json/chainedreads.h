#pragma once
// Reads of the settings that one document shows, in the document's order: a read takes place
// only while every earlier read succeeded, so the first failure ends the reading.
#include "json/memberschema.h"

#include <QString>
#include <QtGlobal>

#include <optional>

class ChainedReads
{
public:
    explicit ChainedReads(const MemberSchema &schema);

    // The newest value of key (a number of 1, 2 or 4 bytes, signed as its row says), or none
    // when the key is no setting of the unit, cannot be read, or an earlier read failed.
    std::optional<qint64> number(quint16 key);
    std::optional<QString> text(quint16 key);
    bool failed() const { return m_failed; }

private:
    const SchemaEntry *next(quint16 key);

    const MemberSchema &m_schema;
    bool m_failed = false;
};

// The member name of key: its row's name, empty when the unit has no such setting.
QString memberNameOf(const MemberSchema &schema, quint16 key);
