/*
 * Turns a settings write into the request that reads the same group back, then compares the unit's
 * answer with the write, value by value. Both steps decode the written frame with groupOf, so
 * request and comparison agree on the group. An empty comparison result means that the unit holds
 * what was written.
 */
#include "statemachine/programming/readback.h"

#include "protocol/klcppacket.h"
#include "statemachine/editing/settingsframes.h"
#include "statemachine/editing/settingsread.h"
#include "statemachine/editing/unitidentity.h"
#include "statemachine/login/unitlogin.h"
#include "statemachine/requests/unitframes.h"
#include "store/dbschema.h"

#include <QStringList>

namespace readback {

namespace {

constexpr uint16_t keyLoginActive = 1008;
constexpr uint16_t keySettingsChanged = 1009;
constexpr uint8_t putOffset = PUT_SYSTEM - GET_SYSTEM;

// The group a settings frame (plain) reads or writes, with the channel or call list it names;
// kind 0 for any other frame.
SettingsReadStep groupOf(const QByteArray &plain)
{
    SettingsReadStep step;
    if (plain.size() < int(KLCP_MIN_PACKET_SIZE))
        return step;
    const auto *bytes = reinterpret_cast<const uint8_t *>(plain.constData());
    if (klcpGetType(bytes) != TP_SETTINGS)
        return step;
    uint8_t kind = klcpGetSubtype(bytes);
    // Writes are shifted down onto the matching read, so PUT_SYSTEM becomes GET_SYSTEM; a read
    // keeps its subtype.
    if (kind > PUT_FIXED)
        kind = uint8_t(kind - putOffset);
    if (kind <= GET_FIXED || kind > GET_MODEM)
        return step;
    // A channel takes one byte after the header, a call list three (list, first, last); the size
    // check keeps the reads below inside the frame.
    const int prefix = kind == GET_IO_CHANNEL ? 1 : kind == GET_CALLLISTS ? 3 : 0;
    if (plain.size() < int(KLCP_MIN_PACKET_SIZE) + prefix)
        return step;
    step.kind = kind;
    if (kind == GET_IO_CHANNEL)
        step.channel = bytes[KLCP_HEADER_SIZE];
    if (kind == GET_CALLLISTS) {
        step.list = bytes[KLCP_HEADER_SIZE];
        step.first = bytes[KLCP_HEADER_SIZE + 1];
        step.last = bytes[KLCP_HEADER_SIZE + 2];
    }
    return step;
}

unsigned prefixOf(uint8_t kind)
{
    return kind == GET_IO_CHANNEL ? 1 : kind == GET_CALLLISTS ? 3 : 0;
}

bool isTextRow(const SchemaEntry *row)
{
    return row && row->type >= STR_12 && row->type <= STR_1020;
}

} // namespace

QByteArray requestFor(const QByteArray &put, int settingsVersion)
{
    // groupOf accepts reads as well as writes, so this test is what turns a GET frame away.
    if (!unitframes::isSettingsPut(put))
        return {};
    const SettingsReadStep group = groupOf(unitframes::plainOf(put));
    if (group.kind == 0)
        return {};
    uint8_t buf[KLCP_MAX_PACKET_SIZE] = {};
    return settingsframes::checkedFrame(buf, group.build(buf, settingsVersion));
}

QString differences(const QByteArray &put, const uint8_t *reply, int settingsVersion)
{
    const QByteArray plain = unitframes::plainOf(put);
    const uint8_t kind = groupOf(plain).kind;
    // Up to that version the unit answers GPRS with its login texts cut to 16 bytes.
    const unitidentity::RowLookup replyRows = kind == GET_GPRS && settingsVersion < firstVersionWithLongGprsLogin
        ? altSettingsGetGprsEntry
        : altSettingsGetEntry;
    const unitidentity::Identity written =
        unitidentity::values(reinterpret_cast<const uint8_t *>(plain.constData()), prefixOf(kind));
    // The prefix length comes from the write, not from the reply, so the caller must already have
    // matched the reply to this group.
    const unitidentity::Identity held = unitidentity::values(reply, prefixOf(kind), replyRows);
    // This must not return an empty text, which would count an unreadable answer as a match.
    if (written.isEmpty() || held.isEmpty())
        return QStringLiteral("its answer cannot be read through");
    QStringList differ;
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        if (it.key() == keyLoginActive || it.key() == keySettingsChanged)
            continue;
        QString expected = it->value;
        const SchemaEntry *row = replyRows(it.key());
        // The unit may keep or answer less text than was sent: with a reply row of 16, a
        // 20-character text is compared by its first 16.
        if (isTextRow(row))
            expected.truncate(int(row->size));
        // A password missing from the reply reads as empty, so it differs unless an empty one was
        // written.
        if (it.key() == keyPwdLogin) {
            // A password is compared, never written out.
            if (held.value(it.key()).value != expected)
                differ << QStringLiteral("%1 differs").arg(it->name);
            continue;
        }
        if (!held.contains(it.key()))
            differ << QStringLiteral("%1 %2, now none").arg(it->name, expected);
        else if (held.value(it.key()).value != expected)
            differ << QStringLiteral("%1 %2, now %3").arg(it->name, expected, held.value(it.key()).value);
    }
    return differ.join(QStringLiteral("; "));
}

} // namespace readback
