#pragma once
// The settings of the open image against the rules that the readers apply to the same values
// in a request body, for an image that is to take the place of the one in use (a settings
// file that is imported): what the unit would be sent must pass as it would over the web.
// The image is read as it stands: a text past its field, or an integer wider than its
// row, is refused, never cut or read as empty.
#include "json/memberschema.h"
#include "json/settingmember.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QVector>

#include <optional>

// The numbers of the unit's image, by key, read before a file's image takes its place: a
// file may carry back a value the unit holds though a body could not set it now, as the web
// takes it back (heldValueComesBack, and an error input's id at its pair).
using HeldNumbers = QHash<quint16, qint64>;
// The number settings among keys, which the open image holds values for.
HeldNumbers heldNumbers(const QVector<quint16> &keys);

class StoredSettingsCheck
{
public:
    // The rows of schema; the image's own settings version limits them (MemberSchema).
    // held: the unit's numbers (heldNumbers), none when the file replaces no unit's image.
    StoredSettingsCheck(const MemberSchema &schema, const HeldNumbers &held = {});

    // Every setting of the active table that the image holds fits its row: a text ends
    // within its field and is UTF-8, an integer uses no byte beyond its size, raw bytes are
    // no longer than the field.
    bool fitRows();
    // The members of a group by their forms and limits; a group whose DHCP switch is on
    // makes its static addresses optional, as a body that switches it on does.
    bool group(const SettingGroup &members);
    // A rule of its own for key: misfit is why its value is refused, empty when it passes.
    bool rule(quint16 key, const QString &misfit);
    // Each error input at one pair, unless the unit holds it so.
    bool errorInputs();

    // The newest value of key as its row says (signed or not), none when the image holds
    // none or the unit has no such setting.
    std::optional<qint64> number(quint16 key) const;
    std::optional<QString> text(quint16 key) const;

    // "the setting <name> (key <key>) <why>" of the first refusal.
    const QString &refusal() const { return m_refusal; }

private:
    bool fitRow(const SchemaEntry &row);
    bool member(const SettingMember &member, bool dhcp);
    bool refuse(const SchemaEntry &row, const QString &why);
    // The unit holds value for the member, which may come back as held.
    bool isHeld(const SettingMember &member, qint64 value) const;

    const MemberSchema &m_schema;
    const HeldNumbers m_held;
    QString m_refusal;
};

// Why the open image's settings must not be imported in place of a unit's image that holds
// held: the first setting of it that a request body could not set, by the rule it breaks;
// empty when all pass. heldServerKeys: the unit's data server address (storedServerKeys),
// which comes back as it is, as the web takes it back. channelKinds: the kinds each
// channel's hardware allows on the unit that takes the settings (by channel, as
// allowedChannelKindsMap gives them).
QString storedSettingsProblem(const HeldNumbers &held, const QString &heldServerKeys,
                              const QMap<int, QByteArray> &channelKinds);
