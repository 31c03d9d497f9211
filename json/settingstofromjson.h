#pragma once
// The settings converter: for every settings group a writer, which returns the group as the
// web application's JSON (one flat object, members named by the schema), and a reader, which
// takes a request body back into the store. A reader checks the whole body before it writes
// anything: it returns true only when every member it holds was accepted, written and
// committed, and on false the store is as it was.
#include "json/groupwriter.h"
#include "json/settingmember.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>

class GroupReader;
class MemberSchema;
class SettingsWriteBatch;
struct SysErrorStatus;

class SettingsToFromJson : public QObject
{
    Q_OBJECT

public:
    explicit SettingsToFromJson(QObject *parent = nullptr);
    ~SettingsToFromJson() override;

    // The program-wide permission to edit the fixed settings, which the owner passes on: the
    // fixed document shows it, and the fixed reader refuses every body without it.
    void setAllowEditFixedSettings(bool allow) { m_allowEditFixedSettings = allow; }
    bool allowEditFixedSettings() const { return m_allowEditFixedSettings; }

    QByteArray setFixedToJsonKeyVal();
    bool setFixedFromJsonKeyVal(const QByteArray &body);
    QByteArray setSystemToJsonKeyVal();
    bool setSystemFromJsonKeyVal(const QByteArray &body);
    QByteArray setEthernetToJsonKeyVal();
    bool setEthernetFromJsonKeyVal(const QByteArray &body);
    QByteArray setServerToJsonKeyVal();
    bool setServerFromJsonKeyVal(const QByteArray &body);
    QByteArray setGprsToJsonKeyVal();
    bool setGprsFromJsonKeyVal(const QByteArray &body);
    QByteArray setGsmToJsonKeyVal();
    bool setGsmFromJsonKeyVal(const QByteArray &body);

    // The channels that the hardware has, and one channel (0 to 7; any other number gives an
    // empty document). tempUnitTypes names the temperature units by their codes.
    QByteArray setIoNamesToJsonKeyVal();
    QByteArray setIoChannelToJsonKeyVal(int channel, const QMap<int, QString> &tempUnitTypes);
    // partner, when given, receives the further channel to send to the unit (255 for none).
    bool setIoChannelFromJsonKeyVal(int channel, const QByteArray &body, quint8 *partner,
                                    const QMap<int, QString> &tempUnitTypes);
    // deltaT in thousandths as it is; the caller recomputes the channel's raw thresholds.
    bool setDeltaTFromJsonKeyVal(int channel, const QByteArray &body);
    // List 0, 1 or 2, or all three for any other number.
    QByteArray setCallListToJsonKeyVal(int listNr);
    bool setCallListFromJsonKeyVal(const QByteArray &body);
    QByteArray setSysInputsToJsonKeyVal();
    bool setSysInputsFromJsonKeyVal(const QByteArray &body);
    QByteArray setModemToJsonKeyVal();
    bool setModemFromJsonKeyVal(const QByteArray &body);
    // The state of the system inputs from the unit's record, or from the store without one.
    QByteArray setSysInputsStatusToJsonKeyVal(const SysErrorStatus *record);
    QByteArray setTempUnitsToJsonKeyVal(const QMap<int, QString> &tempUnitTypes);

private:
    // Extra members of a group that its member list cannot describe.
    using MoreMembers = bool (*)(GroupReader &, const MemberSchema &, SettingsWriteBatch &);
    // A group that is more than a list of members: its writes, or false and why.
    using TakeBody = bool (*)(const QJsonObject &, const MemberSchema &, SettingsWriteBatch &, QString &);

    // Puts the group into a fresh jsonObject; true when a setting could not be read.
    bool writeGroup(const SettingGroup &members, GroupWriter::Reads reads);
    bool readGroup(const char *reader, const QByteArray &body, const SettingGroup &members,
                   MoreMembers more = nullptr);
    bool readBody(const char *reader, const QByteArray &body, TakeBody take);
    QByteArray finishDocument();
    // jsonDocument and jsonObject from the body; false (logged) unless it is a JSON object.
    bool parseBody(const char *reader, const QByteArray &body);
    bool refuse(const char *reader, const QString &why);
    // Writes and commits the batch; status receives the store's DbStatus.
    bool store(const char *reader, SettingsWriteBatch &batch, int *status = nullptr);

    QJsonObject jsonObject;
    QJsonDocument jsonDocument;
    bool m_allowEditFixedSettings = false;
};
