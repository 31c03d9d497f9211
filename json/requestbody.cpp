/*
 * Parses a bounded request body and hands out its members after checking type and limits, with
 * separate tests for texts that become commands or file names. The first failure is kept as the
 * refusal, and from then on text() and number() return nothing. A caller can therefore read
 * several members in a row and report one reason at the end.
 */
#include "json/requestbody.h"

#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

RequestBody::RequestBody(const QByteArray &body)
{
    if (body.size() > requestbody::maxBodyBytes) {
        refuse(QStringLiteral("the body has more than %1 bytes").arg(requestbody::maxBodyBytes));
        return;
    }
    QJsonParseError error;
    m_document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        refuse(QStringLiteral("the body is no JSON: %1 at %2").arg(error.errorString()).arg(error.offset));
    else if (!m_document.isObject())
        refuse(QStringLiteral("the body is no JSON object"));
    else
        m_object = m_document.object();
}

// Later reasons are dropped, so the one reported is the first cause. An empty why would leave ok()
// true, as ok() tests only for an empty text.
std::nullopt_t RequestBody::refuse(const QString &why)
{
    if (m_refusal.isEmpty())
        m_refusal = why;
    return std::nullopt;
}

std::optional<QString> RequestBody::text(const QString &member, int maxBytes)
{
    if (!ok())
        return std::nullopt;
    const QJsonValue value = m_object.value(member);
    if (value.isUndefined())
        return refuse(QStringLiteral("%1 is missing").arg(member));
    if (!value.isString())
        return refuse(QStringLiteral("%1 is no string").arg(member));
    const QString text = value.toString();
    // The limit counts UTF-8 bytes, not characters: "é" takes two.
    if (text.toUtf8().size() > maxBytes)
        return refuse(QStringLiteral("%1 has more than %2 bytes").arg(member).arg(maxBytes));
    if (text.contains(QChar(0)))
        return refuse(QStringLiteral("%1 holds a NUL").arg(member));
    return text;
}

std::optional<int> RequestBody::number(const QString &member, int minimum, int maximum)
{
    if (!ok())
        return std::nullopt;
    const QJsonValue value = m_object.value(member);
    if (value.isUndefined())
        return refuse(QStringLiteral("%1 is missing").arg(member));
    const double number = value.toDouble();
    if (!value.isDouble() || std::trunc(number) != number)
        return refuse(QStringLiteral("%1 is no whole number").arg(member));
    // Compared as double before the cast, because a value such as 1e12 does not fit an int.
    if (number < minimum || number > maximum)
        return refuse(QStringLiteral("%1 is not from %2 to %3").arg(member).arg(minimum).arg(maximum));
    return static_cast<int>(number);
}

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

bool hasInvisibleCharacter(const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        uint c = text.at(i).unicode();
        // A valid pair is judged as one character, so an emoji passes while a format character
        // above U+FFFF is still found. A half left alone keeps its surrogate category and is
        // caught below.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            break;
        }
    }
    return false;
}

bool isPlainFileName(const QString &name)
{
    // ".." is refused anywhere in the name, so "a..b" fails as well.
    return !name.isEmpty() && name.toUtf8().size() <= requestbody::maxFileNameBytes &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String("..")) && name != QLatin1String(".") && !hasInvisibleCharacter(name);
}
