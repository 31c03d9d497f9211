/*
 * Compares versions as digit texts, so that no part can overflow, and separately packs them into
 * an int. Both ways drop characters that are not digits.
 */
#include "update/versionnumber.h"

#include <QRegularExpression>

#include <climits>

namespace {

QString digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return digits;
}

// The digits of a part without leading zeros: equal numbers give equal texts, and a
// longer text is a larger number.
QString numberText(const QString &part)
{
    const QString digits = digitsOf(part);
    int first = 0;
    while (first < digits.size() && digits.at(first) == QLatin1Char('0'))
        ++first;
    return digits.mid(first);
}

int compareNumberTexts(const QString &a, const QString &b)
{
    // Without leading zeros the length decides first: "10" is newer than "9", though plain text
    // order would say otherwise.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

} // namespace

int versionToInt(const QStringList &parts)
{
    QString joined;
    // Only one-character parts are padded: "1", "12", "3" join to "011203", which gives 11203.
    for (const QString &part : parts)
        joined += part.size() == 1 ? QLatin1Char('0') + part : part;
    qint64 value = 0;
    for (const QChar c : digitsOf(joined)) {
        value = value * 10 + (c.unicode() - '0');
        // Testing after each digit keeps the qint64 from overflowing, however many digits follow.
        if (value > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(value);
}

int compareVersions(const QStringList &a, const QStringList &b)
{
    const int count = qMax(a.size(), b.size());
    for (int i = 0; i < count; ++i) {
        // Past the end of the shorter list value() gives an empty text, which equals the stripped
        // text of "0".
        const int order = compareNumberTexts(numberText(a.value(i)), numberText(b.value(i)));
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

bool isDottedVersion(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    return pattern.match(text).hasMatch();
}
