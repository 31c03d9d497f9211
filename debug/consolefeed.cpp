/*
 * Passes text to a console's web socket or counts it as dropped, going by the bytes the socket
 * still holds unsent. Once one message is dropped, all later ones are too, until nothing waits and
 * the notice has gone out, so the notice stands where the gap is. Each write the socket reports
 * restarts the stall clock.
 */
#include "debug/consolefeed.h"

#include <QWebSocket>

ConsoleFeed::ConsoleFeed(QWebSocket *console, qint64 cap)
    : QObject(console)
    , console(console)
    , cap(cap)
{
    sinceTaken.start();
    connect(console, &QWebSocket::bytesWritten, this, &ConsoleFeed::bytesTaken);
}

ConsoleFeed *ConsoleFeed::of(QWebSocket *console)
{
    return console ? console->findChild<ConsoleFeed *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

qint64 ConsoleFeed::send(const QString &text, qint64 bytes)
{
    if (console->bytesToWrite() == 0) {
        sinceTaken.restart(); // it has everything so far: any stall starts now
        // A message larger than the cap is dropped even when nothing waits, and no bytesWritten
        // need follow it, so the next send must be able to end the gap itself.
        tellDropped();
    }
    // A message goes whole or not at all; the notice tells of the gap where it was.
    if (linesDropped > 0 || console->bytesToWrite() + bytes > cap) {
        linesDropped += lineCount(text);
        bytesDropped += bytes;
        return -1;
    }
    return console->sendTextMessage(text);
}

bool ConsoleFeed::stalledFor(qint64 ms) const
{
    return console->bytesToWrite() > 0 && sinceTaken.elapsed() >= ms;
}

void ConsoleFeed::bytesTaken()
{
    sinceTaken.restart();
    if (console->bytesToWrite() == 0)
        tellDropped();
}

void ConsoleFeed::tellDropped()
{
    if (linesDropped == 0)
        return;
    const QString notice = droppedNotice(linesDropped, bytesDropped);
    linesDropped = 0;
    bytesDropped = 0;
    console->sendTextMessage(notice);
}

QString ConsoleFeed::droppedNotice(qint64 lines, qint64 bytes)
{
    return QStringLiteral("*** Tarn: %1 lines (%2 bytes) dropped here: the console did not keep up ***\r\n")
        .arg(lines)
        .arg(bytes);
}

qint64 ConsoleFeed::lineCount(const QString &text)
{
    const qint64 ends = text.count(QLatin1Char('\n'));
    // "a\nb" has one line feed and an open tail and counts as 2; "a\n" counts as 1.
    return (text.isEmpty() || text.endsWith(QLatin1Char('\n'))) ? ends : ends + 1;
}
