/*
 * Turns groups of stored settings into indented JSON and takes request bodies back into the store.
 * A writer fills jsonObject and finishDocument() serialises it. A reader runs parseBody(),
 * collects its writes in a local batch while it checks the members, and hands the batch to store()
 * only when all of them passed; refuse() logs the reason and supplies the false. jsonObject and
 * jsonDocument are shared by all these calls and overwritten by the next one, so calls on one
 * object must not overlap.
 */
#include "json/settingstofromjson.h"

#include "frame/tarnconstants.h"
#include "json/groupreader.h"
#include "json/calllistjson.h"
#include "json/groupwriter.h"
#include "json/iochanneldocument.h"
#include "json/iochannelkeys.h"
#include "json/iochannelreader.h"
#include "json/memberschema.h"
#include "json/modemjson.h"
#include "json/serveraddress.h"
#include "json/settinggroups.h"
#include "json/settingswritebatch.h"
#include "json/sysinputsjson.h"
#include "json/tempunitsjson.h"
#include "settings/channelconversions.h"
#include "store/dbstore.h"

#include <QDebug>
#include <QJsonParseError>

namespace {

// refuse() compares its reader name with this text to choose the log category, so the fixed reader
// has to pass this constant to every step.
const char fixedReader[] = "setFixedFromJsonKeyVal";

} // namespace

SettingsToFromJson::SettingsToFromJson(QObject *parent)
    : QObject(parent)
{
}

SettingsToFromJson::~SettingsToFromJson() = default;

// Call it last: it serialises jsonObject as it stands, and members inserted afterwards would not
// be in the returned text.
QByteArray SettingsToFromJson::finishDocument()
{
    jsonDocument = QJsonDocument(jsonObject);
    return jsonDocument.toJson(QJsonDocument::Indented);
}

// Both members are replaced even when the body is refused: after a syntax error the document is
// null and the object empty, so nothing of an earlier body can be taken for this one. The syntax
// error is tested first because a null document is no object either and would get the less exact
// reason. An array such as [1] parses without error and is stopped by the second test.
bool SettingsToFromJson::parseBody(const char *reader, const QByteArray &body)
{
    QJsonParseError error;
    jsonDocument = QJsonDocument::fromJson(body, &error);
    jsonObject = jsonDocument.object();
    if (error.error != QJsonParseError::NoError)
        return refuse(reader, QStringLiteral("the body is no JSON: %1 at %2").arg(error.errorString()).arg(error.offset));
    if (!jsonDocument.isObject())
        return refuse(reader, QStringLiteral("the body is no JSON object"));
    return true;
}

// The result is false in every case, so that a reader can log and leave in one return statement.
bool SettingsToFromJson::refuse(const char *reader, const QString &why)
{
    // Names the member and the rule, never the value: some members are secrets. The fixed
    // group logs on the default category, as all its lines do.
    if (qstrcmp(reader, fixedReader) == 0)
        qCritical().noquote() << reader << why;
    else
        qCCritical(app_d).noquote() << QStringLiteral("%1::%2():").arg(objectName(), QLatin1String(reader)) << why;
    return false;
}

// apply() puts its own writes back when it fails, so DbStoreInit(0) is reached only with the whole
// batch written. status is set only on that path; a caller that reads it after a refusal sees its
// own initial value. An empty batch writes nothing and still gets true.
bool SettingsToFromJson::store(const char *reader, SettingsWriteBatch &batch, int *status)
{
    if (!batch.apply())
        return refuse(reader, QStringLiteral("the store refused a write; nothing was changed"));
    const int committed = DbStoreInit(0);
    if (status)
        *status = committed;
    return true;
}

// Does not go through writeGroup(), which would start a new jsonObject and drop the permission
// inserted first, and which has no parameter for the Committed values asked for here. The
// permission shown is the member variable, not key 65001.
QByteArray SettingsToFromJson::setFixedToJsonKeyVal()
{
    jsonObject = QJsonObject();
    jsonObject.insert(QStringLiteral("allowEditFixedSettings"), m_allowEditFixedSettings);
    const MemberSchema schema;
    GroupWriter(schema, jsonObject, GroupWriter::Reads::Each, GroupWriter::Values::Committed).put(fixedGroup());
    const QByteArray text = finishDocument();
    qDebug() << "setFixedToJsonKeyVal" << "json=" << text;
    return text;
}

// The body is parsed before the permission is tested, so a malformed one is reported as malformed
// even while editing is off. A body without a single fixed member is refused, since otherwise it
// would still write key 65001. As only a permitted body gets that far, the value stored there is
// 0.
bool SettingsToFromJson::setFixedFromJsonKeyVal(const QByteArray &body)
{
    qDebug() << fixedReader << "json=" << body;
    if (!parseBody(fixedReader, body))
        return false;
    if (!m_allowEditFixedSettings)
        return refuse(fixedReader, QStringLiteral("the fixed settings may not be edited"));
    const MemberSchema schema;
    SettingsWriteBatch batch;
    GroupReader members(jsonObject, schema, batch);
    if (!members.take(fixedGroup()))
        return refuse(fixedReader, members.refusal());
    if (members.presentCount() == 0)
        return refuse(fixedReader, QStringLiteral("the body holds no fixed setting"));
    // The stored key holds the inverse of the permission.
    if (const SchemaEntry *row = schema.row(keyAllowEditFixedSettings))
        batch.add(*row, numberBytes(*row, m_allowEditFixedSettings ? 0 : 1));
    int status = 0;
    if (!store(fixedReader, batch, &status))
        return false;
    qDebug() << fixedReader << "result=" << "true" << "dbst=" << status;
    return true;
}

// A failed read is logged but does not hold the document back: the caller gets whatever the writer
// put into it.
QByteArray SettingsToFromJson::setSystemToJsonKeyVal()
{
    if (writeGroup(systemGroup(), GroupWriter::Reads::Chained))
        qCCritical(app_d).noquote() << QStringLiteral("%1::%2():").arg(objectName(), QStringLiteral("setSystemToJsonKeyVal"))
                                    << "Error! a get setting failed";
    return finishDocument();
}

bool SettingsToFromJson::setSystemFromJsonKeyVal(const QByteArray &body)
{
    return readGroup("setSystemFromJsonKeyVal", body, systemGroup());
}

QByteArray SettingsToFromJson::setEthernetToJsonKeyVal()
{
    if (writeGroup(ethernetGroup(), GroupWriter::Reads::Chained))
        qCCritical(app_d) << "setEthernetToJsonKeyVal" << "invalid result";
    return finishDocument();
}

bool SettingsToFromJson::setEthernetFromJsonKeyVal(const QByteArray &body)
{
    return readGroup("setEthernetFromJsonKeyVal", body, ethernetGroup());
}

QByteArray SettingsToFromJson::setServerToJsonKeyVal()
{
    // This has to come first, because writeGroup() replaces jsonObject and would discard the
    // address members inserted below.
    writeGroup(serverGroup(), GroupWriter::Reads::Each);
    // The address goes out whole; the web application edits it alone, so its port and path
    // members stay 0 and empty.
    const MemberSchema schema;
    // A key without a schema row has no member name, so its member is left out of the document.
    if (const SchemaEntry *host = schema.row(keyServerUrl))
        jsonObject.insert(memberName(*host), storedServerAddressText());
    if (const SchemaEntry *port = schema.row(keyServerPort))
        jsonObject.insert(memberName(*port), 0);
    if (const SchemaEntry *path = schema.row(keyServerScriptPath))
        jsonObject.insert(memberName(*path), QString());
    return finishDocument();
}

// takeServerAddress() runs after the listed members have been taken, and its writes join the same
// batch, so the address and the other server settings are stored together or not at all.
bool SettingsToFromJson::setServerFromJsonKeyVal(const QByteArray &body)
{
    return readGroup("setServerFromJsonKeyVal", body, serverGroup(), takeServerAddress);
}

QByteArray SettingsToFromJson::setGprsToJsonKeyVal()
{
    writeGroup(gprsGroup(), GroupWriter::Reads::Chained);
    return finishDocument();
}

bool SettingsToFromJson::setGprsFromJsonKeyVal(const QByteArray &body)
{
    return readGroup("setGprsFromJsonKeyVal", body, gprsGroup());
}

QByteArray SettingsToFromJson::setGsmToJsonKeyVal()
{
    writeGroup(gsmGroup(), GroupWriter::Reads::Chained);
    return finishDocument();
}

bool SettingsToFromJson::setGsmFromJsonKeyVal(const QByteArray &body)
{
    return readGroup("setGsmFromJsonKeyVal", body, gsmGroup());
}

// Mind the sense of the result: true means failure here, the reverse of the readers. Some callers
// add members afterwards, which works because jsonObject stays open until finishDocument().
bool SettingsToFromJson::writeGroup(const SettingGroup &members, GroupWriter::Reads reads)
{
    jsonObject = QJsonObject();
    const MemberSchema schema;
    GroupWriter writer(schema, jsonObject, reads);
    writer.put(members);
    return writer.failed();
}

// The members only fill the batch, so every return before store() leaves the store untouched. more
// runs only when the list was accepted, and it has to leave its reason in members, the one place
// from which the refusal is read.
bool SettingsToFromJson::readGroup(const char *reader, const QByteArray &body, const SettingGroup &group,
                                   MoreMembers more)
{
    if (!parseBody(reader, body))
        return false;
    const MemberSchema schema;
    SettingsWriteBatch batch;
    GroupReader members(jsonObject, schema, batch);
    if (!members.take(group) || (more && !more(members, schema, batch)))
        return refuse(reader, members.refusal());
    return store(reader, batch);
}

// The counterpart of readGroup() for bodies that a take function walks by itself; it gets the
// parsed object and gives its reason through the last argument instead of a GroupReader.
bool SettingsToFromJson::readBody(const char *reader, const QByteArray &body, TakeBody take)
{
    if (!parseBody(reader, body))
        return false;
    const MemberSchema schema;
    SettingsWriteBatch batch;
    QString refusal;
    if (!take(jsonObject, schema, batch, refusal))
        return refuse(reader, refusal);
    return store(reader, batch);
}

QByteArray SettingsToFromJson::setIoNamesToJsonKeyVal()
{
    const MemberSchema schema;
    jsonObject = ioNamesObject(schema);
    return finishDocument();
}

QByteArray SettingsToFromJson::setIoChannelToJsonKeyVal(int channel, const QMap<int, QString> &tempUnitTypes)
{
    jsonObject = QJsonObject();
    // Checked before anything is built for the channel; the object cleared above then goes out as
    // an empty document.
    if (!ioch::isChannel(channel)) {
        qCCritical(app_d) << "setIoChannelToJsonKeyVal" << "no channel" << channel;
        return finishDocument();
    }
    const MemberSchema schema;
    bool failed = false;
    jsonObject = ioChannelObject(schema, channel, tempUnitTypes, failed);
    if (failed)
        qCCritical(app_d) << "setIoChannelToJsonKeyVal" << "invalid result";
    return finishDocument();
}

// partner is set to noChannel before the first possible refusal and to the real value only after
// the store took the batch, so a caller never sees a partner for a body that failed. The
// thresholds are recalculated after the store for the same reason: a refused body must not touch
// them. Which channels need it is known only once take() has run.
bool SettingsToFromJson::setIoChannelFromJsonKeyVal(int channel, const QByteArray &body, quint8 *partner,
                                                    const QMap<int, QString> &tempUnitTypes)
{
    const char reader[] = "setIoChannelFromJsonKeyVal";
    if (partner)
        *partner = ioch::noChannel;
    if (!parseBody(reader, body))
        return false;
    const MemberSchema schema;
    SettingsWriteBatch batch;
    IoChannelReader channelReader(jsonObject, schema, batch, tempUnitTypes);
    if (!channelReader.take(channel))
        return refuse(reader, channelReader.refusal());
    if (!store(reader, batch))
        return false;
    for (int settings : channelReader.settingsChannels())
        recalcRawThresholds(settings);
    if (partner)
        *partner = channelReader.partner();
    return true;
}

bool SettingsToFromJson::setDeltaTFromJsonKeyVal(int channel, const QByteArray &body)
{
    const char reader[] = "setDeltaTFromJsonKeyVal";
    if (!parseBody(reader, body))
        return false;
    // The settings key is computed from the channel, so the number has to be checked before the
    // row is looked up.
    if (!ioch::isChannel(channel))
        return refuse(reader, QStringLiteral("the channel number %1 is not 0 to 7").arg(channel));
    const MemberSchema schema;
    const SchemaEntry *row = schema.row(ioch::key(channel, ioch::DeltaT));
    SettingsWriteBatch batch;
    GroupReader members(jsonObject, schema, batch);
    std::optional<QString> deltaT;
    // The missing row is tested first, as text() needs it, and the message is chosen by the same
    // test because members has no refusal to give when text() was not called.
    if (!row || !members.text(*row, deltaT))
        return refuse(reader, row ? members.refusal() : QStringLiteral("the unit has no deltaT"));
    // When text() succeeds without a value the batch stays empty, and the call ends in true with
    // nothing written.
    if (deltaT) {
        bool ok = false;
        const int milli = textToMilliValue(*deltaT, &ok);
        if (!ok)
            return refuse(reader, QStringLiteral("%1 is not a number").arg(memberName(*row)));
        batch.add(*row, numberBytes(*row, milli));
    }
    return store(reader, batch);
}

QByteArray SettingsToFromJson::setCallListToJsonKeyVal(int listNr)
{
    const MemberSchema schema;
    jsonObject = callListObject(schema, listNr);
    return finishDocument();
}

bool SettingsToFromJson::setCallListFromJsonKeyVal(const QByteArray &body)
{
    return readBody("setCallListFromJsonKeyVal", body, takeCallList);
}

// As with the other writers that log a failure, the document is returned all the same.
QByteArray SettingsToFromJson::setSysInputsToJsonKeyVal()
{
    const MemberSchema schema;
    bool failed = false;
    jsonObject = sysInputsObject(schema, failed);
    if (failed)
        qCCritical(app_d) << "setSysInputsToJsonKeyVal" << "invalid result";
    return finishDocument();
}

bool SettingsToFromJson::setSysInputsFromJsonKeyVal(const QByteArray &body)
{
    return readBody("setSysInputsFromJsonKeyVal", body, takeSysInputs);
}

QByteArray SettingsToFromJson::setModemToJsonKeyVal()
{
    const MemberSchema schema;
    bool failed = false;
    jsonObject = modemObject(schema, failed);
    return finishDocument();
}

bool SettingsToFromJson::setModemFromJsonKeyVal(const QByteArray &body)
{
    return readBody("setModemFromJsonKeyVal", body, takeModem);
}

QByteArray SettingsToFromJson::setSysInputsStatusToJsonKeyVal(const SysErrorStatus *record)
{
    jsonObject = sysInputsStatusObject(record);
    return finishDocument();
}

// Needs no schema: the caller's map is the only input passed on.
QByteArray SettingsToFromJson::setTempUnitsToJsonKeyVal(const QMap<int, QString> &tempUnitTypes)
{
    jsonObject = tempUnitsObject(tempUnitTypes);
    return finishDocument();
}
