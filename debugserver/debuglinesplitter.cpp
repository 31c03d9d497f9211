#include "debugserver/debuglinesplitter.h"

QStringList DebugLineSplitter::takeLines(const QString &text)
{
    QString rest = m_carryOver + text;
    m_carryOver.clear();
    QStringList lines;
    int from = 0;
    for (;;) {
        const int end = rest.indexOf(QLatin1String("\r\n"), from);
        if (end < 0)
            break;
        lines.append(rest.mid(from, end - from));
        from = end + 2;
    }
    while (rest.size() - from > maxCarryOver) {
        lines.append(rest.mid(from, maxCarryOver));
        from += maxCarryOver;
    }
    m_carryOver = rest.mid(from);
    return lines;
}

QString utf8UpToNul(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(bytes.constData(), nul < 0 ? bytes.size() : nul);
}

QString debugDatagramText(const QByteArray &datagram)
{
    if (datagram.endsWith("\n\n"))
        return utf8UpToNul(datagram.left(datagram.size() - 2));
    return utf8UpToNul(datagram);
}
