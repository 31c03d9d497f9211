#pragma once
// The converter of every JSON document besides the settings groups: the unit list, the
// unit's live status, results, debug lines, the debug target and the settings-import check;
// and the reader of the small request bodies of the POST routes. Each writer returns the
// indented text of its document (members in ascending order of their names).
//
// Everything it is given is plain data: the caller turns its own records (the discovered
// units, the debug relay's lines) into the arguments. GUI thread only.
#include "json/unitlistjson.h"
#include "protocol/klcpstatusrecords.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

class RequestBody;

class ToFromJson : public QObject
{
    Q_OBJECT

public:
    // Takes the provider list "providercode.csv" of the working folder as it is now.
    explicit ToFromJson(QObject *parent = nullptr);
    ~ToFromJson() override;

    // Request bodies. A body of more than requestbody::maxBodyBytes, a body that is no JSON
    // object, or a member that is missing, of another type or too long is refused: the
    // reader logs why (never the value) and gives the empty text or false. accepted, when
    // given, tells a refusal from an accepted empty text.
    QString loginPasswdFromJson(const QByteArray &body, bool *accepted = nullptr);
    // A command line of at most requestbody::maxCliCommandBytes, without control characters.
    QString cliCommandFromJson(const QByteArray &body, bool *accepted = nullptr);
    // The member "file" as a name of folder: a plain name (isPlainFileName), given only when
    // folder exists (folderMustExist, for a file about to be written) or when something of
    // that name exists in folder (for a file to be read); never a symbolic link. The caller
    // joins it to folder.
    QString fileFromJson(const QByteArray &body, const QString &folder, bool folderMustExist);
    // "chNr" (a channel 0 to 7) and "set" (0 or 1). On false both are left as they were.
    bool outputFromJson(const QByteArray &body, quint8 &chNr, quint8 &set);

    // {"dialers": [...]}: the units in list order, without the one whose mac is macFilter.
    QByteArray dialersToJson(const QVector<UnitListEntry> &units, const QString &macFilter);

    // The unit's live status: from its all-status records (eight channel records, one modem
    // record), or from the store's status area when the pointer is null.
    QByteArray ioStatusToJson(const IoChannelStatus *records);
    QByteArray gsmStatusToJson(const GsmInfoStatus *record);
    QByteArray countersToJson();

    QByteArray programResultToJson(bool result);
    QByteArray locationReadyToJson(bool ready);
    // Takes every line of the debug relay's list, which is left empty.
    QByteArray traceDataToJson(QStringList &traceLines);
    QByteArray dbgUdpTargetToJson(const QString &ipAddr, quint16 port, int enable);

    // Checks the settings file fileName in folder against the unit's image settingsFile (the
    // open image) before an import; json receives the check's document. See importcheck.h.
    bool importMismatchToJson(const QString &settingsFile, const QString &folder, const QString &fileName,
                              QByteArray &json);
    // The same for a private copy of the file, at a path of the caller's own.
    bool importCopyMismatchToJson(const QString &settingsFile, const QString &copy, QByteArray &json);

private:
    void loadProviderCodes();
    QByteArray finishDocument(const QJsonObject &object);
    // Keeps the parsed body as the converter's document and logs a refusal.
    void takeBody(const RequestBody &body, const char *reader);

    QMap<QString, QString> providerNames;  // provider code to name
    QJsonObject jsonObject;
    QJsonDocument jsonDocument;
};
