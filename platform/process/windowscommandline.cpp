/*
 * Cuts a command line into arguments in one pass from left to right. The outer loop skips blanks
 * and starts an argument; the inner loop collects its characters until a blank outside quotes or
 * the end of the line. An unclosed quote therefore takes in all the rest.
 */
#include "platform/process/windowscommandline.h"

QStringList splitWindowsCommandLine(const QString &commandLine)
{
    const QChar quote = QLatin1Char('"');
    const QChar backslash = QLatin1Char('\\');
    const int n = commandLine.size();
    QStringList arguments;
    int i = 0;
    while (i < n) {
        while (i < n && (commandLine[i] == QLatin1Char(' ') || commandLine[i] == QLatin1Char('\t')))
            ++i;
        if (i >= n)
            break;

        QString argument;
        bool inQuotes = false;
        while (i < n) {
            const QChar c = commandLine[i];
            if (!inQuotes && (c == QLatin1Char(' ') || c == QLatin1Char('\t')))
                break;
            if (c == backslash) {
                int j = i;
                while (j < n && commandLine[j] == backslash)
                    ++j;
                // Before a quote each pair of backslashes gives one, and an odd one left over
                // makes the quote literal: three backslashes and a quote become one backslash and
                // a quote.
                const int count = j - i;
                if (j < n && commandLine[j] == quote) {
                    argument += QString(count / 2, backslash);
                    if (count % 2 == 1) {
                        argument += quote; // an escaped quote
                        i = j + 1;
                    } else {
                        i = j; // the quote itself is read next
                    }
                } else {
                    argument += QString(count, backslash);
                    i = j;
                }
                continue;
            }
            if (c == quote) {
                if (inQuotes && i + 1 < n && commandLine[i + 1] == quote) {
                    argument += quote;
                    i += 2;
                } else {
                    // Quotes switch the mode without ending the argument, so a"b c"d is the single
                    // argument ab cd.
                    inQuotes = !inQuotes;
                    ++i;
                }
                continue;
            }
            argument += c;
            ++i;
        }
        // Appended even when empty, so that "" standing alone counts as an argument.
        arguments << argument;
    }
    return arguments;
}
