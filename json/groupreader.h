#pragma once
// Checks the members of one settings group in a request body and turns them into the
// writes of a batch. It stops at the first member it refuses and says why.
#include "json/memberschema.h"
#include "json/settingmember.h"
#include "json/settingswritebatch.h"

#include <QJsonObject>
#include <QString>

#include <optional>

class GroupReader
{
public:
    GroupReader(const QJsonObject &body, const MemberSchema &schema, SettingsWriteBatch &batch);

    // Every member of the group that the schema and the body hold; false at the first refusal.
    // When the body switches DHCP on, the unit's own address may also be the one it holds.
    // A value held that comes back as it is (heldValueComesBack) is left unwritten.
    bool take(const SettingGroup &members);
    // How many members of the group the body held.
    int presentCount() const { return m_present; }

    // A member checked but not written; value stays empty when the body lacks the member.
    bool number(const SchemaEntry &row, std::optional<qint64> &value);
    bool text(const SchemaEntry &row, std::optional<QString> &value);
    // Adds text to the batch when it fits the row, else refuses it as member's.
    bool addText(const SchemaEntry &row, const QString &text, const QString &member);

    // Records the refusal ("<member> <why>", or why alone) and returns false.
    bool refuse(const QString &member, const QString &why);
    const QString &refusal() const { return m_refusal; }

private:
    bool dhcpDecision(const SettingGroup &members) const;
    // The body switches DHCP off.
    bool dhcpTurnedOff(const SettingGroup &members) const;
    // With DHCP switched off and no address in the body, the stored one stays: it must be
    // one a unit can use.
    bool storedHostAddressUsable(const SchemaEntry &row, const QString &name);
    bool takeMember(const SettingMember &member);
    // The body sends back the number the unit holds for a member whose held value comes back.
    bool sendsHeldValue(const SettingMember &member, const QJsonValue &value) const;
    bool takeNumber(const SchemaEntry &row, const QString &name, const QJsonValue &value, const SettingMember &member);
    bool takeText(const SchemaEntry &row, const QString &name, const QJsonValue &value);
    bool takeSwitch(const SchemaEntry &row, const QString &name, const QJsonValue &value);
    bool takeAddress(const SchemaEntry &row, const QString &name, const QJsonValue &value, MemberForm form);
    static bool isStoredNumber(const SchemaEntry &row, quint32 value);
    bool takeUrl(const SchemaEntry &row, const QString &name, const QJsonValue &value);
    bool takeDebugLevel(const SchemaEntry &row, const QString &name, const QJsonValue &value);
    bool takePassword(const SchemaEntry &row, const QString &name, const QJsonValue &value);
    bool takeMac(const SchemaEntry &row, const QString &name, const QJsonValue &value);
    bool checkNumber(const SchemaEntry &row, const QString &name, const QJsonValue &value, qint64 minimum,
                     qint64 maximum, qint64 &number);

    const QJsonObject &m_body;
    const MemberSchema &m_schema;
    SettingsWriteBatch &m_batch;
    bool m_dhcp = false;
    bool m_dhcpOff = false;
    int m_present = 0;
    QString m_refusal;
};

// The rules that a member's value meets whether it comes in a request body or in a settings
// file: each says why the value is refused, or is empty when it passes.

// A number within the row's integer range and the member's limits.
QString numberMisfit(const SchemaEntry &row, qint64 minimum, qint64 maximum, qint64 value);
// An on/off value: 0 or 1, nothing else.
QString switchMisfit(qint64 value);
// A URL that a tolerant parse takes, not empty, without blanks or control characters.
QString urlMisfit(const QString &text);
// Blanks, control characters and half characters only.
QString urlTextMisfit(const QString &text);
// A word that names a debug level; any other would switch the level off.
QString debugLevelWordMisfit(const QString &word);
// The address of a host (a unit's own): not 0.x.x.x, nor multicast, reserved or broadcast.
QString hostAddressMisfit(quint32 address);

// A JSON number that is a whole number a double holds exactly; none for anything else.
std::optional<qint64> wholeNumber(const QJsonValue &value);
// Why text does not fit the row's field (empty when it fits): it must leave room for the
// terminating NUL in UTF-8 and hold no NUL of its own, nor half of a character.
QString textMisfit(const SchemaEntry &row, const QString &text);
