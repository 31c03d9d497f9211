/*
 * Converts between dotted text and a 32-bit value by handling one byte per part, and rejects any
 * text that ipv4Part() does not accept in all four places.
 */
#include "platform/net/ipv4text.h"

#include <QStringList>

namespace {

// One part of a dotted IPv4 text: 1 to 3 decimal digits, no leading zero, 0 to 255.
bool ipv4Part(const QString &part, quint32 &value)
{
    if (part.isEmpty() || part.size() > 3)
        return false;
    if (part.size() > 1 && part.at(0) == QLatin1Char('0'))
        return false;
    value = 0;
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + static_cast<quint32>(c.unicode() - '0');
    }
    return value <= 255;
}

} // namespace

QString ipv4ToText(quint32 value)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(value & 0xFF)
        .arg((value >> 8) & 0xFF)
        .arg((value >> 16) & 0xFF)
        .arg((value >> 24) & 0xFF);
}

quint32 textToIpv4(const QString &text, bool *ok)
{
    if (ok)
        *ok = false;
    // Empty parts are kept, so "1..2.3" also yields four; ipv4Part() refuses the empty one.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return 0;
    quint32 value = 0;
    for (int i = 0; i < 4; ++i) {
        quint32 part = 0;
        if (!ipv4Part(parts.at(i), part))
            return 0;
        value |= part << (8 * i);
    }
    if (ok)
        *ok = true;
    return value;
}
