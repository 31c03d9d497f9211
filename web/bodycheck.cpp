#include "web/bodycheck.h"

#include <QJsonDocument>
#include <QJsonParseError>

bool isJsonObjectBody(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError && document.isObject();
}
