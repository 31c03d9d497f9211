#include "json/calllistjson.h"

#include "json/groupwriter.h"
#include "json/iochannelkeys.h"
#include "settings/typedsettings.h"

#include <QJsonArray>

namespace {

const QString listNrMember = QStringLiteral("listNr");
const QString itemsMember = QStringLiteral("items");
const QString namelessNumber = QStringLiteral("is given for an entry without a name");

quint16 nameKey(int list, int entry)
{
    return static_cast<quint16>(4001 + 100 * list + 3 * entry);
}

quint16 telnrKey(int list, int entry)
{
    return nameKey(list, entry) + 1;
}

quint16 acceptTimeKey(int list, int entry)
{
    return nameKey(list, entry) + 2;
}

bool hasAcceptTimes()
{
    const int kind = hardwareKind();
    return kind == 1 || kind == 2;
}

QJsonObject listObject(const MemberSchema &schema, int list)
{
    QJsonObject object;
    object.insert(listNrMember, list);
    QJsonArray items;
    for (int entry = 0; entry < callListEntries; ++entry) {
        QJsonObject item;
        GroupWriter(schema, item, GroupWriter::Reads::Each)
            .put({{nameKey(list, entry)}, {telnrKey(list, entry)}, {acceptTimeKey(list, entry)}});
        items.append(item);
    }
    object.insert(itemsMember, items);
    // The channels that alarm the list: those that have a kind and name it.
    QJsonArray inputs;
    for (int c = 0; c < ioch::channelCount; ++c) {
        if (getUint8SettingValue(ioch::key(c, ioch::IoType)) != 0 &&
            getUint8SettingValue(ioch::key(c, ioch::CallList)) == list)
            inputs.append(c);
    }
    object.insert(QStringLiteral("inputs"), inputs);
    return object;
}

// Only the models that answer calls have an accept time; the others keep 0. The one such a
// unit holds all the same, which its document shows, comes back as it is, and stays where
// the body sends none.
bool takeNoAcceptTime(const SchemaEntry &acceptTime, SettingsWriteBatch &batch, GroupReader &entryMembers)
{
    std::optional<qint64> time;
    if (!entryMembers.number(acceptTime, time))
        return false;
    if (!time)
        return true;
    const qint64 held = getUint8SettingValue(acceptTime.key);
    if (*time != 0 && *time != held)
        return entryMembers.refuse(memberName(acceptTime), QStringLiteral("is not 0: this model has no accept time"));
    batch.add(acceptTime, numberBytes(acceptTime, *time));
    return true;
}

// Whether an entry the unit holds without a name keeps the number it holds: the body sends
// that number or none.
bool heldAsIs(const QString &heldName, const std::optional<QString> &telnrText, quint16 telnrKey)
{
    const QString heldNumber = getQStringSettingValue(telnrKey);
    return heldName.isEmpty() && telnrText.value_or(heldNumber) == heldNumber;
}

bool takeEntry(const QJsonObject &item, int list, int entry, const MemberSchema &schema, SettingsWriteBatch &batch,
               GroupReader &members)
{
    const SchemaEntry *name = schema.row(nameKey(list, entry));
    const SchemaEntry *telnr = schema.row(telnrKey(list, entry));
    const SchemaEntry *acceptTime = schema.row(acceptTimeKey(list, entry));
    if (!name || !telnr || !acceptTime)
        return members.refuse(QString(), QStringLiteral("the unit has no call list entry %1").arg(entry));
    GroupReader entryMembers(item, schema, batch);
    std::optional<QString> nameText;
    std::optional<QString> telnrText;
    const bool taken = entryMembers.text(*name, nameText) &&
                       (!nameText || entryMembers.addText(*name, *nameText, memberName(*name))) &&
                       entryMembers.text(*telnr, telnrText) &&
                       (!telnrText || entryMembers.addText(*telnr, *telnrText, memberName(*telnr)));
    if (!taken)
        return members.refuse(QStringLiteral("item %1").arg(entry), entryMembers.refusal());
    // An entry without a name keeps no number: the name it ends with counts, the stored one
    // where the body sends none. A number sent for it would not be kept, unless the unit holds
    // the entry so (programmed by other means): then it comes back as it is.
    const QString heldName = getQStringSettingValue(name->key);
    if (nameText.value_or(heldName).isEmpty() && !heldAsIs(heldName, telnrText, telnr->key)) {
        if (!telnrText.value_or(QString()).isEmpty())
            return members.refuse(QStringLiteral("item %1 %2").arg(entry).arg(memberName(*telnr)), namelessNumber);
        batch.add(*telnr, textBytes(*telnr, QString()));
    }
    const bool timeTaken =
        hasAcceptTimes() ? entryMembers.take({{acceptTime->key}}) : takeNoAcceptTime(*acceptTime, batch, entryMembers);
    return timeTaken || members.refuse(QStringLiteral("item %1").arg(entry), entryMembers.refusal());
}

} // namespace

QJsonObject callListObject(const MemberSchema &schema, int listNr)
{
    if (listNr >= 0 && listNr < callListCount)
        return listObject(schema, listNr);
    QJsonArray lists;
    for (int list = 0; list < callListCount; ++list)
        lists.append(listObject(schema, list));
    QJsonObject object;
    object.insert(QStringLiteral("callLists"), lists);
    return object;
}

bool takeCallList(const QJsonObject &body, const MemberSchema &schema, SettingsWriteBatch &batch, QString &refusal)
{
    GroupReader members(body, schema, batch);
    const auto refuse = [&](const QString &why) {
        members.refuse(QString(), why);
        refusal = members.refusal();
        return false;
    };
    if (!body.contains(listNrMember))
        return refuse(QStringLiteral("listNr is missing"));
    const std::optional<qint64> list = wholeNumber(body.value(listNrMember));
    if (!list || *list < 0 || *list >= callListCount)
        return refuse(QStringLiteral("listNr is not a call list 0 to 2"));
    if (!body.contains(itemsMember))
        return refuse(QStringLiteral("items is missing"));
    if (!body.value(itemsMember).isArray())
        return refuse(QStringLiteral("items is not an array"));
    const QJsonArray items = body.value(itemsMember).toArray();
    if (items.size() > callListEntries)
        return refuse(QStringLiteral("items has more than %1 entries").arg(callListEntries));
    for (int entry = 0; entry < items.size(); ++entry) {
        if (!items.at(entry).isObject())
            return refuse(QStringLiteral("item %1 is not an object").arg(entry));
        if (!takeEntry(items.at(entry).toObject(), static_cast<int>(*list), entry, schema, batch, members)) {
            refusal = members.refusal();
            return false;
        }
    }
    return true;
}

namespace {

// Calls visit(telnr row, number) for each entry of the open image that holds a number but no name.
template <typename Visit>
void forEachNamelessNumber(const MemberSchema &schema, Visit visit)
{
    for (int list = 0; list < callListCount; ++list) {
        for (int entry = 0; entry < callListEntries; ++entry) {
            const SchemaEntry *name = schema.row(nameKey(list, entry));
            const SchemaEntry *telnr = schema.row(telnrKey(list, entry));
            if (!name || !telnr || !getQStringSettingValue(name->key).isEmpty())
                continue;
            const QString number = getQStringSettingValue(telnr->key);
            if (!number.isEmpty())
                visit(*telnr, number);
        }
    }
}

} // namespace

QMap<quint16, QString> namelessNumbersHeld(const MemberSchema &schema)
{
    QMap<quint16, QString> numbers;
    forEachNamelessNumber(schema, [&](const SchemaEntry &telnr, const QString &number) { numbers.insert(telnr.key, number); });
    return numbers;
}

QString storedCallListMisfit(const MemberSchema &schema, const QMap<quint16, QString> &unitNumbers)
{
    QString misfit;
    forEachNamelessNumber(schema, [&](const SchemaEntry &telnr, const QString &number) {
        if (misfit.isEmpty() && unitNumbers.value(telnr.key) != number)
            misfit = QStringLiteral("the setting %1 (key %2) %3").arg(memberName(telnr)).arg(telnr.key).arg(namelessNumber);
    });
    return misfit;
}
