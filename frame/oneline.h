#pragma once
// A message goes into the log and onto the terminal as one line: text from outside (the
// names of processes and users, peer addresses, what a unit sends) may hold line breaks and
// other control characters, which would begin lines of text another chose, or steer the
// terminal. The writers of both, and the main window's status line, put every message
// through here.
#include <QByteArray>
#include <QString>

// Appends the UTF-8 `text` to `out` with its control characters escaped: "\n", "\r", and
// "\xHH" for the other bytes below 0x20 and DEL, "\u00HH" for the C1 controls. A tab, which
// begins no line and steers nothing, stays.
void appendOneLine(QByteArray &out, const QByteArray &text);
QByteArray oneLine(const QByteArray &text);

// The same for text shown in a window, whose text layout also breaks lines at the line and
// paragraph separators: they are escaped too, as "\u2028" and "\u2029".
QString oneLineText(const QString &text);
