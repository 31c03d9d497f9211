/*
 * Checks request bodies before they are applied: one function tests that the body is a JSON
 * object, the other looks for unknown debug level words.
 */
#include "web/bodycheck.h"

#include "json/memberschema.h"
#include "json/settinggroups.h"
#include "json/groupreader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>

bool isJsonObjectBody(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError && document.isObject();
}

QString debugLevelMisfit(const QByteArray &body)
{
    // A body that is not an object becomes an empty one here and yields no misfit, so
    // isJsonObjectBody has to refuse it.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const MemberSchema schema;
    for (const SettingMember &member : systemGroup()) {
        const SchemaEntry *row = member.form == MemberForm::DebugLevel ? schema.row(member.key) : nullptr;
        if (!row)
            continue;
        const QString name = memberName(*row);
        // A member absent from the body gives an undefined value, which is no string and so
        // passes.
        const QJsonValue value = object.value(name);
        // A value that is no text is refused by the settings bridge itself.
        const QString misfit = value.isString() ? debugLevelWordMisfit(value.toString()) : QString();
        if (!misfit.isEmpty())
            return name + QLatin1Char(' ') + misfit;
    }
    return QString();
}
