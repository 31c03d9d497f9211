#pragma once
// Version numbers of Tarn and of the unit firmware, given as their dotted parts.
#include <QString>
#include <QStringList>

// The version integer that the program's int members hold (klSwVersion, klSwVersionLimit):
// one-digit parts padded with a leading "0", the parts joined, the digits read as a
// decimal number ("1", "6", "5" give 10605; no digits give 0). A part of three or more
// digits breaks the order ("1.2.100" gives more than "1.3.0"), so versions are ordered
// with compareVersions; a number beyond the int range gives INT_MAX.
int versionToInt(const QStringList &parts);

// Orders two versions part by part as numbers: negative when a is older than b, 0 when
// equal, positive when newer. Missing parts count as 0 ("1.3" equals "1.3.0"); only the
// digits of a part count; parts of any length are compared without overflow.
int compareVersions(const QStringList &a, const QStringList &b);

// True for dotted decimal numbers only ("1.2.20.2"), the form of a tool version.
bool isDottedVersion(const QString &text);
