/*
 * Reads small request bodies and writes JSON documents, leaving the content to free functions and
 * keeping the last document in the converter. Each reader parses its body with a RequestBody,
 * applies rules of its own, and then passes it to takeBody(), which stores the document and logs a
 * refusal. Each writer gets an object from its builder and passes it to finishDocument(), which
 * stores it and returns the text. Both sides overwrite the same two members, so these hold only
 * the latest request or answer.
 */
#include "json/tofromjson.h"

#include "frame/tarnconstants.h"
#include "json/importcheck.h"
#include "json/iostatusjson.h"
#include "json/modemstatusjson.h"
#include "json/providercodes.h"
#include "json/requestbody.h"
#include "json/resultjson.h"
#include "settings/channelconversions.h"

#include <QDir>
#include <QFileInfo>

ToFromJson::ToFromJson(QObject *parent)
    : QObject(parent)
{
    // The names are taken once per converter; a provider list that changes later is seen by
    // converters created after that.
    loadProviderCodes();
}

ToFromJson::~ToFromJson() = default;

void ToFromJson::loadProviderCodes()
{
    // Read from disk only when the file changed since the last converter looked.
    providerNames = ProviderCodeCache::workingFolderList().names();
}

QByteArray ToFromJson::finishDocument(const QJsonObject &object)
{
    // The object is stored first because the document is made from the member, which keeps the two
    // in step.
    jsonObject = object;
    jsonDocument = QJsonDocument(jsonObject);
    return jsonDocument.toJson(QJsonDocument::Indented);
}

void ToFromJson::takeBody(const RequestBody &body, const char *reader)
{
    // Readers call this after their last check, so that a refusal they added themselves is logged
    // as well as one found in parsing. The document is stored even when the body was refused.
    jsonDocument = body.document();
    jsonObject = body.object();
    if (!body.ok())
        qCWarning(app_d).noquote() << QStringLiteral("%1::%2():").arg(objectName(), QLatin1String(reader))
                                   << "refused:" << body.refusal();
}

QString ToFromJson::loginPasswdFromJson(const QByteArray &body, bool *accepted)
{
    RequestBody request(body);
    const auto password = request.text(QStringLiteral("loginPasswd"), requestbody::maxPasswordBytes);
    takeBody(request, "loginPasswdFromJson");
    // An empty password that was accepted and a refused body both return empty text; only this
    // flag tells them apart.
    if (accepted)
        *accepted = password.has_value();
    return password.value_or(QString());
}

QString ToFromJson::cliCommandFromJson(const QByteArray &body, bool *accepted)
{
    RequestBody request(body);
    auto command = request.text(QStringLiteral("cliCommand"), requestbody::maxCliCommandBytes);
    // The test needs a value, so a command that is missing or too long keeps its first refusal.
    if (command && hasControlCharacter(*command))
        command = request.refuse(QStringLiteral("cliCommand holds a control character"));
    takeBody(request, "cliCommandFromJson");
    if (accepted)
        *accepted = command.has_value();
    return command.value_or(QString());
}

QString ToFromJson::fileFromJson(const QByteArray &body, const QString &folder, bool folderMustExist)
{
    RequestBody request(body);
    auto name = request.text(QStringLiteral("file"), requestbody::maxFileNameBytes);
    // The name is checked before it is joined to folder below, so a name with a path in it never
    // reaches the file system.
    if (name && !isPlainFileName(*name))
        name = request.refuse(QStringLiteral("file is no plain file name"));
    else if (name && !QFileInfo(folder).isDir())
        name = request.refuse(QStringLiteral("the folder of file does not exist"));
    if (name) {
        // A link could lead a write or a read out of the folder.
        const QFileInfo entry(QDir(folder).filePath(*name));
        // The link test comes before exists(), which follows links and is false for one whose
        // target is missing. It also applies to a file about to be written, where a missing entry
        // is otherwise accepted.
        if (entry.isSymLink())
            name = request.refuse(QStringLiteral("file is a symbolic link"));
        else if (!folderMustExist && !entry.exists())
            name = request.refuse(QStringLiteral("file does not exist"));
    }
    takeBody(request, "fileFromJson");
    return name.value_or(QString());
}

bool ToFromJson::outputFromJson(const QByteArray &body, quint8 &chNr, quint8 &set)
{
    RequestBody request(body);
    const auto channel = request.number(QStringLiteral("chNr"), 0, IO_CHANNEL_COUNT - 1);
    const auto state = request.number(QStringLiteral("set"), 0, 1);
    takeBody(request, "outputFromJson");
    // Both members are read before either argument is written, so a valid chNr with a bad set
    // changes nothing. The ranges above make the casts to quint8 lossless.
    if (!channel || !state)
        return false;
    chNr = static_cast<quint8>(*channel);
    set = static_cast<quint8>(*state);
    return true;
}

QByteArray ToFromJson::dialersToJson(const QVector<UnitListEntry> &units, const QString &macFilter)
{
    return finishDocument(unitListObject(units, macFilter));
}

QByteArray ToFromJson::ioStatusToJson(const IoChannelStatus *records)
{
    return finishDocument(ioStatusObject(records));
}

QByteArray ToFromJson::gsmStatusToJson(const GsmInfoStatus *record)
{
    // The provider names loaded at construction are handed over along with the record.
    return finishDocument(modemStatusObject(record, providerNames));
}

QByteArray ToFromJson::countersToJson()
{
    return finishDocument(countersObject());
}

QByteArray ToFromJson::programResultToJson(bool result)
{
    return finishDocument(programResultObject(result));
}

QByteArray ToFromJson::locationReadyToJson(bool ready)
{
    return finishDocument(locationReadyObject(ready));
}

QByteArray ToFromJson::traceDataToJson(QStringList &traceLines)
{
    // The list is passed by reference and emptied, so a second call returns only lines added
    // since.
    return finishDocument(traceDataObject(traceLines));
}

QByteArray ToFromJson::dbgUdpTargetToJson(const QString &ipAddr, quint16 port, int enable)
{
    return finishDocument(dbgUdpTargetObject(ipAddr, port, enable));
}

bool ToFromJson::importMismatchToJson(const QString &settingsFile, const QString &folder, const QString &fileName,
                                      QByteArray &json)
{
    QJsonObject object;
    // The result is true when the file matches, despite the method's name. The document is written
    // in both cases, so json is always replaced.
    const bool match = importMismatchCheck(settingsFile, folder, fileName, object);
    json = finishDocument(object);
    return match;
}

bool ToFromJson::importCopyMismatchToJson(const QString &settingsFile, const QString &copy, QByteArray &json)
{
    QJsonObject object;
    const bool match = importCopyMismatchCheck(settingsFile, copy, object);
    json = finishDocument(object);
    return match;
}
