#pragma once
// The temporary login code that the tool sends to a unit whose password the user does not
// know, and its letter form.
#include <QString>

// Eight decimal digits from the system's secure random generator.
QString generateTempPasswd();

// The letter form of a code of one to nine digits: per digit of the code one capital
// letter, the base-26 digits of the code's value, least significant first (A for 0). The
// letters give the code away, so they are as secret as the code. Empty for a text that is
// not such a code.
QString tempPasswdToLetters(const QString &code);
