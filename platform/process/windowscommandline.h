#pragma once
// Splits a command line written for Windows into its arguments the way Windows
// programs read their own command line: blanks separate arguments, double quotes group
// blanks into one argument and are removed, a backslash is literal unless it stands
// before a double quote, and "" inside a quoted part is one literal double quote.
#include <QString>
#include <QStringList>

QStringList splitWindowsCommandLine(const QString &commandLine);
