/*
 * Turns the members of a JSON body into encoded settings in a write batch, or stops at the first
 * value that fails and keeps the reason as text. take() settles the DHCP state from the body, then
 * puts each member through the check of its form; number() and text() only hand a value back, for
 * callers that judge it further and add it themselves. Values enter the batch as they pass, so
 * after a refusal it may still hold the members before it.
 */
#include "json/groupreader.h"

#include "json/chainedreads.h"
#include "json/checkipv4text.h"
#include "platform/net/ipv4text.h"
#include "settings/settingtexts.h"
#include "settings/typedsettings.h"
#include "store/keyaccess.h"

#include <QJsonValue>
#include <QStringList>
#include <QUrl>

#include <cmath>

namespace {

const quint32 noAddress = 0xFFFFFFFFu;  // what an empty address text is stored as
const int macBytes = 6;

// The range of the row's integer type.
bool rowRange(const SchemaEntry &row, qint64 &minimum, qint64 &maximum)
{
    if (!isNumberType(row.type) || (row.size != 1 && row.size != 2 && row.size != 4))
        return false;
    // The arithmetic is 64-bit, so the bounds of a 4-byte row do not overflow: one signed byte
    // gives -128 to 127, four unsigned bytes 0 to 4294967295.
    const int bits = 8 * row.size;
    if (row.type == SINT) {
        minimum = -(qint64(1) << (bits - 1));
        maximum = (qint64(1) << (bits - 1)) - 1;
    } else {
        minimum = 0;
        maximum = (qint64(1) << bits) - 1;
    }
    return true;
}

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// "00:1A:2b:3C:4d:5E": six groups of one or two hexadecimal digits.
bool parseMac(const QString &text, QByteArray &mac)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != macBytes)
        return false;
    for (int i = 0; i < macBytes; ++i) {
        const QString &part = parts.at(i);
        // With at most two characters, the first and the last are all of them. The digit test
        // comes before toUInt(), which would also take a sign or a blank, as in "+5".
        if (part.isEmpty() || part.size() > 2 || !isHexDigit(part.at(0)) || !isHexDigit(part.back()))
            return false;
        mac[i] = static_cast<char>(part.toUInt(nullptr, 16));
    }
    return true;
}

// A lone UTF-16 surrogate (a JSON "\ud800" without its pair) has no UTF-8 form: the unit
// would get "?" in its place.
QString halfCharacter()
{
    return QStringLiteral("holds half of a character (a lone UTF-16 surrogate)");
}

} // namespace

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // 2^53: beyond it a double no longer holds every whole number; no setting reaches it.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9007199254740992.0)
        return std::nullopt;
    return static_cast<qint64>(d);
}

QString numberMisfit(const SchemaEntry &row, qint64 minimum, qint64 maximum, qint64 value)
{
    qint64 rowMinimum = 0;
    qint64 rowMaximum = 0;
    if (!rowRange(row, rowMinimum, rowMaximum))
        return QStringLiteral("has no number form");
    // The narrower bound wins on each side: one unsigned byte with a minimum of 1 and a maximum of
    // 300 takes 1 to 255, and the refusal names that range.
    const qint64 lowest = qMax(rowMinimum, minimum);
    const qint64 limit = qMin(rowMaximum, maximum);
    if (value < lowest || value > limit)
        return QStringLiteral("is out of range %1 to %2").arg(lowest).arg(limit);
    return QString();
}

QString switchMisfit(qint64 value)
{
    return value == 0 || value == 1 ? QString() : QStringLiteral("is not 0 or 1");
}

QString urlTextMisfit(const QString &text)
{
    // A tolerant URL parse takes them, percent-encoded, as part of a path; the unit would get
    // them as they are.
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return QStringLiteral("holds a blank or a control character");
    }
    return text.isValidUtf16() ? QString() : halfCharacter();
}

QString urlMisfit(const QString &text)
{
    if (text.isEmpty() || !QUrl(text, QUrl::TolerantMode).isValid())
        return QStringLiteral("is not a valid URL");
    return urlTextMisfit(text);
}

QString debugLevelWordMisfit(const QString &word)
{
    if (dbgLvlWords().contains(word))
        return QString();
    return QStringLiteral("is no debug level (%1)").arg(dbgLvlWords().join(QStringLiteral(", ")));
}

QString hostAddressMisfit(quint32 address)
{
    // The first octet is the lowest byte: 0 is "this network", 224 and above multicast,
    // reserved and the broadcast.
    const quint32 first = address & 0xFFu;
    if (first == 0 || first >= 224)
        return QStringLiteral("is not a host address");
    return QString();
}

QString textMisfit(const SchemaEntry &row, const QString &text)
{
    if (text.contains(QChar(0)))
        return QStringLiteral("holds a NUL character");
    if (!text.isValidUtf16())
        return halfCharacter();
    // One byte stays for the closing NUL: a row of 8 takes seven ASCII letters, but not four
    // letters of two UTF-8 bytes each. UTF-8 is never shorter than the UTF-16 count, so the first
    // comparison spares a long text the conversion.
    if (row.size == 0 || text.size() >= row.size || text.toUtf8().size() >= row.size)
        return QStringLiteral("is longer than %1 bytes").arg(qMax(0, row.size - 1));
    return QString();
}

GroupReader::GroupReader(const QJsonObject &body, const MemberSchema &schema, SettingsWriteBatch &batch)
    : m_body(body)
    , m_schema(schema)
    , m_batch(batch)
{
}

bool GroupReader::take(const SettingGroup &members)
{
    // Both flags are settled before the first member is taken, since an address may stand before
    // the switch in the group. The next take() sets them anew, so a switch and the addresses that
    // depend on it belong in one call.
    m_dhcp = dhcpDecision(members);
    m_dhcpOff = dhcpTurnedOff(members);
    for (const SettingMember &member : members) {
        if (!takeMember(member))
            return false;
    }
    return true;
}

// Only the body decides, not the stored switch.
bool GroupReader::dhcpDecision(const SettingGroup &members) const
{
    for (const SettingMember &member : members) {
        const SchemaEntry *row = member.form == MemberForm::DhcpSwitch ? m_schema.row(member.key) : nullptr;
        // A missing switch, or one that is no whole number, counts as not on. A 2 counts as on
        // here; the test for 0 or 1 is left to takeSwitch().
        if (row && wholeNumber(m_body.value(memberName(*row))).value_or(0) > 0)
            return true;
    }
    return false;
}

bool GroupReader::dhcpTurnedOff(const SettingGroup &members) const
{
    for (const SettingMember &member : members) {
        const SchemaEntry *row = member.form == MemberForm::DhcpSwitch ? m_schema.row(member.key) : nullptr;
        // Off must be sent as 0. A missing switch gives no number, which does not equal 0, so then
        // neither flag is set.
        if (row && wholeNumber(m_body.value(memberName(*row))) == 0)
            return true;
    }
    return false;
}

bool GroupReader::storedHostAddressUsable(const SchemaEntry &row, const QString &name)
{
    quint32 stored = 0;
    if (!m_dhcpOff || row.size != sizeof stored || getNewKeyValue(row.key, &stored, sizeof stored) < 0)
        return true;
    const QString misfit = hostAddressMisfit(stored);
    return misfit.isEmpty() || refuse(name, misfit + QStringLiteral(" (stored; DHCP off needs a static address)"));
}

bool GroupReader::takeMember(const SettingMember &member)
{
    const SchemaEntry *row = m_schema.row(member.key);
    if (!row)
        return true;  // the unit's settings version has no such setting
    // Comes before the lookup in the body, so the setting goes to 0 whether or not the body names
    // it, and it is not counted in m_present.
    if (member.form == MemberForm::ClearedOnWrite) {
        m_batch.add(*row, numberBytes(*row, 0));
        return true;
    }
    const QString name = memberName(*row);
    const auto found = m_body.constFind(name);
    if (found == m_body.constEnd())
        return member.form == MemberForm::HostAddress ? storedHostAddressUsable(*row, name) : true;
    ++m_present;
    const QJsonValue value = found.value();
    // Comes before the checks of the form, so that a held number outside the member's range does
    // not block a document sent back unchanged, where heldValueComesBack() allows it. Nothing is
    // added to the batch, as the value is there already.
    if (sendsHeldValue(member, value))
        return true;
    switch (member.form) {
    case MemberForm::Plain:
        return isTextType(row->type) ? takeText(*row, name, value) : takeNumber(*row, name, value, member);
    case MemberForm::Switch:
    case MemberForm::DhcpSwitch:
        return takeSwitch(*row, name, value);
    case MemberForm::StaticAddress:
    case MemberForm::HostAddress:
    case MemberForm::OptionalAddress:
    case MemberForm::AnyAddress:
        return takeAddress(*row, name, value, member.form);
    case MemberForm::Url:
        return takeUrl(*row, name, value);
    case MemberForm::DebugLevel:
        return takeDebugLevel(*row, name, value);
    case MemberForm::LoginPassword:
        return takePassword(*row, name, value);
    case MemberForm::MacAddress:
        return takeMac(*row, name, value);
    case MemberForm::ClearedOnWrite:
        break;
    }
    return true;
}

bool GroupReader::sendsHeldValue(const SettingMember &member, const QJsonValue &value) const
{
    const std::optional<qint64> sent = wholeNumber(value);
    // Each call has a ChainedReads of its own, since one failed read would end a shared chain. A
    // failed read gives none, which does not equal the number sent, so the member goes on to its
    // normal checks.
    return sent && heldValueComesBack(member) && ChainedReads(m_schema).number(member.key) == sent;
}

bool GroupReader::checkNumber(const SchemaEntry &row, const QString &name, const QJsonValue &value,
                              qint64 minimum, qint64 maximum, qint64 &number)
{
    qint64 rowMinimum = 0;
    qint64 rowMaximum = 0;
    if (!rowRange(row, rowMinimum, rowMaximum))
        return refuse(name, QStringLiteral("has no number form"));
    const std::optional<qint64> whole = wholeNumber(value);
    if (!whole)
        return refuse(name, QStringLiteral("is not a whole number"));
    const QString misfit = numberMisfit(row, minimum, maximum, *whole);
    if (!misfit.isEmpty())
        return refuse(name, misfit);
    number = *whole;
    return true;
}

bool GroupReader::takeNumber(const SchemaEntry &row, const QString &name, const QJsonValue &value,
                             const SettingMember &member)
{
    qint64 number = 0;
    if (!checkNumber(row, name, value, member.minimum, member.maximum, number))
        return false;
    m_batch.add(row, numberBytes(row, number));
    return true;
}

bool GroupReader::takeText(const SchemaEntry &row, const QString &name, const QJsonValue &value)
{
    if (!value.isString())
        return refuse(name, QStringLiteral("is not a text"));
    return addText(row, value.toString(), name);
}

bool GroupReader::takeSwitch(const SchemaEntry &row, const QString &name, const QJsonValue &value)
{
    const std::optional<qint64> whole = wholeNumber(value);
    if (!whole)
        return refuse(name, QStringLiteral("is not a whole number"));
    const QString misfit = switchMisfit(*whole);
    if (!misfit.isEmpty())
        return refuse(name, misfit);
    m_batch.add(row, numberBytes(row, *whole));
    return true;
}

bool GroupReader::takeAddress(const SchemaEntry &row, const QString &name, const QJsonValue &value, MemberForm form)
{
    const bool lenient = isStaticAddress(form) && m_dhcp;
    // A value that is no string gives an empty text here, hence the isString() tests below:
    // without them a 5 would pass as an empty optional address.
    const QString text = value.toString();
    // This form refuses no text: one that does not parse, the empty one included, is stored as
    // 0xFFFFFFFF. A value that is no string goes on to the refusal below.
    if (form == MemberForm::AnyAddress && value.isString() && row.size == 4) {
        bool ok = false;
        const quint32 address = textToIpv4(text, &ok);
        m_batch.add(row, numberBytes(row, ok ? address : noAddress));
        return true;
    }
    const bool valid = value.isString() && row.size == 4 && checkIpv4Text(text, form != MemberForm::OptionalAddress);
    if (!valid)
        return refuse(name, QStringLiteral("is not an IPv4 address"));
    // Only an optional address gets here empty, as checkIpv4Text() refuses an empty text for the
    // other forms.
    const quint32 address = text.isEmpty() ? noAddress : textToIpv4(text);
    const QString misfit = form == MemberForm::HostAddress ? hostAddressMisfit(address) : QString();
    // With DHCP on, the unit's own address may come back as the unit holds it, no host's
    // address (a unit that never had a static one holds 0.0.0.0).
    if (!misfit.isEmpty() && !(lenient && isStoredNumber(row, address)))
        return refuse(name, misfit);
    m_batch.add(row, numberBytes(row, address));
    return true;
}

bool GroupReader::isStoredNumber(const SchemaEntry &row, quint32 value)
{
    quint32 stored = 0;
    return row.size == sizeof stored && getNewKeyValue(row.key, &stored, sizeof stored) >= 0 && stored == value;
}

bool GroupReader::takeUrl(const SchemaEntry &row, const QString &name, const QJsonValue &value)
{
    if (!value.isString())
        return refuse(name, QStringLiteral("is not a text"));
    const QString text = value.toString();
    const QString misfit = urlMisfit(text);
    if (!misfit.isEmpty())
        return refuse(name, misfit);
    return addText(row, text, name);
}

bool GroupReader::takeDebugLevel(const SchemaEntry &row, const QString &name, const QJsonValue &value)
{
    if (!value.isString())
        return refuse(name, QStringLiteral("is not a text"));
    if (row.size != 1)
        return refuse(name, QStringLiteral("has no debug-level form"));
    // Any other word would switch the level off, the opposite of what was asked for.
    const QString word = value.toString();
    const QString misfit = debugLevelWordMisfit(word);
    if (!misfit.isEmpty())
        return refuse(name, misfit);
    // The word stands for several stored levels ("details" also for verbose): a word that
    // names the stored level keeps it as it is.
    quint8 stored = 0;
    if (getNewKeyValue(row.key, &stored, 1) >= 0 && dbgLvlToStr(stored) == word)
        return true;
    m_batch.add(row, numberBytes(row, dbgLvlFromStr(word)));
    return true;
}

bool GroupReader::takePassword(const SchemaEntry &row, const QString &name, const QJsonValue &value)
{
    if (!value.isString())
        return refuse(name, QStringLiteral("is not a text"));
    const QString text = value.toString();
    if (text.isEmpty())
        return true;  // the document never carries the password: empty keeps the stored one
    // Limits the UTF-8 form to row.size - 1 bytes, so the password and its closing NUL fit the
    // field that is scrambled below.
    const QString misfit = textMisfit(row, text);
    if (!misfit.isEmpty())
        return refuse(name, misfit);
    const QByteArray utf8 = text.toUtf8();
    QByteArray scrambled(row.size, '\0');
    scramblePassword(reinterpret_cast<quint8 *>(scrambled.data()), utf8.constData(), row.size);
    m_batch.add(row, scrambled);
    return true;
}

bool GroupReader::takeMac(const SchemaEntry &row, const QString &name, const QJsonValue &value)
{
    const QString text = value.toString();
    if (!value.isString() || text.isEmpty())
        return refuse(QString(), QStringLiteral("invalid mac sz"));
    // At least six bytes, as parseMac() writes at index 0 to 5. It may fill some of them before it
    // fails, so the array goes to the batch only after it succeeds.
    QByteArray mac(qMax<int>(row.size, macBytes), '\0');
    if (row.size != macBytes || !parseMac(text, mac))
        return refuse(name, QStringLiteral("is not a MAC address"));
    m_batch.add(row, mac);
    return true;
}

// Hands the number back and leaves the batch alone, so the caller can judge it before adding it.
// True with an empty value means that the body does not send the member; false means a refusal.
bool GroupReader::number(const SchemaEntry &row, std::optional<qint64> &value)
{
    value.reset();
    const QString name = memberName(row);
    const auto found = m_body.constFind(name);
    if (found == m_body.constEnd())
        return true;
    ++m_present;
    qint64 number = 0;
    // The widest limits leave just the range of the row's type to test, such as 0 to 255 for one
    // unsigned byte.
    if (!checkNumber(row, name, found.value(), std::numeric_limits<qint64>::min(),
                     std::numeric_limits<qint64>::max(), number))
        return false;
    value = number;
    return true;
}

// Tests the JSON type only. Length, NUL and lone surrogates wait for addText(), which the caller
// uses to store the text.
bool GroupReader::text(const SchemaEntry &row, std::optional<QString> &value)
{
    value.reset();
    const QString name = memberName(row);
    const auto found = m_body.constFind(name);
    if (found == m_body.constEnd())
        return true;
    ++m_present;
    if (!found.value().isString())
        return refuse(name, QStringLiteral("is not a text"));
    value = found.value().toString();
    return true;
}

bool GroupReader::addText(const SchemaEntry &row, const QString &text, const QString &member)
{
    if (!isTextType(row.type))
        return refuse(member, QStringLiteral("has no text form"));
    const QString misfit = textMisfit(row, text);
    if (!misfit.isEmpty())
        return refuse(member, misfit);
    m_batch.add(row, textBytes(row, text));
    return true;
}

// Returns false so that a check can end by returning this call. One reason is kept: a later
// refusal replaces it. An empty member leaves why to stand alone, as in "items is missing".
bool GroupReader::refuse(const QString &member, const QString &why)
{
    m_refusal = member.isEmpty() ? why : member + QLatin1Char(' ') + why;
    return false;
}
