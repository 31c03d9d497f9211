/*
 * Checks the settings now in the store against the rules that request bodies have to meet, and
 * names the first one that breaks them. storedSettingsProblem() drives it: first every schema row
 * for size and encoding, then the groups by their member forms, then the server address and the
 * channels. Numbers noted earlier by heldNumbers() and the earlier server keys excuse certain
 * values that were there before. Every test ends in rule(), which turns a misfit text into the
 * refusal, and an empty result means that all passed.
 */
#include "json/storedsettingscheck.h"

#include "json/chainedreads.h"
#include "json/groupreader.h"
#include "json/iochannelkeys.h"
#include "json/iochannelreader.h"
#include "json/modemjson.h"
#include "json/serveraddress.h"
#include "json/settinggroups.h"
#include "json/sysinputsjson.h"
#include "store/dbstore.h"

#include <QTextCodec>

#include <string.h>

namespace {

// Relies on the binary type codes lying together, with BIN_12 the lowest and BIN_1020 the highest.
bool isBinaryType(quint8 type)
{
    return type >= BIN_12 && type <= BIN_1020;
}

// MIB 106 is UTF-8. The converter state shows what a plain conversion hides: invalidChars counts
// broken sequences, remainingChars the bytes of one cut off at the end.
bool isUtf8(const char *bytes, int length)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForMib(106)->toUnicode(bytes, length, &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// An integer record holds four bytes, the value's big-endian bytes first: a value of fewer
// bytes leaves the rest zero.
QString integerMisfit(const SchemaEntry &row)
{
    // With a row of 2 bytes, 01 2C 00 00 passes, while 01 2C 05 00 fails at index 2. A setting
    // without a record passes.
    uint8_t stored[4] = {0, 0, 0, 0};
    const int read = row.type == SINT ? ReadValue_SINT(DBS_AREA_SETTINGS, row.key, stored, 1)
                                      : ReadValue_UINT(DBS_AREA_SETTINGS, row.key, stored, 1);
    if (read == DBS_NOT_FOUND)
        return QString();
    if (read < 0)
        return QStringLiteral("cannot be read");
    for (int i = row.size; i < 4; ++i) {
        if (stored[i] != 0)
            return QStringLiteral("is wider than its %1 byte(s)").arg(row.size);
    }
    return QString();
}

// The whole record is read, so that a text that runs past its field is seen as it is.
QString textOrBytesMisfit(const SchemaEntry &row)
{
    char value[DBS_MAX_SLOT_SIZE] = {};
    const int read = ReadValue(DBS_AREA_SETTINGS, row.type, row.key, value, sizeof value, 1);
    if (read == DBS_NOT_FOUND)
        return QString();
    // The limit in the message leaves room for a text's closing NUL: a row of 16 bytes gives 15
    // for a text and 16 for binary data. A text that is too long for its row but fits the buffer
    // goes on to textMisfit().
    if (read == DBS_ERR_BUFFER || (isBinaryType(row.type) && read > row.size))
        return QStringLiteral("is longer than %1 bytes").arg(qMax(0, row.size - (isBinaryType(row.type) ? 0 : 1)));
    if (read < 0)
        return QStringLiteral("cannot be read");
    if (isBinaryType(row.type))
        return QString();
    // A record may lack a closing NUL, so the search stops at the bytes that were read.
    const int length = int(strnlen(value, size_t(read)));
    if (!isUtf8(value, length))
        return QStringLiteral("is no UTF-8 text");
    return textMisfit(row, QString::fromUtf8(value, length));
}

} // namespace

// Reads the store as it is at the call, so it has to run before the settings to be checked replace
// the old ones. Keys without a row, without a number type or without a value get no entry, and so
// excuse nothing later.
HeldNumbers heldNumbers(const QVector<quint16> &keys)
{
    const MemberSchema schema;
    HeldNumbers held;
    for (const quint16 key : keys) {
        const SchemaEntry *row = schema.row(key);
        if (!row || !isNumberType(row->type))
            continue;
        if (const std::optional<qint64> value = ChainedReads(schema).number(key))
            held.insert(key, *value);
    }
    return held;
}

StoredSettingsCheck::StoredSettingsCheck(const MemberSchema &schema, const HeldNumbers &held)
    : m_schema(schema)
    , m_held(held)
{
}

// The table supplies only the keys; the row that counts is the one m_schema gives, and a key it
// has no row for is passed over, as are the terminator and rows of size 0.
bool StoredSettingsCheck::fitRows()
{
    const SchemaEntry *table = altSettingsGetSchemaTable();
    for (uint16_t i = 0; table && i < altSettingsGetSchemaCount(); ++i) {
        const SchemaEntry *row = m_schema.row(table[i].key);
        if (row && row->attr != SCHEMA_ATTR_TERMINATOR && row->size != 0 && !fitRow(*row))
            return false;
    }
    return true;
}

bool StoredSettingsCheck::fitRow(const SchemaEntry &row)
{
    if (isNumberType(row.type))
        return rule(row.key, integerMisfit(row));
    if (isTextType(row.type) || isBinaryType(row.type))
        return rule(row.key, textOrBytesMisfit(row));
    return true;
}

bool StoredSettingsCheck::group(const SettingGroup &members)
{
    // The DHCP state is settled in a pass of its own, so that the address rules do not depend on
    // where the switch stands in the list. A switch without a value counts as off.
    bool dhcp = false;
    for (const SettingMember &m : members) {
        if (m.form == MemberForm::DhcpSwitch)
            dhcp = dhcp || number(m.key).value_or(0) > 0;
    }
    for (const SettingMember &m : members) {
        if (!member(m, dhcp))
            return false;
    }
    return true;
}

bool StoredSettingsCheck::member(const SettingMember &m, bool dhcp)
{
    const SchemaEntry *row = m_schema.row(m.key);
    if (!row)
        return true;
    switch (m.form) {
    case MemberForm::Plain:
        if (const std::optional<qint64> value = isNumberType(row->type) ? number(m.key) : std::nullopt)
            return isHeld(m, *value) || rule(m.key, numberMisfit(*row, m.minimum, m.maximum, *value));
        return true; // a text that fits its row is what a body may set
    case MemberForm::HostAddress:
        // With DHCP on the address is not looked at, as a body could then leave it out.
        if (const std::optional<qint64> value = dhcp ? std::nullopt : number(m.key))
            return rule(m.key, hostAddressMisfit(static_cast<quint32>(*value)));
        return true;
    case MemberForm::Url:
        if (const std::optional<QString> value = text(m.key))
            return rule(m.key, urlMisfit(*value));
        return true;
    case MemberForm::Switch:
    case MemberForm::DhcpSwitch:
        if (const std::optional<qint64> value = number(m.key))
            return isHeld(m, *value) || rule(m.key, switchMisfit(*value));
        return true;
    case MemberForm::StaticAddress:
    case MemberForm::OptionalAddress:
    case MemberForm::AnyAddress:
    case MemberForm::DebugLevel:
    case MemberForm::LoginPassword:
    case MemberForm::ClearedOnWrite:
    case MemberForm::MacAddress:
        // A body may set these to any value that fits the row (any four bytes are a dotted
        // address), or the readers keep the stored one.
        return true;
    }
    return true;
}

// A key without a schema row passes even with a misfit, since there is no member to name.
bool StoredSettingsCheck::rule(quint16 key, const QString &misfit)
{
    if (misfit.isEmpty())
        return true;
    const SchemaEntry *row = m_schema.row(key);
    return row ? refuse(*row, misfit) : true;
}

// If switch 1005 holds 5, it passes when the earlier number was 5 too; with another or no earlier
// number switchMisfit() decides. Key 1008 is neither a switch nor marked as held outside, so an
// equal earlier number does not excuse it.
bool StoredSettingsCheck::isHeld(const SettingMember &member, qint64 value) const
{
    const auto held = m_held.constFind(member.key);
    return heldValueComesBack(member) && held != m_held.constEnd() && *held == value;
}

bool StoredSettingsCheck::errorInputs()
{
    QVector<qint64> ids;
    QVector<qint64> held;
    for (int pair = 0; pair < errorInputPairs; ++pair) {
        // The two defaults differ on purpose: an id missing both now and earlier gives -1 and -2,
        // which do not compare as an unchanged value.
        ids << number(errorIdKey(pair)).value_or(-1);
        held << m_held.value(errorIdKey(pair), -2);
    }
    const std::optional<ErrorIdClash> clash = errorIdClash(ids, held);
    const SchemaEntry *other = clash ? m_schema.row(errorIdKey(clash->other)) : nullptr;
    if (!other)
        return true;
    return rule(errorIdKey(clash->pair), QStringLiteral("names error input %1, which %2 (key %3) names too")
                                             .arg(ids.at(clash->pair))
                                             .arg(memberName(*other))
                                             .arg(other->key));
}

std::optional<qint64> StoredSettingsCheck::number(quint16 key) const
{
    return ChainedReads(m_schema).number(key);
}

std::optional<QString> StoredSettingsCheck::text(quint16 key) const
{
    return ChainedReads(m_schema).text(key);
}

// Keeps one reason only. Since the callers stop at the first false, it is that of the first
// misfit.
bool StoredSettingsCheck::refuse(const SchemaEntry &row, const QString &why)
{
    m_refusal = QStringLiteral("the setting %1 (key %2) %3").arg(memberName(row)).arg(row.key).arg(why);
    return false;
}

QString storedSettingsProblem(const HeldNumbers &held, const QString &heldServerKeys,
                              const QMap<int, QByteArray> &channelKinds)
{
    const MemberSchema schema;
    StoredSettingsCheck check(schema, held);
    // The row checks lead the chain, so the group rules see only values that fit their rows.
    bool passes = check.fitRows() && check.group(systemGroup()) && check.group(ethernetGroup()) &&
                  check.group(serverGroup()) && check.group(gprsGroup()) && check.group(gsmGroup()) &&
                  check.group(sysInputsMembers()) && check.errorInputs() && check.group(modemMembers());
    // Equal keys mean the address was there before and is not judged again. The empty text stands
    // for no host and so does not count as a match.
    const bool serverHeld = !heldServerKeys.isEmpty() && storedServerKeys() == heldServerKeys;
    if (passes && check.text(keyServerUrl) && !serverHeld)
        passes = check.rule(keyServerUrl, storedServerAddressMisfit(schema));
    for (int c = 0; passes && c < ioch::channelCount; ++c) {
        passes = check.group(ioChannelMembers(c));
        const quint16 kindKey = ioch::key(c, ioch::IoType);
        // passes is tested again before each further rule, because a later success would otherwise
        // overwrite an earlier failure and lose the refusal.
        const quint16 numberKey = ioch::key(c, ioch::ChNr);
        // A channel the hardware lacks has no kind; any other has one its hardware takes.
        if (const std::optional<qint64> kind = passes ? check.number(kindKey) : std::nullopt)
            passes = check.rule(kindKey, channelKindMisfit(*kind, true, channelKinds.value(c)));
        if (const std::optional<qint64> number = passes ? check.number(numberKey) : std::nullopt)
            passes = check.rule(numberKey, channelNumberMisfit(*number, c));
    }
    return passes ? QString() : check.refusal();
}
