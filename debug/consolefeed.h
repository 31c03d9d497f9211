#pragma once
// What the relay sends one console. Tarn can take the units' lines in faster than a console
// reads them, however fast it reads; what waits for the console must not grow without end,
// nor may a console that reads be closed. So past the cap of bytes waiting, messages for
// this console are dropped and counted; once it has taken all that waited it gets one line
// that tells how many lines it missed. The feed lives as a child of its console.
#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QWebSocket;

class ConsoleFeed : public QObject
{
    Q_OBJECT

public:
    // cap: the bytes that may wait for the console before messages are dropped.
    ConsoleFeed(QWebSocket *console, qint64 cap);
    // The feed of a console; null for a console without one.
    static ConsoleFeed *of(QWebSocket *console);

    // Sends text (bytes long in UTF-8) to the console, or counts it as dropped while lines
    // are being dropped or the cap would be passed with it. The bytes the console's socket
    // took, as sendTextMessage tells them; -1 when dropped.
    qint64 send(const QString &text, qint64 bytes);
    // Something waits for the console, and it has taken nothing of it for ms.
    bool stalledFor(qint64 ms) const;
    // Lines dropped since the console last caught up.
    qint64 droppedLines() const { return linesDropped; }

    // The line a console gets once it caught up after lines were dropped for it.
    static QString droppedNotice(qint64 lines, qint64 bytes);
    // Lines in text: its line feeds, and one more for an unterminated tail (none in an
    // empty text).
    static qint64 lineCount(const QString &text);

private:
    void bytesTaken();
    // Once nothing waits: the line that tells of the gap, and the lines flow again.
    void tellDropped();

    QWebSocket *const console;
    const qint64 cap;
    QElapsedTimer sinceTaken; // since the console last took bytes, or nothing waited
    qint64 linesDropped = 0;
    qint64 bytesDropped = 0;
};
