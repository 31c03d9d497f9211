/*
 * Turns stored settings into JSON members: the schema row gives the name and the type, the
 * member's form picks the notation. The failure flag lasts as long as the writer, so in chained
 * mode one failed read also silences later put() calls for other groups.
 */
#include "json/groupwriter.h"

#include "platform/net/ipv4text.h"
#include "settings/settingtexts.h"
#include "settings/typedsettings.h"
#include "store/keyaccess.h"

#include <QByteArray>
#include <QJsonValue>

#include <string.h>

namespace {

// The row's integer from its host-order bytes.
qint64 numberOf(const SchemaEntry &row, const QByteArray &bytes)
{
    if (row.size == 1) {
        quint8 v = 0;
        memcpy(&v, bytes.constData(), 1);
        // Going through the signed type of the same width keeps the sign: the byte 0xFE gives -2
        // in a SINT row and 254 in another.
        return row.type == SINT ? qint64(qint8(v)) : qint64(v);
    }
    if (row.size == 2) {
        quint16 v = 0;
        memcpy(&v, bytes.constData(), 2);
        return row.type == SINT ? qint64(qint16(v)) : qint64(v);
    }
    if (row.size == 4) {
        quint32 v = 0;
        memcpy(&v, bytes.constData(), 4);
        return row.type == SINT ? qint64(qint32(v)) : qint64(v);
    }
    return 0;
}

QString textOf(const QByteArray &bytes)
{
    // A text may fill its field without a NUL, so the search for the end is bounded by the array.
    return QString::fromUtf8(bytes.constData(), static_cast<int>(strnlen(bytes.constData(), size_t(bytes.size()))));
}

} // namespace

GroupWriter::GroupWriter(const MemberSchema &schema, QJsonObject &object, Reads reads, Values values)
    : m_schema(schema)
    , m_object(object)
    , m_reads(reads)
    , m_values(values)
{
}

void GroupWriter::put(const SettingGroup &members)
{
    for (const SettingMember &member : members)
        put(member);
}

void GroupWriter::put(const SettingMember &member)
{
    const SchemaEntry *row = m_schema.row(member.key);
    if (!row || (m_failed && m_reads == Reads::Chained))
        return;
    const QString name = memberName(*row);
    if (member.form == MemberForm::LoginPassword) {
        m_object.insert(name, QString());  // the password never leaves the tool
        return;
    }
    // This form and the password never read the row's key, so they cannot set the failure flag.
    if (member.form == MemberForm::MacAddress) {
        m_object.insert(name, macAddressText());
        return;
    }

    QByteArray bytes(row->size, '\0');
    const int result = m_values == Values::Committed ? getKeyValue(row->key, bytes.data(), row->size)
                                                     : getNewKeyValue(row->key, bytes.data(), row->size);
    if (result < 0) {
        m_failed = true;
        if (m_reads == Reads::Chained)
            return;
        // Whatever a failed read left in the buffer is wiped, so the member becomes 0 or empty
        // text.
        bytes.fill('\0');
    }

    if (isTextType(row->type)) {
        m_object.insert(name, textOf(bytes));
        return;
    }
    if (!isNumberType(row->type))
        return;  // no group sends other binary values
    const qint64 number = numberOf(*row, bytes);
    switch (member.form) {
    case MemberForm::StaticAddress:
    case MemberForm::HostAddress:
    case MemberForm::OptionalAddress:
    case MemberForm::AnyAddress:
        // The cast drops a sign extension from numberOf(), so an address with its top bit set
        // keeps its 32 bits.
        m_object.insert(name, ipv4ToText(static_cast<quint32>(number)));
        break;
    case MemberForm::DebugLevel:
        m_object.insert(name, dbgLvlToStr(static_cast<quint8>(number)));
        break;
    default:
        m_object.insert(name, QJsonValue(number));
        break;
    }
}
