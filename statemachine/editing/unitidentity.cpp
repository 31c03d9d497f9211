/*
 * Tells whether a unit is still the one that was read or selected. forEachPair walks the key and
 * value pairs of a frame, shown() brings each value into one text form, and the results are
 * collected by key in an Identity. ofImage() and ofSelected() produce the same form from the store
 * and from the user's selection, so changes() can compare either with a unit's reply by plain
 * text.
 */
#include "statemachine/editing/unitidentity.h"

#include "protocol/klcpkeyval.h"
#include "protocol/klcppacket.h"
#include "protocol/settingsmessages.h"
#include "settings/typedsettings.h"
#include "statemachine/login/unitlogin.h"
#include "store/dbschema.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace unitidentity {

namespace {

// The software keys are not listed, so new software alone does not make a unit count as another
// one.
const uint16_t identityKeys[] = {KEY_SETTINGS_VERSION, KEY_MAC,         KEY_SERIAL,        KEY_FIXED_HWTYPE,
                                 KEY_VLKTYPE,          KEY_FIXED_HWREVISION, KEY_HWMODIFICATION};

constexpr int valueRoom = KLCP_MAX_PACKET_SIZE;

bool isIdentityKey(uint16_t key)
{
    return std::find(std::begin(identityKeys), std::end(identityKeys), key) != std::end(identityKeys);
}

bool isTextRow(const SchemaEntry *row)
{
    // A range test on the enum: the text types must stay together, and a type placed between these
    // two would count as text.
    return row->type >= STR_12 && row->type <= STR_1020;
}

// A value as it is compared and named: integers as numbers (host bytes in), texts up to
// their end, other bytes as hex.
QString shown(const SchemaEntry *row, const uint8_t *value)
{
    if (klcpIsIntegerRow(row)) {
        uint8_t number8 = 0;
        uint16_t number16 = 0;
        uint32_t number32 = 0;
        // memcpy because a value may lie at an odd address. Sizes other than 1 and 2 read four
        // bytes, so an integer row has to have 1, 2 or 4.
        switch (row->size) {
        case 1:
            memcpy(&number8, value, 1);
            return QString::number(number8);
        case 2:
            memcpy(&number16, value, 2);
            return QString::number(number16);
        default:
            memcpy(&number32, value, 4);
            return QString::number(number32);
        }
    }
    const char *bytes = reinterpret_cast<const char *>(value);
    // strnlen stops at the row size, so a text that fills its field without an end mark is not
    // read past it.
    if (isTextRow(row))
        return QString::fromLatin1(bytes, int(strnlen(bytes, row->size)));
    return QString::fromLatin1(QByteArray(bytes, row->size).toHex(':'));
}

QString nameOf(const SchemaEntry *row)
{
    return QString::fromLatin1(row->name, int(strnlen(row->name, SCHEMA_NAME_SIZE)));
}

// Calls take(key, row, value) for each pair of the frame, after prefix bytes, with the rows
// lookup gives; false when its pairs cannot be read through.
template <typename Take>
bool forEachPair(const uint8_t *frame, Take take, unsigned prefix = 0, RowLookup lookup = altSettingsGetEntry)
{
    // The prefix raises the least size asked for, so that skipping it below cannot lead past the
    // packet.
    const uint8_t *end = klcpPacketEnd(frame, KLCP_MIN_PACKET_SIZE + prefix);
    if (!end)
        return false;
    // The packet's last byte is not part of the pairs.
    const uint8_t *bodyEnd = end - 1;
    const uint8_t *p = frame + KLCP_HEADER_SIZE + prefix;
    while (bodyEnd - p >= 2) {
        // Keys come high byte first: 03 E9 is 1001.
        const uint16_t key = uint16_t(p[0] << 8 | p[1]);
        p += 2;
        const SchemaEntry *row = lookup(key);
        // The frame carries no sizes, so after an unknown key the start of the next pair cannot be
        // found and the walk fails. The pairs before it have already gone to take, and callers
        // must drop them on false.
        if (!row || bodyEnd - p < row->size)
            return false;
        take(key, row, p);
        p += row->size;
    }
    return true;
}

// The identity settings of the reply; false when its pairs cannot be read through.
bool replyValues(const uint8_t *reply, Identity &values)
{
    return forEachPair(reply, [&values](uint16_t key, const SchemaEntry *row, const uint8_t *value) {
        if (!isIdentityKey(key))
            return;
        uint8_t host[4] = {};
        // shown() expects integers in host bytes, while the frame has them in the protocol's
        // order; texts and other bytes are passed as received.
        if (klcpIsIntegerRow(row))
            klcpGetIntegerValue(value, row, host);
        values.insert(key, {nameOf(row), shown(row, klcpIsIntegerRow(row) ? host : value)});
    });
}

// Takes the name from the schema as the other sources do; without a row the key number stands in
// for it.
Value valueOf(uint16_t key, const QString &value)
{
    const SchemaEntry *row = altSettingsGetEntry(key);
    return {row ? nameOf(row) : QString::number(key), value};
}

} // namespace

Identity ofImage()
{
    Identity identity;
    for (const uint16_t key : identityKeys) {
        const SchemaEntry *row = nullptr;
        uint8_t stored[valueRoom] = {};
        // A key without a stored value is left out, and changes() then does not ask for it in the
        // reply.
        if (getRawSetting(key, row, stored, valueRoom) && row)
            identity.insert(key, {nameOf(row), shown(row, stored)});
    }
    return identity;
}

QString changes(const uint8_t *fixedReply, const Identity &read)
{
    Identity now;
    if (!fixedReply || !replyValues(fixedReply, now))
        return QStringLiteral("its fixed settings cannot be read");
    QStringList changed;
    // Goes through the earlier values, so a key that just the reply has is no change. A serial
    // read as 123 and now 456 gives its name followed by "123, now 456".
    for (auto it = read.cbegin(); it != read.cend(); ++it) {
        if (!now.contains(it.key()))
            changed << QStringLiteral("%1 %2, now none").arg(it->name, it->value);
        else if (now.value(it.key()).value != it->value)
            changed << QStringLiteral("%1 %2, now %3").arg(it->name, it->value, now.value(it.key()).value);
    }
    return changed.join(QStringLiteral("; "));
}

bool loginPassword(const uint8_t *systemFrame, QString *password)
{
    bool found = false;
    // The password is written when its pair is met, before the rest of the frame is walked, so it
    // counts only when the function returns true.
    const bool whole = systemFrame
        && forEachPair(systemFrame, [&](uint16_t key, const SchemaEntry *row, const uint8_t *value) {
               if (key != keyPwdLogin || row->size != pwdLoginSize)
                   return;
               *password = storedLoginPassword(value, pwdLoginSize);
               found = true;
           });
    return whole && found;
}

bool loginFlagClear(const uint8_t *systemReply)
{
    if (!systemReply || klcpGetType(systemReply) != TP_SETTINGS || klcpGetSettingsKind(systemReply) != GET_SYSTEM)
        return false;
    bool read = false;
    // Without the flag in the reply the lookup gives an empty text, toUInt sets read to false, and
    // the answer is false. A false result can thus mean unknown as well as held.
    const uint flag = values(systemReply).value(keyLoginActive).value.toUInt(&read);
    // The range is tested before the cast, which would turn 256 into 0.
    return read && flag <= 0xFF && !loginFlagHeld(quint8(flag));
}

Identity values(const uint8_t *frame, unsigned prefix, RowLookup lookup)
{
    Identity all;
    const bool whole = frame && forEachPair(frame, [&all](uint16_t key, const SchemaEntry *row, const uint8_t *value) {
        uint8_t host[4] = {};
        if (klcpIsIntegerRow(row))
            klcpGetIntegerValue(value, row, host);
        all.insert(key, {nameOf(row), shown(row, klcpIsIntegerRow(row) ? host : value)});
    }, prefix, lookup);
    // All or nothing: pairs gathered before a failed walk are dropped, so an empty result also
    // stands for an unreadable frame.
    return whole ? all : Identity();
}

Identity ofSelected(const QString &mac, const QString &serial)
{
    Identity selected;
    // toHex in shown() writes lower case, and the comparison is by exact text: "1A:2B" would
    // differ from "1a:2b".
    selected.insert(KEY_MAC, valueOf(KEY_MAC, mac.toLower()));
    // Without a serial the comparison rests on the MAC alone; an empty one would be reported as a
    // change.
    if (!serial.isEmpty())
        selected.insert(KEY_SERIAL, valueOf(KEY_SERIAL, serial));
    return selected;
}

QString otherThanSelected(const uint8_t *fixedReply, const QString &mac, const QString &serial)
{
    return changes(fixedReply, ofSelected(mac, serial));
}

// what goes into the brackets, such as the list of differences from changes().
QString refusal(const QString &what)
{
    return QCoreApplication::translate("KL_EditSettings",
                                       "Programming refused: the dialer is no longer the one whose settings were "
                                       "read (%1). Select it again: it is read as it is now.")
        .arg(what);
}

} // namespace unitidentity
