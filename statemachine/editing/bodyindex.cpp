/*
 * Takes one small whole number out of a JSON request body, passing a number or a digit text
 * through the same range test and reporting absence and unusable values as two different negative
 * codes.
 */
#include "statemachine/editing/bodyindex.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace bodyindex {

int read(const QByteArray &body, const QString &name)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject() || !document.object().contains(name))
        return Missing;
    const QJsonValue value = document.object().value(name);
    double number = -1;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        number = value.toString().trimmed().toUInt(&ok);
        if (!ok)
            return Invalid;
    } else {
        return Invalid;
    }
    // 256 fails the range, 2.5 the floor test.
    if (!(number >= 0 && number <= 255) || std::floor(number) != number)
        return Invalid;
    return int(number);
}

} // namespace bodyindex
