#include "web/bodycheck.h"

#include "json/memberschema.h"
#include "json/settinggroups.h"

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
    static const QStringList words = {QStringLiteral("off"), QStringLiteral("info"), QStringLiteral("debug"),
                                      QStringLiteral("details"), QStringLiteral("verbose")};
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const MemberSchema schema;
    for (const SettingMember &member : systemGroup()) {
        const SchemaEntry *row = member.form == MemberForm::DebugLevel ? schema.row(member.key) : nullptr;
        if (!row)
            continue;
        const QString name = memberName(*row);
        const QJsonValue value = object.value(name);
        // A value that is no text is refused by the settings bridge itself.
        if (value.isString() && !words.contains(value.toString()))
            return QStringLiteral("%1 is no debug level (%2)").arg(name, words.join(QStringLiteral(", ")));
    }
    return QString();
}
