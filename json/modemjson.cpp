/*
 * Writes the modem settings as one object with two nested ones, rs232 and cltSrvMode, and takes
 * such a body back into a batch. Both directions share the member lists below, so a key added
 * there counts for both. They differ in the server's address: the document has it only when the
 * schema lacks the server's name, while a body may carry it in either case.
 */
#include "json/modemjson.h"

#include "json/groupwriter.h"

namespace {

using F = MemberForm;

const QString serialMember = QStringLiteral("rs232");
const QString modesMember = QStringLiteral("cltSrvMode");
const quint16 keyRemoteServerAddress = 10015;  // settings versions before the server's name
const quint16 keyRemoteServerUrl = 10024;

// The codes the unit knows, more than the web application's lists name.
const int lowestBaudRate = 1;
const int highestBaudRate = 12;
const int highestParams = 4;
const int highestConnType = 3;

const SettingGroup &outerMembers()
{
    // modemObject() writes the first entry before the nested objects and the last one after them.
    // An entry added between the two would be taken from a body but not written.
    static const SettingGroup members = {{10001, F::Plain, 1}, {10023}};
    return members;
}

const SettingGroup &serialMembers()
{
    // The highest value stands before the lowest: 10009 takes 1 to 12, so a 0 is refused.
    static const SettingGroup members = {
        {10002, F::Switch}, {10003, F::Switch}, {10004, F::Switch}, {10005, F::Switch}, {10006, F::Switch},
        {10007, F::Switch}, {10008, F::Switch}, {10009, F::Plain, highestBaudRate, lowestBaudRate},
        {10010, F::Plain, highestParams},
    };
    return members;
}

// The remote server is named by its address, or from the version that has the name on, by
// the name; a body may still set the address.
SettingGroup modeMembers(bool withAddress)
{
    SettingGroup members = {{10011, F::Switch}, {10012, F::Switch}, {10013, F::Plain, highestConnType}, {10014, F::Switch}};
    if (withAddress)
        members.push_back({keyRemoteServerAddress, F::StaticAddress});
    members.insert(members.end(), {{keyRemoteServerUrl}, {10016}, {10017}, {10018, F::StaticAddress}, {10019}, {10020},
                                   {10021, F::OptionalAddress}, {10022, F::OptionalAddress}});
    return members;
}

} // namespace

SettingGroup modemMembers()
{
    SettingGroup members = outerMembers();
    const SettingGroup serial = serialMembers();
    const SettingGroup modes = modeMembers(true);
    members.insert(members.end(), serial.begin(), serial.end());
    members.insert(members.end(), modes.begin(), modes.end());
    return members;
}

QJsonObject modemObject(const MemberSchema &schema, bool &failed)
{
    QJsonObject object;
    QJsonObject serial;
    QJsonObject modes;
    GroupWriter outer(schema, object, GroupWriter::Reads::Chained);
    GroupWriter serialValues(schema, serial, GroupWriter::Reads::Chained);
    GroupWriter modeValues(schema, modes, GroupWriter::Reads::Chained);
    // One chain through the nested objects, in the document's order.
    outer.put(outerMembers().front());
    // Each writer knows only its own failure, so every step asks all the writers before it.
    if (!outer.failed())
        serialValues.put(serialMembers());
    if (!outer.failed() && !serialValues.failed())
        modeValues.put(modeMembers(schema.row(keyRemoteServerUrl) == nullptr));
    if (!outer.failed() && !serialValues.failed() && !modeValues.failed())
        outer.put(outerMembers().back());
    // insert() stores the nested object as it is at that moment, so this has to follow the
    // filling. After a failure the members read so far are still inserted.
    object.insert(serialMember, serial);
    object.insert(modesMember, modes);
    failed = outer.failed() || serialValues.failed() || modeValues.failed();
    return object;
}

bool takeModem(const QJsonObject &body, const MemberSchema &schema, SettingsWriteBatch &batch, QString &refusal)
{
    GroupReader outer(body, schema, batch);
    if (!outer.take(outerMembers())) {
        refusal = outer.refusal();
        return false;
    }
    const auto takeNested = [&](const QString &name, const SettingGroup &members) {
        const auto found = body.constFind(name);
        if (found == body.constEnd())
            return true;
        // A nested object may be missing, which changes nothing, but a null or a number in its
        // place is refused.
        if (!found.value().isObject()) {
            refusal = name + QStringLiteral(" is not an object");
            return false;
        }
        const QJsonObject nested = found.value().toObject();
        GroupReader reader(nested, schema, batch);
        if (!reader.take(members)) {
            // The nested reader knows only its own members, so the object's name is put in front
            // of its reason.
            refusal = name + QLatin1Char(' ') + reader.refusal();
            return false;
        }
        return true;
    };
    return takeNested(serialMember, serialMembers()) && takeNested(modesMember, modeMembers(true));
}
