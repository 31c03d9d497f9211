#pragma once
// Cuts a unit's debug text into its CR LF terminated lines, none longer than
// maxLineLength characters: a longer line comes out in pieces of that length. Text after
// the last CR LF waits for the next datagram; a wait that would grow beyond one piece is
// let out, so a unit that never ends a line cannot fill the memory.
#include "frame/utf8text.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class DebugLineSplitter
{
public:
    // One line of the window, the trace file and the forward stream at most; a unit's
    // debug lines are far shorter, and the window lays each line out as it comes.
    static constexpr int maxLineLength = 1024;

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
