/*
 * Turns the power-fail and error input settings into JSON and back, and reports the present state
 * of those inputs. The same member tables serve both directions: sysInputsObject() writes them out
 * through GroupWriter, and takeSysInputs() checks a body against them through GroupReader. The
 * position of an element in "errors" is its pair number, from which the setting keys are computed.
 * Once the pairs have been read one by one, errorIdClash() judges the ids that would result
 * against those held. The state document has its own path: from a status record when there is one,
 * otherwise from status keys in the store.
 */
#include "json/sysinputsjson.h"

#include "json/groupwriter.h"
#include "protocol/klcpstatusrecords.h"
#include "settings/typedsettings.h"

#include <QJsonArray>
#include <QVector>

namespace {

const QString errorsMember = QStringLiteral("errors");
const int errorPairs = errorInputPairs;
const int firstErrorId = 100;
const int lastErrorId = 110;
const int maxCallList = 3;

quint16 reportEnableKey(int pair)
{
    // A pair takes two neighbouring keys, the id first: pair 0 has 7001 and 7002, pair 10 has 7021
    // and 7022.
    return errorIdKey(pair) + 1;
}

// In the order the unit reads them.
const SettingGroup &valueMembers()
{
    using F = MemberForm;
    // 6006 stands before 6005 on purpose. Sorting the table by key would change which members are
    // left out when a chained read fails.
    static const SettingGroup members = {
        {6001, F::Plain, maxCallList}, {6002, F::Switch}, {6003, F::Switch}, {6004, F::Plain, maxCallList},
        {6006, F::Switch},             {6005, F::Switch}, {6007, F::Switch}, {6008},
    };
    return members;
}

SettingGroup pairMembers(int pair)
{
    // The upper limit comes before the lower one in a member's initializer, so an id must lie from
    // 100 to 110.
    return {{errorIdKey(pair), MemberForm::Plain, lastErrorId, firstErrorId}, {reportEnableKey(pair), MemberForm::Switch}};
}

// The ids after the body, against those the unit holds.
QString errorIdsMisfit(const QJsonArray &errors, const MemberSchema &schema)
{
    QVector<qint64> ids;
    QVector<qint64> held;
    for (int pair = 0; pair < errorPairs; ++pair) {
        const SchemaEntry *row = schema.row(errorIdKey(pair));
        // A pair without a row gets -1 in both lists, which errorIdClash() passes over.
        held << (row ? getUint8SettingValue(errorIdKey(pair)) : -1);
        // A body may carry fewer elements than there are pairs. The pairs past its end keep their
        // held id, so a new id is also compared with inputs the body does not mention.
        if (pair < errors.size())
            ids << (row ? wholeNumber(errors.at(pair).toObject().value(memberName(*row))).value_or(-1) : -1);
        else
            ids << held.last();
    }
    const std::optional<ErrorIdClash> clash = errorIdClash(ids, held);
    if (!clash)
        return QString();
    return QStringLiteral("errors element %1 names error input %2, which stands at element %3 too")
        .arg(clash->pair)
        .arg(ids.at(clash->pair))
        .arg(clash->other);
}

// Status keys of the state document.
const quint16 statusPowerFailId = 3181;
const quint16 statusPowerFailActive = 3182;
const quint16 statusFirstError = 3201;

int idOf(quint8 state)
{
    return state & SYS_ERROR_ID_MASK;
}

int activeOf(quint8 state)
{
    // The top bit is the active flag: a state byte of 228 gives 1, one of 100 gives 0.
    return state >> 7;
}

} // namespace

quint16 errorIdKey(int pair)
{
    return static_cast<quint16>(7001 + 2 * pair);
}

std::optional<ErrorIdClash> errorIdClash(const QVector<qint64> &ids, const QVector<qint64> &held)
{
    for (int pair = 0; pair < ids.size(); ++pair) {
        // An unchanged id is passed over here but still counts as the other side of a clash. A
        // pair beyond the end of held is treated as changed.
        if (ids.at(pair) < 0 || (pair < held.size() && ids.at(pair) == held.at(pair)))
            continue;
        // The search covers earlier pairs as well as later ones. With 100, 101 held, new ids 101,
        // 101 give the clash {0, 1}, while the swap 101, 100 passes because only the final ids are
        // compared.
        for (int other = 0; other < ids.size(); ++other) {
            if (other != pair && ids.at(other) == ids.at(pair))
                return ErrorIdClash{pair, other};
        }
    }
    return std::nullopt;
}

SettingGroup sysInputsMembers()
{
    SettingGroup members = valueMembers();
    for (int pair = 0; pair < errorPairs; ++pair) {
        const SettingGroup pairGroup = pairMembers(pair);
        members.insert(members.end(), pairGroup.begin(), pairGroup.end());
    }
    return members;
}

QJsonObject sysInputsObject(const MemberSchema &schema, bool &failed)
{
    QJsonObject object;
    GroupWriter values(schema, object, GroupWriter::Reads::Chained);
    values.put(valueMembers());
    failed = values.failed();
    QJsonArray errors;
    for (int pair = 0; pair < errorPairs; ++pair) {
        QJsonObject error;
        // After the first failure the remaining pairs are not read and stay empty objects, so an
        // element's index still equals its pair number.
        if (!failed) {
            GroupWriter pairValues(schema, error, GroupWriter::Reads::Chained);
            pairValues.put(pairMembers(pair));
            failed = pairValues.failed();
        }
        errors.append(error);
    }
    object.insert(errorsMember, errors);
    return object;
}

bool takeSysInputs(const QJsonObject &body, const MemberSchema &schema, SettingsWriteBatch &batch, QString &refusal)
{
    GroupReader members(body, schema, batch);
    const auto refuse = [&](const QString &why) {
        refusal = why;
        return false;
    };
    if (!members.take(valueMembers()))
        return refuse(members.refusal());
    const auto found = body.constFind(errorsMember);
    // A body without "errors" is accepted and leaves every pair as it is.
    if (found == body.constEnd())
        return true;
    if (!found.value().isArray())
        return refuse(QStringLiteral("errors is not an array"));
    const QJsonArray errors = found.value().toArray();
    if (errors.size() > errorPairs)
        return refuse(QStringLiteral("errors has more than %1 elements").arg(errorPairs));
    for (int pair = 0; pair < errors.size(); ++pair) {
        const QString element = QStringLiteral("errors element %1").arg(pair);
        if (!errors.at(pair).isObject())
            return refuse(element + QStringLiteral(" is not an object"));
        const QJsonObject error = errors.at(pair).toObject();
        const SchemaEntry *errorId = schema.row(errorIdKey(pair));
        // The id is required even when only the switch is to change. A pair for which the unit has
        // no row is refused here too.
        if (!errorId || !error.contains(memberName(*errorId)))
            return refuse(element + QStringLiteral(" names no error input"));
        GroupReader pairMembersTaken(error, schema, batch);
        if (!pairMembersTaken.take(pairMembers(pair)))
            return refuse(element + QLatin1Char(' ') + pairMembersTaken.refusal());
    }
    // This has to wait until every element has been checked, since two elements may exchange their
    // ids and neither can be judged alone.
    const QString misfit = errorIdsMisfit(errors, schema);
    return misfit.isEmpty() || refuse(misfit);
}

QJsonObject sysInputsStatusObject(const SysErrorStatus *record)
{
    QJsonObject object;
    QJsonArray errors;
    if (record) {
        object.insert(QStringLiteral("pwrFailId"), idOf(record->error[0]));
        object.insert(QStringLiteral("pwrFailActive"), activeOf(record->error[0]));
        // Entry 0 of the record is the power-fail input, so error input i goes to element i - 1 of
        // the array.
        for (int i = 1; i <= errorPairs; ++i) {
            QJsonObject error;
            error.insert(QStringLiteral("errorId"), idOf(record->error[i]));
            error.insert(QStringLiteral("errorActive"), activeOf(record->error[i]));
            errors.append(error);
        }
    } else {
        // One chain of reads: the member of a read that fails shows 0, and nothing after it is read.
        bool reading = true;
        const auto put = [&reading](QJsonObject &into, quint16 key) {
            if (!reading)
                return;
            const SchemaEntry *entry = nullptr;
            quint8 value = 0;
            reading = rtsetGetUint8Setting(key, entry, value);
            // A key without an entry has no member name, so nothing is added for it.
            if (entry)
                into.insert(memberName(*entry), value);
        };
        put(object, statusPowerFailId);
        put(object, statusPowerFailActive);
        for (int i = 0; i < errorPairs; ++i) {
            QJsonObject error;
            // Each input takes two status keys: the first 3201 and 3202, the eleventh 3221 and
            // 3222.
            put(error, static_cast<quint16>(statusFirstError + 2 * i));
            put(error, static_cast<quint16>(statusFirstError + 2 * i + 1));
            errors.append(error);
        }
    }
    object.insert(errorsMember, errors);
    return object;
}
