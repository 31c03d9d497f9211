#pragma once
// A process name of another user that holds line breaks, and the check that what a program
// wrote of it (terminal, log) begins no line with the text after a break.
#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace tarntest {

// At most the 15 bytes the system keeps of a process name.
inline const QByteArray forgedProcessName = "a\nFORGED\rline";
// How it stands in one line, escaped.
inline const QByteArray forgedNameEscaped = "a\\nFORGED\\rline";

// The lines of `text` that begin with what followed a break in the name.
inline QStringList linesBegunByForgedName(const QByteArray &text)
{
    QStringList begun;
    for (const QString &line : QString::fromUtf8(text).split(QRegularExpression(QStringLiteral("[\\r\\n]"))))
        if (line.startsWith(QLatin1String("FORGED")) || line.startsWith(QLatin1String("line")))
            begun << line;
    return begun;
}

} // namespace tarntest
