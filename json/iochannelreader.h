#pragma once
// Takes the body of one I/O channel into the writes of a batch. The body is the channel's
// document; its settings go to the channel, or, when the channel is one of a PT100 3-wire
// pair, to the pair's higher channel with a copy on the lower one, so that both hold the
// pair's settings. The kind in the body forms or dissolves a pair: a pair holds 7 on its
// lower and 6 on its higher channel, and the channel that leaves a pair becomes a plain
// contact input again.
#include "json/groupreader.h"
#include "json/iochannelkeys.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVector>

#include <optional>

// The members of a channel that are taken as they come, with their limits.
SettingGroup ioChannelMembers(int channel);
// The rules of a channel's kind (one its hardware takes, allowed as allowedChannelKinds gives
// them; 0, no kind, only where allowed) and of its number (the channel's own); empty when the
// value passes.
QString channelKindMisfit(qint64 kind, bool noneAllowed, const QByteArray &allowed);
QString channelNumberMisfit(qint64 number, int channel);

class IoChannelReader
{
public:
    IoChannelReader(const QJsonObject &body, const MemberSchema &schema, SettingsWriteBatch &batch,
                    const QMap<int, QString> &tempUnitTypes);

    // The body for channel (0 to 7); false at the first member refused, with the reason.
    bool take(int channel);
    const QString &refusal() const { return m_members.refusal(); }

    // The further channel that the writes concern and the unit must be sent: the partner of
    // the pair, or the channel that left it; ioch::noChannel for none.
    quint8 partner() const { return m_partner; }
    // The channels that received the settings: their raw thresholds follow from them.
    const QVector<int> &settingsChannels() const { return m_settingsChannels; }

private:
    bool checkChannelNumber(int channel);
    // The contact type (acdc) follows from pulses and kind: the body may send it back as the
    // document showed it or as it is after the change, no other value.
    bool checkAcdc(int channel, int shown, int after);
    bool takeKind(int channel, std::optional<int> &kind);
    // Puts the kinds of the channel or of its pair; returns the settings channel's kind.
    int placeKinds(int channel, const std::optional<int> &kind, bool paired);
    bool takeValues(int settings);
    bool takeDeltaT(int channel, int settings, int settingsKind);
    bool takeScale(int settings, int settingsKind);
    bool takeUnit(int channel, int settings, int settingsKind);
    bool milliText(int settings, ioch::Offset offset, std::optional<qint32> &value);
    bool text(int settings, ioch::Offset offset, std::optional<QString> &value);
    void putNumber(int channel, ioch::Offset offset, qint64 value);
    bool putText(int channel, ioch::Offset offset, const QString &value);
    // Puts the value to the settings channel and its copy.
    void putSettingNumber(ioch::Offset offset, qint64 value);
    bool putSettingText(ioch::Offset offset, const QString &value);
    void leavePair(int former);

    const QJsonObject &m_body;
    const MemberSchema &m_schema;
    SettingsWriteBatch &m_batch;
    const QMap<int, QString> &m_tempUnitTypes;
    GroupReader m_members;
    quint8 m_partner = ioch::noChannel;
    QVector<int> m_settingsChannels;
};
