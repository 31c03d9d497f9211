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
#include <QObject>

class GroupReader;
class MemberSchema;
class SettingsWriteBatch;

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

private:
    // Extra members of a group that its member list cannot describe.
    using MoreMembers = bool (*)(GroupReader &, const MemberSchema &, SettingsWriteBatch &);

    // Puts the group into a fresh jsonObject; true when a setting could not be read.
    bool writeGroup(const SettingGroup &members, GroupWriter::Reads reads);
    bool readGroup(const char *reader, const QByteArray &body, const SettingGroup &members,
                   MoreMembers more = nullptr);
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
