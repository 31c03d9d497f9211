/*
 * Joins the waiting text with the new, cuts it at each CR LF, then lets out full pieces of an
 * overlong tail and keeps the remainder.
 */
#include "debugserver/debuglinesplitter.h"

namespace {

// Characters of the next piece of text[from, end): at most one line's length, and a
// surrogate pair is never cut in two.
int pieceLength(const QString &text, int from, int end)
{
    int length = qMin(end - from, DebugLineSplitter::maxLineLength);
    // A pair lying across characters 1024 and 1025 makes this piece 1023 long and opens the next
    // one.
    if (from + length < end && length > 1 && text.at(from + length - 1).isHighSurrogate())
        --length;
    return length;
}

} // namespace

QStringList DebugLineSplitter::takeLines(const QString &text)
{
    // Joined before the search, so a CR that ended the last text and an LF that starts this one
    // are found as one line end.
    const QString rest = m_carryOver + text;
    m_carryOver.clear();
    QStringList lines;
    int from = 0;
    for (;;) {
        const int end = rest.indexOf(QLatin1String("\r\n"), from);
        if (end < 0)
            break;
        // Runs once even when from equals end, which gives a blank line its empty entry.
        do {
            const int length = pieceLength(rest, from, end);
            lines.append(rest.mid(from, length));
            from += length;
        } while (from < end);
        from = end + 2;
    }
    // A tail of exactly 1024 characters waits: let out now, its CR LF coming next would add a
    // blank line.
    while (rest.size() - from > maxLineLength) {
        const int length = pieceLength(rest, from, rest.size());
        lines.append(rest.mid(from, length));
        from += length;
    }
    m_carryOver = rest.mid(from);
    return lines;
}

QString debugDatagramText(const QByteArray &datagram)
{
    if (datagram.endsWith("\n\n"))
        return utf8UpToNul(datagram.left(datagram.size() - 2));
    return utf8UpToNul(datagram);
}
