#pragma once
// Cuts a unit's debug text into its CR LF terminated lines. Text after the last CR LF
// waits for the next datagram; a wait that would grow beyond maxCarryOver characters is
// let out as a line of its own, so a unit that never ends a line cannot fill the memory.
#include <QByteArray>
#include <QString>
#include <QStringList>

class DebugLineSplitter
{
public:
    static constexpr int maxCarryOver = 64 * 1024;

    // The complete lines of the waiting text followed by `text`, in order, without their
    // CR LF. A blank line is a line like any other: it stops nothing.
    QStringList takeLines(const QString &text);

    // The unterminated text that waits for the rest of its line.
    QString carryOver() const { return m_carryOver; }

private:
    QString m_carryOver;
};

// The debug text of one datagram: a closing "\n\n" is not part of it, bytes from the
// first NUL on are ignored, the rest is UTF-8.
QString debugDatagramText(const QByteArray &datagram);

// UTF-8 bytes up to the first NUL, as text.
QString utf8UpToNul(const QByteArray &bytes);
